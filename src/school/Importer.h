#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

class TDMdatos;

// The connection "Escuela" to the school-management database, configured in
// the settings (driver, database name, user, password, options; by default
// the ODBC data source "Escuela"). Opened for one import and removed again,
// so that a changed setting takes effect at the next press.
class EscuelaConnection {
public:
    static constexpr const char* kName = "Escuela";
    static constexpr const char* kDefaultDriver = "QODBC";
    static constexpr const char* kDefaultDatabase = "Escuela";

    // Throws Error with the driver's message when it cannot be opened.
    EscuelaConnection();
    ~EscuelaConnection();
    QSqlDatabase& database() { return m_db; }

    EscuelaConnection(const EscuelaConnection&) = delete;
    EscuelaConnection& operator=(const EscuelaConnection&) = delete;

private:
    QSqlDatabase m_db;
};

// Copies the school and the 3rd- and 6th-year pupils of the school year
// "2015/2016" from the school-management database into the evaluation
// database. The whole import is one transaction: on any failure the
// evaluation database stays as it was, Tcentro and Talu are left closed and
// the error (with the driver's message) is thrown. After a complete import
// Tcentro is open and Talu closed.
//
// A source row that cannot be stored as it is without being taken for
// another is left out, and said so: a school code, a pupil's number, group
// or CIE longer than its field (cut, it would be another school, another
// pupil or group, or a code the reports no longer match), and two pupils
// under one number. Every other row is imported; a left-out row writes
// nothing, so a pupil already stored keeps his row and his results as they
// were. Names and other texts are only shortened to their fields.
class Importer {
public:
    // A source row that was not imported, and why, as the school reads it.
    struct LeftOut {
        QString row;     // "Pérez Gil, Ana (número 1234567, curso 3º, grupo A)"
        QString reason;  // "el número tiene más de 6 caracteres"
    };
    struct Result {
        int schools = 0;  // school rows posted
        int pairs = 0;    // year and group pairs read
        int pupils = 0;   // pupil rows posted
        QList<LeftOut> leftOut;
    };

    static inline const QString kYear = QStringLiteral("2015/2016");

    // Through the connection "Escuela" of the settings.
    static Result run(TDMdatos& dm);
    // From an open source connection.
    static Result run(TDMdatos& dm, QSqlDatabase& source);
};
