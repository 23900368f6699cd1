#include "platform/Dialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QTextStream>

namespace Dialogs {

namespace {
bool g_scripted = false;
bool g_echo = false;
QList<QMessageBox::StandardButton> g_answers;
QList<Shown> g_shown;
std::function<void()> g_whileShown;
}  // namespace

QString programName() { return QStringLiteral("Tolvaner"); }

QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                 const QString& text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton) {
    if (g_scripted) {
        g_shown.append({icon, caption, text, buttons});
        if (g_echo) {
            QTextStream err(stderr);
            err << caption << '|' << text << '\n';
            err.flush();
        }
        if (g_whileShown) g_whileShown();
        if (!g_answers.isEmpty()) return g_answers.takeFirst();
        if (defaultButton != QMessageBox::NoButton) return defaultButton;
        return (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::NoButton;
    }
    // Texts keep the carriage returns they were written with; the box breaks
    // lines on them.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(icon, caption, shown, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void plainMessage(const QString& text) {
    show(QApplication::activeWindow(), QMessageBox::NoIcon, programName(), text);
}

void errorBox(const QString& text) {
    show(QApplication::activeWindow(), QMessageBox::Critical, programName(), text);
}

void setScripted(bool on) {
    g_scripted = on;
    g_answers.clear();
    g_shown.clear();
    g_whileShown = nullptr;
}

void setWhileShown(std::function<void()> whileShown) { g_whileShown = std::move(whileShown); }

bool scripted() { return g_scripted; }

void setEchoToStderr(bool on) {
    g_scripted = on;
    g_echo = on;
}

void queueAnswer(QMessageBox::StandardButton answer) { g_answers.append(answer); }

QList<Shown> takeShown() {
    QList<Shown> out;
    out.swap(g_shown);
    return out;
}

}  // namespace Dialogs
