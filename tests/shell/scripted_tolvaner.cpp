// The main program as the tests run it as a process: each message box answers
// itself and is written to standard error as "caption|text".
//
// With SCRIPTED_USER set, the test is the user: once the main window shows,
// the program writes "ready" to standard output and reads turns from standard
// input, one a line. The words of a turn run one after the other, with no
// message loop turning between them: the object name of a main window's button
// presses it; "activate" makes the main window the active one, as a window
// system does when its activation arrives late. After each turn the program
// writes "window shown" or "window hidden".
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include "shell/Principal.h"
#include "shell/Startup.h"
#include "support/ScriptedDialogs.h"

namespace {

void say(const QString& line) {
    QTextStream out(stdout);
    out << line << '\n';
    out.flush();
}

void turn(const QString& line) {
    for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("activate")) {
            QApplication::setActiveWindow(FrmPrincipal);
        } else if (auto* button = FrmPrincipal->findChild<QAbstractButton*>(word)) {
            button->click();
        } else {
            say(QStringLiteral("no button ") + word);
        }
    }
    say(FrmPrincipal->isVisible() ? QStringLiteral("window shown")
                                  : QStringLiteral("window hidden"));
}

void startUser() {
    // A start-up that failed shows no window and has no user.
    if (!FrmPrincipal || !FrmPrincipal->isVisible()) return;
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, qApp, [input] {
        static QByteArray pending;
        char chunk[512];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        pending.append(chunk, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            turn(line);
        }
    });
    say(QStringLiteral("ready"));
}

void prepareUser() {
    // The first turn of the message loop comes once the main window is shown.
    if (qEnvironmentVariableIsSet("SCRIPTED_USER")) QTimer::singleShot(0, qApp, startUser);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(prepareUser)

int main(int argc, char** argv) {
    ScriptedDialogs::installEchoingToStderr();
    return runTolvaner(argc, argv);
}
