#pragma once

#include <QtTest/qtestspontaneevent.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <memory>

#include "platform/Guard.h"
#include "support/EventLoop.h"
#include "support/ScriptedDialogs.h"
#include "support/Waits.h"

namespace FormRun {

// Runs a form as the main window does (modally, destroyed afterwards) while
// every message box turns the message loop until what was queued when it
// showed has run, as a real one does while the user reads it. Returns whether
// the form was destroyed. A run that does not end by itself (a form left as
// an invisible modal window) ends the test program with the reason.
inline bool runToItsEnd(std::unique_ptr<QDialog> form, int timeoutMs = Waits::kHangMs) {
    QPointer<QDialog> watched = form.get();
    ScriptedDialogs::setWhileShown(EventLoop::runQueued);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        qFatal("the form's run did not end: the form is left as a modal window no one can end");
    });
    watchdog.start(timeoutMs);
    runModal(std::move(form));
    watchdog.stop();
    ScriptedDialogs::setWhileShown(nullptr);
    return watched.isNull() && !QApplication::activeModalWidget();
}

// Runs a form whose loading fails to its end: empty when the run ended with
// the form gone and one error box naming `mentioned` shown; otherwise what
// went wrong.
inline QString endsWithItsLoadingError(std::unique_ptr<QDialog> form, const QString& mentioned) {
    if (!runToItsEnd(std::move(form))) return QStringLiteral("the form is still there");
    const QList<ScriptedDialogs::Shown> shown = ScriptedDialogs::takeShown();
    if (shown.size() != 1) return QStringLiteral("%1 boxes shown").arg(shown.size());
    if (shown.first().icon != QMessageBox::Critical) return QStringLiteral("no error box");
    if (!shown.first().text.contains(mentioned, Qt::CaseInsensitive))
        return QStringLiteral("the error says: ") + shown.first().text;
    return {};
}

// The window system asks the form to close, as its close box or Alt+F4 do;
// true when the form agrees to close.
inline bool closesAtWindowSystemRequest(QWidget* form) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    // Sent the way the window system's events come, which keeps it spontaneous.
    QApplication::instance()->notify(form, &close);
    return close.isAccepted();
}

}  // namespace FormRun
