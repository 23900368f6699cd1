#pragma once

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

namespace EventLoop {

// Turns a message loop of its own until what was queued before the call has
// run: the events posted so far, then the timers already due. What a widget
// leaves for later (a close, a queued call) has happened when it returns.
inline void runQueued() {
    QEventLoop loop;
    QTimer last;
    last.setSingleShot(true);
    QObject::connect(&last, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Posted behind everything posted so far; the timer it starts is due
    // after every timer already due.
    QMetaObject::invokeMethod(
        &loop, [&last] { last.start(0); }, Qt::QueuedConnection);
    loop.exec();
}

}  // namespace EventLoop
