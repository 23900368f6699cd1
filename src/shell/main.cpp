/*
 * Builds the application, opens the data module on the settings' database and key, runs the event
 * loop, then deletes the module.
 */
#include <QApplication>

#include "data/Datos.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/Settings.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    try {
        DMdatos = new TDMdatos(Settings::databasePath(), Settings::secret(Settings::kDatabaseKey));
    } catch (const Error& e) {
        // A module that cannot open ends the program with status 1 before the event loop starts.
        Dialogs::errorBox(e.message());
        return 1;
    }
    const int rc = app.exec();
    delete DMdatos;
    return rc;
}
