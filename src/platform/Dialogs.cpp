/*
 * Routes every message box through one function. That function hands the box to the presenter
 * given to setPresenter when there is one, and otherwise builds and runs a modal QMessageBox.
 * plainMessage and errorBox use the active window as parent and the program's name as caption.
 */
#include "platform/Dialogs.h"

#include <QApplication>

namespace Dialogs {

namespace {
// Not owned; while it is null, boxes are shown with QMessageBox.
Presenter* g_presenter = nullptr;
}  // namespace

QString programName() { return QStringLiteral("Tolvaner"); }

QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                 const QString& text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton,
                                 const QString& details) {
    if (g_presenter)
        return g_presenter->show(parent, icon, caption, text, buttons, defaultButton, details);
    // Texts keep the carriage returns they were written with; the box breaks
    // lines on them.
    QString shown = text;
    // The pair is replaced before lone returns, so "a\r\nb" becomes "a\nb" and not "a\n\nb".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(icon, caption, shown, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    if (!details.isEmpty()) box.setDetailedText(details);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void plainMessage(const QString& text) {
    show(QApplication::activeWindow(), QMessageBox::NoIcon, programName(), text);
}

void errorBox(const QString& text) {
    show(QApplication::activeWindow(), QMessageBox::Critical, programName(), text);
}

void setPresenter(Presenter* presenter) { g_presenter = presenter; }

}  // namespace Dialogs
