#pragma once

#include <QDialog>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/Dialogs.h"
#include "platform/Error.h"

// Runs a handler and stops any exception at its edge: the text goes to the
// application's error box and the program goes on. No exception may cross
// Qt's own frames.
void runGuarded(const std::function<void()>& handler);

// Connects a signal to a handler through runGuarded. The handler takes the
// signal's arguments or none.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, QObject* context,
                                       Handler handler) {
    return QObject::connect(sender, signal, context, [handler](auto&&... args) {
        runGuarded([&] {
            if constexpr (std::is_invocable_v<Handler, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        });
    });
}

// Creates nothing: runs the given dialog modally and destroys it afterwards,
// also after an error. (A form whose show handler fails ends its own run: see
// platform/Form.h.)
int runModal(std::unique_ptr<QDialog> dialog);
