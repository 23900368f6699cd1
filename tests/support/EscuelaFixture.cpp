/*
 * Builds an SQLite file from SQL texts and points the program at it, either through QSQLITE in a
 * settings file or through a unixODBC data source set up by environment variables. script() loads
 * a text from the fixture folder, statements() splits it, and create() runs everything in one
 * transaction on a connection of its own that it removes afterwards. useOdbc() writes odbc.ini
 * using the driver that odbcDriverLibrary() finds.
 */
#include "support/EscuelaFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "platform/Settings.h"
#include "support/Waits.h"

namespace EscuelaFixture {

QString script(const QString& name) {
    // The folder is a compile-time macro joined to the literal; a missing file gives an empty
    // text.
    QFile f(QStringLiteral(TOLVANER_FIXTURES_DIR "/escuela/") + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Drops lines whose trimmed text starts with "--", and ends a statement at a line whose trimmed
// text ends with ';'. "CREATE TABLE t(\n a INT\n);" is one statement, while "INSERT ...; INSERT
// ...;" on one line stays one statement too. Text left without ';' becomes the last one.
static QStringList statements(const QString& text) {
    QStringList out;
    QString current;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("--"))) continue;
        current += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            out.append(current.trimmed());
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty()) out.append(current.trimmed());
    return out;
}

QString create(const QString& file, const QStringList& sqlTexts) {
    // A unique connection name keeps this connection apart from any other the test has open.
    const QString name = QStringLiteral("escuela-fixture-") + QUuid::createUuid().toString();
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery q(db);
            q.exec(QStringLiteral("BEGIN"));
            for (const QString& text : sqlTexts)
                for (const QString& st : statements(text))
                    if (failure.isEmpty() && !q.exec(st))
                        failure = st + QStringLiteral(": ") + q.lastError().text();
            q.exec(QStringLiteral("COMMIT"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return failure;
}

void useSqlite(const QString& configPath, const QString& file) {
    QSettings s(configPath, QSettings::IniFormat);
    s.setValue(Settings::kEscuelaDriver, QStringLiteral("QSQLITE"));
    s.setValue(Settings::kEscuelaDatabase, file);
}

QString odbcDriverLibrary() {
    QProcess p;
    // Asks unixODBC for the SQLite3 driver section. mid(7) drops "Driver=", and a relative library
    // name is looked for in the multiarch odbc folder. The first one that exists wins, and the
    // fixed path is the fallback.
    p.start(QStringLiteral("odbcinst"), {"-q", "-d", "-n", "SQLite3"});
    if (Waits::succeeded(p).isEmpty()) {
        for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n')) {
            if (!line.startsWith(QLatin1String("Driver="))) continue;
            QString lib = line.mid(7).trimmed();
            if (QFileInfo(lib).isRelative())
                lib = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/") + lib;
            if (QFileInfo::exists(lib)) return lib;
        }
    }
    const QString fallback = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
    return QFileInfo::exists(fallback) ? fallback : QString();
}

void useOdbc(const QString& folder, const QString& dsn, const QString& file) {
    QDir().mkpath(folder);
    QFile ini(folder + QStringLiteral("/odbc.ini"));
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ini.write(QStringLiteral("[%1]\nDescription=Escuela de prueba\nDriver=%2\nDatabase=%3\n")
                      .arg(dsn, odbcDriverLibrary(), file)
                      .toUtf8());
    }
    // Opened for append, so an existing odbcinst.ini is kept and a missing one is created empty in
    // the ODBCSYSINI folder.
    QFile(folder + QStringLiteral("/odbcinst.ini")).open(QIODevice::WriteOnly | QIODevice::Append);
    // Set for this process only, and for what it starts afterwards.
    qputenv("ODBCINI", QFile::encodeName(ini.fileName()));
    qputenv("ODBCSYSINI", QFile::encodeName(folder));
}

}  // namespace EscuelaFixture
