#pragma once

#include <sqlite3.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

// A school for the measurements, written straight into the database file
// through a connection of its own: 6th-year pupils in groups of 25, each with
// an answer row and a point row and, for every other pupil, an observation.
// Every competence is sat, except mathematics for one pupil in 17; points
// vary from pupil to pupil; a few pupils have measure codes.
namespace BenchSchool {

inline constexpr int kGroupSize = 25;

inline QString numero(int i) { return QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')); }

// Three characters, as the field allows: "A00", "A01", ...
inline QString groupName(int g) {
    return QStringLiteral("A%1").arg(g, 2, 36, QLatin1Char('0')).toUpper();
}

namespace detail {

inline void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "school: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

inline QStringList itemFields(sqlite3* db) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "PRAGMA table_info(Puntuacion)", -1, &st, nullptr), db);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        if (name != QLatin1String("numero") && name != QLatin1String("cie")) out << name;
    }
    sqlite3_finalize(st);
    return out;
}

inline sqlite3_stmt* prepare(sqlite3* db, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), db);
    return st;
}

inline void bind(sqlite3_stmt* st, int i, const QString& text) {
    const QByteArray b = text.toUtf8();
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

inline void run(sqlite3* db, sqlite3_stmt* st) {
    check(sqlite3_step(st), db);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

}  // namespace detail

// The database file on a connection of its own, opened with the key.
inline sqlite3* open(const QString& path, const QString& key) {
    sqlite3* db = nullptr;
    detail::check(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        db);
    const QByteArray k = key.toUtf8();
    sqlite3_key(db, k.constData(), int(k.size()));
    return db;
}

// Adds the pupils `from` to `to` - 1 (their numbers follow from their place)
// and the school's row when there is none.
inline void fill(const QString& path, const QString& key, int from, int to) {
    using namespace detail;
    sqlite3* db = open(path, key);
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db,
                       "INSERT INTO centro (codigo, deno, loca, provi) SELECT '45000123', "
                       "'C.E.I.P. Los Almendros', 'Sotoclaro', 'Valdemora' WHERE NOT EXISTS "
                       "(SELECT 1 FROM centro)",
                       nullptr, nullptr, nullptr),
          db);
    const QStringList items = itemFields(db);
    QStringList marks;
    for (int i = 0; i < items.size() + 2; ++i) marks << QStringLiteral("?");
    const QString columns = QStringLiteral("numero,cie,") + items.join(QLatin1Char(','));
    sqlite3_stmt* pupil = prepare(
        db, QStringLiteral("INSERT INTO alumnos (numero, cie, curso, grupo, norden, nomb, ape1, "
                           "ape2, sexo, medidas) VALUES (?,?,'6',?,?,?,?,?,?,?)"));
    sqlite3_stmt* answers = prepare(db, QStringLiteral("INSERT INTO Respuestas (%1) VALUES (%2)")
                                            .arg(columns, marks.join(QLatin1Char(','))));
    sqlite3_stmt* points = prepare(db, QStringLiteral("INSERT INTO Puntuacion (%1) VALUES (%2)")
                                           .arg(columns, marks.join(QLatin1Char(','))));
    sqlite3_stmt* observa =
        prepare(db, QStringLiteral("INSERT INTO Observa6 (numero, observa) VALUES (?,?)"));
    static const char* surnames[] = {"Alonso", "Báez",   "Cabrera",   "Díaz",   "Espino",
                                     "Falcón", "García", "Hernández", "Ibáñez", "Jorge"};
    static const char* measures[] = {nullptr, nullptr, nullptr, "RE", nullptr, "X", "ACS"};
    for (int i = from; i < to; ++i) {
        const QString n = numero(i), cie = QStringLiteral("CIE") + n;
        bind(pupil, 1, n);
        bind(pupil, 2, cie);
        bind(pupil, 3, groupName(i / kGroupSize));
        sqlite3_bind_int(pupil, 4, i % kGroupSize + 1);
        bind(pupil, 5, QStringLiteral("Nombre%1").arg(i));
        bind(pupil, 6, QString::fromUtf8(surnames[(i * 7) % 10]));
        bind(pupil, 7, QString::fromUtf8(surnames[(i * 3) % 10]));
        bind(pupil, 8, i % 2 ? QStringLiteral("H") : QStringLiteral("M"));
        if (const char* m = measures[i % 7]) bind(pupil, 9, QString::fromLatin1(m));
        run(db, pupil);

        const bool noMaths = i % 17 == 0;
        for (sqlite3_stmt* st : {answers, points}) {
            bind(st, 1, n);
            bind(st, 2, cie);
            for (int j = 0; j < items.size(); ++j) {
                const bool maths = items.at(j).startsWith(QLatin1String("ma"));
                if (noMaths && maths) {
                    if (st == answers && items.at(j) == QLatin1String("ma11"))
                        bind(st, j + 3, QString());
                    continue;  // Null
                }
                if (st == answers)
                    bind(st, j + 3, QStringLiteral("A"));
                else
                    bind(st, j + 3,
                         (i * 7 + j * 3) % 5 == 0
                             ? QStringLiteral("0,5")
                             : ((i + j) % 3 ? QStringLiteral("1") : QStringLiteral("0")));
            }
            run(db, st);
        }
        if (i % 2) {
            bind(observa, 1, n);
            bind(observa, 2,
                 QStringLiteral("Progresa adecuadamente en la lectura comprensiva y en el "
                                "cálculo."));
            run(db, observa);
        }
    }
    for (sqlite3_stmt* st : {pupil, answers, points, observa}) sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// The raw peer's reading: every point row of the 6th year whose pupil
// matches it, each point read as text and summed as the reports sum them.
inline double readPointsRaw(sqlite3* db, const char* where = "", const QString& grupo = {}) {
    using namespace detail;
    sqlite3_stmt* st = prepare(
        db, QStringLiteral("SELECT a.numero, a.cie, a.medidas, x.* FROM alumnos a, puntuacion x "
                           "WHERE a.curso='6' AND a.numero=x.numero AND a.cie=x.cie%1")
                .arg(QLatin1String(where)));
    if (!grupo.isEmpty()) bind(st, 1, grupo);
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 5; c < sqlite3_column_count(st); ++c) {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            if (p) sum += p[0] == '1' ? 1 : (p[0] == '0' && p[1] == ',' ? 0.5 : 0);
        }
    sqlite3_finalize(st);
    return sum;
}

}  // namespace BenchSchool
