/*
 * Turns exceptions from handlers into error boxes; runModal runs a dialog under that guard,
 * returns Rejected when exec throws and deletes the dialog in either case.
 */
#include "platform/Guard.h"

void runGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        Dialogs::errorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        Dialogs::errorBox(QStringLiteral("Error desconocido."));
    }
}

int runModal(std::unique_ptr<QDialog> dialog) {
    int result = QDialog::Rejected;
    runGuarded([&] { result = dialog->exec(); });
    dialog.reset();
    return result;
}
