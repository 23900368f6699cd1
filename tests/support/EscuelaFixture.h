#pragma once

#include <QString>
#include <QStringList>

// A school-management database for the import: an SQLite file built from the
// committed scripts (tests/fixtures/escuela) plus a case's own statements,
// reached through Qt's SQLite driver or a temporary ODBC data source.
namespace EscuelaFixture {

// Text of a script of the fixture folder ("schema.sql", "sample.sql").
QString script(const QString& name);

// Creates the file and runs each SQL text in it (statements end with ';' at
// a line's end). Returns an empty text, or what went wrong.
QString create(const QString& file, const QStringList& sqlTexts);

// Points the settings of the current installation at the file through QSQLITE.
void useSqlite(const QString& configPath, const QString& file);

// The SQLite ODBC driver's library, or an empty text when not installed.
QString odbcDriverLibrary();

// Writes folder/odbc.ini with a data source dsn on the file and points
// unixODBC at it (ODBCINI, ODBCSYSINI) for this process.
void useOdbc(const QString& folder, const QString& dsn, const QString& file);

}  // namespace EscuelaFixture
