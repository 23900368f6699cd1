// The import of 5,000 pupils in 40 groups from the school-management
// database (a QSQLITE source, and the same through ODBC), against the sqlite3
// command-line tool copying the same rows into a plain SQLite file: one run
// of each in turn.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "Timing.h"
#include "data/Datos.h"
#include "platform/Settings.h"
#include "school/Importer.h"
#include "support/EscuelaFixture.h"
#include "support/TestEnv.h"

namespace {

// Nine timed runs, or BENCH_RUNS when it is set and positive; the loop in main adds one untimed
// run before them, so it goes round ten times by default.
const int kRuns = Timing::runs(9);
constexpr int kPupils = 5000;
constexpr int kGroups = 40;

// Builds the source's rows as SQL text: two provinces, one school whose province code '35' joins
// to the first, and for each pupil one alumnos row and two historia rows.
QString sourceRows() {
    QString sql =
        "INSERT INTO Lprovinc VALUES ('35','LAS PALMAS'),('38','TENERIFE');\n"
        "INSERT INTO d_gene VALUES ('35099901','CEIP BANCO','Calle 1','928000000',"
        "'Aldea','banco@escuela.example','35');\n";
    static const char* surnames[] = {"Alonso", "Báez",   "Cabrera",   "Díaz",   "Espino",
                                     "Falcón", "García", "Hernández", "Ibáñez", "Jorge"};
    for (int i = 0; i < kPupils; ++i) {
        // Pupils are dealt round the 40 groups: groups 0 to 19 are P3 and 20 to 39 are P6, each
        // lettered 'A' + group % 20. For example, i = 27 gives group 27, course P6, letter 'H',
        // and every course and letter pair gets 125 pupils.
        const int group = i % kGroups;
        const QString curso = group < kGroups / 2 ? "P3" : "P6";
        const QString grupo = QString(QChar('A' + group % (kGroups / 2)));
        // Numbers run from 100000 to 104999, and the CIE text reuses the same argument, as in
        // 'CIE100000'.
        const int numero = 100000 + i;
        sql += QString("INSERT INTO alumnos VALUES (%1,'%2','%3','Nombre%4','CIE%1','%5');\n")
                   .arg(numero)
                   .arg(surnames[(i * 7) % 10], surnames[(i * 3) % 10])
                   .arg(i)
                   .arg(i % 2 ? "H" : "M");
        // Only this 2015/2016 row passes the peer script's filters on year, course and state. The
        // 2014/2015 P2 row below is dropped by them, so each pupil yields one copied row and 5,000
        // in all.
        sql += QString("INSERT INTO historia VALUES (%1,'2015/2016','%2','%3','A');\n")
                   .arg(numero)
                   .arg(curso, grupo);
        sql += QString("INSERT INTO historia VALUES (%1,'2014/2015','P2','%2','A');\n")
                   .arg(numero)
                   .arg(grupo);
    }
    return sql;
}

// Feeds the script on standard input. With -bail the tool stops at the first failing statement. It
// counts as success only on a normal exit with code 0, after waiting at most 600,000 ms.
bool runSqlite3(const QString& database, const QByteArray& script) {
    QProcess p;
    p.start("sqlite3", {"-bail", database});
    if (!p.waitForStarted()) return false;
    p.write(script);
    p.closeWriteChannel();
    p.waitForFinished(600000);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().constData());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Timing::offscreenUnlessSet();
    QApplication app(argc, argv);
    TestEnv env;
    QTemporaryDir dir;
    const QString source = dir.path() + "/escuela.sqlite";
    // An empty string means the source was built; any other text is the failure and ends the
    // program with 1.
    const QString failure =
        EscuelaFixture::create(source, {EscuelaFixture::script("schema.sql"), sourceRows()});
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "source: %s\n", qPrintable(failure));
        return 1;
    }
    const QString target = dir.path() + "/plain.sqlite";
    // Attaches the source as e and, in one transaction, creates both tables and copies into them.
    // norden is numbered from 1 within each course and group, in order of surnames and name. The
    // course keeps only the second character, so 'P6' becomes '6'.
    const QByteArray script =
        QString(
            "ATTACH '%1' AS e;\n"
            "BEGIN;\n"
            "CREATE TABLE centro (codigo VARCHAR(8), deno VARCHAR(100), loca VARCHAR(60), "
            "provi VARCHAR(40), domi VARCHAR(100), telefono VARCHAR(20), correo VARCHAR(100));\n"
            "CREATE TABLE alumnos (numero VARCHAR(6) NOT NULL, ape1 VARCHAR(30), ape2 "
            "VARCHAR(30), nomb VARCHAR(30), cie VARCHAR(16), sexo VARCHAR(1), grupo VARCHAR(3), "
            "curso VARCHAR(1), codigo VARCHAR(8), medidas VARCHAR(3), norden SMALLINT);\n"
            "INSERT INTO centro SELECT codigo,deno,loca,x.literal,domi,tfno,email "
            "FROM e.d_gene d, e.Lprovinc x WHERE d.prov=x.clave;\n"
            "INSERT INTO alumnos (numero,norden,ape1,ape2,nomb,sexo,curso,grupo,cie) "
            "SELECT a.numero, row_number() OVER (PARTITION BY h.curso,h.grupo "
            "ORDER BY a.ape1,a.ape2,a.nomb), a.ape1,a.ape2,a.nomb,a.sexo,substr(h.curso,2,1),"
            "h.grupo,a.xcie FROM e.alumnos a, e.historia h WHERE a.numero=h.numero AND "
            "h.anno='2015/2016' AND h.curso IN ('P3','P6') AND h.estado IN ('A','F') AND "
            "h.grupo IS NOT NULL AND h.grupo<>'' AND a.xcie IS NOT NULL AND a.xcie<>'' "
            "ORDER BY h.curso,h.grupo,a.ape1,a.ape2,a.nomb;\n"
            "COMMIT;\n")
            .arg(source)
            .toUtf8();

    // The ODBC pair runs only when the driver library is found and QODBC is available. Otherwise
    // its lists stay empty and its ratio is not printed.
    const bool odbc =
        !EscuelaFixture::odbcDriverLibrary().isEmpty() && QSqlDatabase::isDriverAvailable("QODBC");
    if (odbc) EscuelaFixture::useOdbc(dir.path() + "/odbc", "Escuela", source);
    // The import through each kind of source, on an empty "alumnos" each time.
    auto import = [&](bool throughOdbc) {
        DMdatos->BDID->exec("DELETE FROM alumnos");
        if (throughOdbc) {
            env.setSetting(Settings::kEscuelaDriver, "QODBC");
            env.setSetting(Settings::kEscuelaDatabase, "Escuela");
        } else {
            EscuelaFixture::useSqlite(env.configPath(), source);
        }
        // Only the importer is timed; clearing the table and switching the source happen before
        // the clock starts. Any count other than 5,000 ends the program with 1.
        const double t = Timing::seconds([&] {
            const int imported = Importer::run(*DMdatos).pupils;
            if (imported != kPupils) {
                std::fprintf(stderr, "imported %d pupils, expected %d\n", imported, kPupils);
                std::exit(1);
            }
        });
        return t;
    };
    auto peer = [&] {
        // The script creates its tables without IF NOT EXISTS, so each run needs a fresh file or
        // -bail would stop it.
        QFile::remove(target);
        bool ok = true;
        const double t = Timing::seconds([&] { ok = runSqlite3(target, script); });
        if (!ok) std::exit(1);
        return t;
    };
    QList<double> ours, throughOdbc, sqlite3, sqlite3Odbc;
    // Each source is followed at once by its own peer run, so a slow spell hits both runs of a
    // pair. When there is no ODBC, c and d are 0 and never kept.
    for (int i = 0; i <= kRuns; ++i) {
        const double a = import(false), b = peer();
        const double c = odbc ? import(true) : 0, d = odbc ? peer() : 0;
        if (i == 0) continue;  // warms the caches
        ours << a;
        sqlite3 << b;
        if (odbc) {
            throughOdbc << c;
            sqlite3Odbc << d;
        }
    }

    std::printf("import of %d pupils in %d groups (medians of %d runs in turn)\n", kPupils, kGroups,
                kRuns);
    std::printf("  Tolvaner, QSQLITE source: %8.3f s\n", Timing::median(ours));
    if (odbc) std::printf("  Tolvaner, ODBC source:    %8.3f s\n", Timing::median(throughOdbc));
    std::printf("  sqlite3 command line:     %8.3f s\n", Timing::median(sqlite3));
    if (odbc)
        std::printf("ratio (ODBC source / sqlite3): %s\n",
                    qPrintable(Timing::ratioText(Timing::ratio(throughOdbc, sqlite3Odbc))));
    // Timing::ratio splits the runs into its default three batches, in the order they ran.
    std::printf("ratio (QSQLITE source / sqlite3): %s\n",
                qPrintable(Timing::ratioText(Timing::ratio(ours, sqlite3))));
    return 0;
}
