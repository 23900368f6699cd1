#include "shell/Startup.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "data/Database.h"
#include "data/Datos.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/InstanceGuard.h"
#include "platform/Settings.h"
#include "platform/Translations.h"
#include "shell/Principal.h"

namespace {

// Runs ReleaseInstanceSlot as the very last step, whatever way main() ends.
struct SlotRelease {
    ~SlotRelease() {
        try {
            ReleaseInstanceSlot();
        } catch (...) {
        }
    }
};

int run(int argc, char** argv) {
    bool refused = false;
    QString guardError;
    try {
        refused = CheckPreviousInstance(quintptr(0), 1);
    } catch (const Error& e) {
        guardError = e.message();
    }
    if (refused) return 0;
    // Unlocking the database is slow: it runs while the window is built.
    if (guardError.isEmpty()) {
        try {
            Database::prefetch(Settings::databasePath(), Settings::secret(Settings::kDatabaseKey));
        } catch (const Error&) {
            // A missing key is reported when the data module is created.
        }
    }

    QApplication app(argc, argv);
    installSpanishTranslation(app);
    if (!guardError.isEmpty()) {
        Dialogs::errorBox(guardError);
        return 1;
    }

    TFrmPrincipal window;
    FrmPrincipal = &window;
    try {
        DMdatos = new TDMdatos(Settings::databasePath(), Settings::secret(Settings::kDatabaseKey));
    } catch (const std::exception& e) {
        Dialogs::errorBox(QString::fromUtf8(e.what()));
        FrmPrincipal = nullptr;
        return 1;
    }
    attachInstanceWindow(&window);
    // Measurements of start-up time: say when the window shows, and end.
    if (qEnvironmentVariableIsSet("TOLVANER_EXIT_WHEN_SHOWN"))
        QObject::connect(&window, &TFrmPrincipal::firstShown, &app, [] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
    window.show();
    const int rc = app.exec();
    delete DMdatos;
    DMdatos = nullptr;
    FrmPrincipal = nullptr;
    return rc;
}

}  // namespace

int runTolvaner(int argc, char** argv) {
    SlotRelease release;
    return run(argc, argv);
}
