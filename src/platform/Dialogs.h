#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <functional>

// Every message box of the program goes through here. The real seam shows a
// QMessageBox; tests switch to the scripted seam, queue answers and read back
// what would have been shown.
namespace Dialogs {

struct Shown {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
};

// The program's name, the caption of a plain message and of the error box.
QString programName();

// A message box with the given caption, icon and buttons; returns the button
// pressed (Escape or the close box give the escape button).
QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                 const QString& text,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// A plain message: the program's name as caption, no icon, an OK button.
void plainMessage(const QString& text);

// The application's default error box.
void errorBox(const QString& text);

// --- scripted seam for tests ---
void setScripted(bool on);
// Scripted, and every box shown is also written to standard error as
// "caption|text" (used by tests that run the program as a process).
void setEchoToStderr(bool on);
bool scripted();
// Answers given, in order, to the next boxes that offer a choice; a box with
// no queued answer takes its default button (or OK).
void queueAnswer(QMessageBox::StandardButton answer);
// Called each time a box is shown, before it is answered: a real box runs a
// message loop of its own while the user reads it.
void setWhileShown(std::function<void()> whileShown);
// What was shown since the last call, oldest first; clears the record.
QList<Shown> takeShown();

}  // namespace Dialogs
