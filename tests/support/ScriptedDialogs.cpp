/*
 * Replaces the program's message boxes with one static presenter, handed to Dialogs::setPresenter,
 * that records each box, can echo it to standard error and show it briefly, runs an optional hook,
 * and then answers. The namespace's functions all reach that single object through scripted(), so
 * settings made before install() are lost when it resets the object.
 */
#include "support/ScriptedDialogs.h"

#include <QTextStream>

#include "platform/Dialogs.h"

namespace ScriptedDialogs {

namespace {

class Scripted : public Dialogs::Presenter {
public:
    QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon,
                                     const QString& caption, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton,
                                     const QString& details) override {
        // Recorded first, so takeShown sees the box even when the echo or the hook runs the
        // message loop.
        shown.append({icon, caption, text, buttons, details});
        if (echo) {
            QTextStream err(stderr);
            err << caption << '|' << text << (details.isEmpty() ? "" : "\n") << details << '\n';
            err.flush();
            // What a window shown at this point does to the program (its
            // activation, its end) happens as with the real box.
            QMessageBox box(icon, caption, text, buttons, parent);
            // The queued done(0) runs only once exec's own loop turns, so the real box opens, runs
            // that loop once and closes; its result is ignored.
            QMetaObject::invokeMethod(
                &box, [&box] { box.done(0); }, Qt::QueuedConnection);
            box.exec();
        }
        if (whileShown) whileShown();
        // Answer order: the oldest queued answer, else the caller's default, else Ok when offered;
        // e.g. a Yes|No box with no default and an empty queue gets NoButton.
        if (!answers.isEmpty()) return answers.takeFirst();
        if (defaultButton != QMessageBox::NoButton) return defaultButton;
        return (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::NoButton;
    }

    bool echo = false;
    QList<QMessageBox::StandardButton> answers;
    QList<Shown> shown;
    std::function<void()> whileShown;
};

Scripted& scripted() {
    static Scripted presenter;
    return presenter;
}

}  // namespace

void install() {
    // Assigning a fresh object clears answers, record, echo and hook while keeping the address
    // Dialogs holds.
    scripted() = Scripted();
    Dialogs::setPresenter(&scripted());
}

void installEchoingToStderr() {
    install();
    scripted().echo = true;
}

void queueAnswer(QMessageBox::StandardButton answer) { scripted().answers.append(answer); }

QList<Shown> takeShown() {
    QList<Shown> out;
    out.swap(scripted().shown);
    return out;
}

void setWhileShown(std::function<void()> whileShown) {
    scripted().whileShown = std::move(whileShown);
}

}  // namespace ScriptedDialogs
