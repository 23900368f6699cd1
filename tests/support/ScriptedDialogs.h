#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <functional>

// The message boxes as tests and benchmarks have them: nothing shows; each
// box is answered from a queue and kept for the test to read.
namespace ScriptedDialogs {

struct Shown {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    QString details;  // shown on request below the text
};

// Puts the scripted boxes in place, with no queued answers and nothing kept
// (TestEnv does so for every test).
void install();
// As install(), and every box is also written to standard error as
// "caption|text", for tests that run the program as a process. There each
// box also shows as a real message box over its parent, with a message loop
// of its own, as the shipped program's boxes do; it goes as soon as that
// loop turns.
void installEchoingToStderr();

// Answers given, in order, to the next boxes that offer a choice; a box with
// no queued answer takes its default button (or OK).
void queueAnswer(QMessageBox::StandardButton answer);
// What was shown since the last call, oldest first; clears the record.
QList<Shown> takeShown();
// Called each time a box is shown, before it is answered: a real box runs a
// message loop of its own while the user reads it.
void setWhileShown(std::function<void()> whileShown);

}  // namespace ScriptedDialogs
