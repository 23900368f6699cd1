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
// also after an error. An error while the dialog is being shown (its show
// handler threw) ends the modal run; the text reaches the error box.
int runModal(std::unique_ptr<QDialog> dialog);

// Call from a form's show handler: runs the body guarded; if it throws, the
// form's modal run ends (the form is closed once the event loop turns).
void runShowGuarded(QDialog* form, const std::function<void()>& body);

// A form closes only the way it says: Escape does not reject it and no button
// is pressed by Enter. Call once after the form's buttons exist.
void disarmDefaultKeys(QDialog* form);
