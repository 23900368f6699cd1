// tolvaner-makedb OUTPUT: writes the delivered database (schema, shield row,
// the school observations rows) encrypted with the database key of the
// settings file. Never overwrites an existing file.
#include <QGuiApplication>
#include <QTextStream>

#include "data/DeliveredDatabase.h"
#include "platform/Error.h"
#include "platform/Settings.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "uso: tolvaner-makedb ARCHIVO\n";
        return 2;
    }
    try {
        DeliveredDatabase::create(args.at(1), Settings::secret(Settings::kDatabaseKey));
    } catch (const Error& e) {
        err << e.message() << "\n";
        return 1;
    }
    return 0;
}
