#include "shell/Startup.h"

#include <QApplication>
#include <QDir>
#include <memory>

#include "data/Database.h"
#include "data/Datos.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/FirstPaint.h"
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
    // Looked at before the database's key is read from it or kept there.
    const QString nothingKept = guardError.isEmpty() ? Settings::whyNothingKept() : QString();
    // Unlocking the database is slow when its key must be derived (a new
    // database): it runs while the window is built.
    if (guardError.isEmpty()) {
        try {
            Database::prefetch(Settings::databasePath(), Settings::secret(Settings::kDatabaseKey),
                               true);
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
    if (!nothingKept.isEmpty())
        Dialogs::errorBox(
            QStringLiteral("Tolvaner no guarda nada en el archivo %1: %2. El "
                           "programa no lo modifica y obtiene la clave de la base "
                           "de datos al empezar, lo que tarda más. Si ese archivo "
                           "no hace falta, quítelo para que el programa cree el "
                           "suyo.")
                .arg(QDir::toNativeSeparators(Settings::keptFilePath()), nothingKept));

    TFrmPrincipal window;
    FrmPrincipal = &window;
    try {
        DMdatos = new TDMdatos(Settings::databasePath(), Settings::secret(Settings::kDatabaseKey));
    } catch (const std::exception& e) {
        Dialogs::errorBox(QString::fromUtf8(e.what()));
        FrmPrincipal = nullptr;
        return 1;
    }
    // Closing the main window ends the program there and then. Qt's own end
    // at the last window closed is a posted event that any window shown
    // before it is handled (a late error box) cancels, which would leave the
    // program running with no window.
    app.setQuitOnLastWindowClosed(false);
    QObject::connect(&window, &TFrmPrincipal::closed, &app, [] { QCoreApplication::exit(0); });
    attachInstanceWindow(&window);
    // Measurements of start-up time: say when the window is first painted,
    // and end.
    std::unique_ptr<FirstPaint> watch;
    if (qEnvironmentVariableIsSet("TOLVANER_EXIT_WHEN_SHOWN"))
        watch = std::make_unique<FirstPaint>(&window);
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
