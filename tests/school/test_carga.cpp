/*
 * Tests the pupil-import form TFrmCarga end to end. Each test builds a source database from
 * schema.sql plus its own statements, then points the settings at it, either directly through
 * QSQLITE or through unixODBC. It presses the import button and checks the single message box that
 * ScriptedDialogs recorded, along with the "centro" and "alumnos" rows that DMdatos->BDID reads
 * from the evaluation database. Failure cases take a snapshot before the press and require it
 * unchanged afterwards. Started with "--import-into" and two more arguments, the same program runs
 * importInto instead of the tests; runCommandDataSource uses this to import in a fresh process.
 */
#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "data/Datos.h"
#include "platform/Settings.h"
#include "school/Carga.h"
#include "school/Centro.h"
#include "school/Importer.h"
#include "support/EscuelaFixture.h"
#include "support/Faults.h"
#include "support/FormRun.h"
#include "support/Peers.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

namespace {

// Marker for a NULL or invalid cell, so that a NULL column and a column holding text stay
// distinguishable in the joined row strings.
const QString kNull = QStringLiteral("<null>");

// A source's provinces and its one school, and that school as "centro" holds it.
const QString prov = "INSERT INTO Lprovinc VALUES ('35','LAS PALMAS'),('38','TENERIFE');";
// Its province code '35' is listed in prov, so every case that uses prov and school expects
// centroUno in "centro".
const QString school =
    "INSERT INTO d_gene VALUES ('35000001','CEIP UNO','Calle "
    "1','928111111','Aldea','uno@x.es','35');";
// Columns follow centro()'s SELECT order: codigo, deno, loca, provi, domi, telefono, correo. The
// locality 'Aldea' moves to third place, and the province appears as the name 'LAS PALMAS' looked
// up from code '35'.
const QString centroUno = "35000001|CEIP UNO|Aldea|LAS PALMAS|Calle 1|928111111|uno@x.es";

// Both a SQL NULL and an invalid QVariant become kNull; any other value uses QVariant::toString.
QString cell(const QVariant& v) { return v.isNull() || !v.isValid() ? kNull : v.toString(); }

// Rows of a statement on the evaluation database, each as "a|b|c".
QStringList rows(const QString& sql) {
    // Each result row becomes one string, so a row (1, NULL) reads "1|<null>" and whole tables
    // compare as QStringLists.
    QStringList out;
    for (const auto& r : DMdatos->BDID->select(sql)) {
        QStringList cells;
        for (const auto& v : r) cells.append(cell(v));
        out.append(cells.join('|'));
    }
    return out;
}

// Ordered by rowid, so expectations see rows in the order they were stored.
QStringList centro() {
    return rows(
        "SELECT codigo, deno, loca, provi, domi, telefono, correo FROM centro ORDER BY rowid");
}

// numero|norden|ape1|ape2|nomb|sexo|curso|grupo|cie|codigo|medidas
QStringList alumnos() {
    // numero is stored as text (sampleImport checks typeof), so the order is textual: "100000"
    // comes before "1001" in the numbers case.
    return rows(
        "SELECT numero, norden, ape1, ape2, nomb, sexo, curso, grupo, cie, codigo, medidas "
        "FROM alumnos ORDER BY numero, rowid");
}

// Everything the import may touch, with the stored types.
QStringList snapshot() {
    // Includes rowid and typeof, so a row that was deleted and reinserted, or a value whose stored
    // type changed, differs from the earlier snapshot even when the visible values match.
    QStringList out = rows(
        "SELECT rowid, typeof(codigo), codigo, deno, loca, provi, domi, telefono, correo "
        "FROM centro ORDER BY rowid");
    // Appended after the centro rows, so a single comparison covers both tables.
    out += rows(
        "SELECT rowid, typeof(numero), numero, norden, ape1, ape2, nomb, sexo, curso, "
        "grupo, cie, codigo, medidas FROM alumnos ORDER BY rowid");
    return out;
}

// RzButton1 is the "IMPORTAR DATOS" button (see form()). Every caller reads the recorded dialogs
// right after this click, so the import and its message box are expected to finish before the
// click returns.
void pressImport(TFrmCarga& form) { QTest::mouseClick(form.RzButton1, Qt::LeftButton); }

// What the test program, started with it, does instead of its tests.
const char kImportArgument[] = "--import-into";

}  // namespace

// QtTest slots run in declaration order; init and cleanup wrap each of them, so no state carries
// over between tests except through the process's ODBC caches noted at leftOut.
class TestCarga : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form();
    void sampleImport();
    void sampleSchoolSavesInSchoolForm();
    void cases_data();
    void cases();
    void failures_data();
    void failures();
    void againAfterFailure();
    // Through ODBC, after the cases of a missing data source: unixODBC keeps
    // what it read of the data sources for the rest of the process.
    void leftOut_data();
    void leftOut();
    void readerThroughTheCommitLeavesTheImportToRedo();
    void throughOdbc();
    void runCommandDataSource();

private:
    // A source from the schema plus the case's statements; the settings point at it.
    void source(const QStringList& sql);
    // The same source reached as the program does by default: through unixODBC.
    void odbcSource(const QStringList& sql);

    // Created in init only after the ODBC variables are set, and reset in cleanup before the
    // directory.
    std::unique_ptr<TestEnv> m_env;
    // Holds the source file escuela.sqlite and any ODBC configuration that a test writes; it is
    // removed with everything in it at cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The directory comes first because the environment variables below point inside it.
void TestCarga::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // Never the user's own ODBC data sources.
    qputenv("ODBCINI", QFile::encodeName(m_dir->path() + "/none/odbc.ini"));
    qputenv("ODBCSYSINI", QFile::encodeName(m_dir->path() + "/none"));
    // Built after the variables, so anything it opens already sees them.
    m_env = std::make_unique<TestEnv>();
    // Discards dialogs recorded before this test, so each test counts only its own.
    ScriptedDialogs::takeShown();
}

// Reverse of init: the environment goes first, then the temporary directory and the source file
// inside it.
void TestCarga::cleanup() {
    m_env.reset();
    m_dir.reset();
}

// schema.sql runs first and the case's statements after it, so a case can drop and recreate source
// tables, as the numbers case does with d_gene and alumnos.
void TestCarga::source(const QStringList& sql) {
    const QString file = m_dir->path() + "/escuela.sqlite";
    QStringList texts{EscuelaFixture::script("schema.sql")};
    texts += sql;
    // create returns an empty string on success, or an error text that QVERIFY2 prints.
    const QString failure = EscuelaFixture::create(file, texts);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Writes the settings at configPath to use this file through SQLite.
    EscuelaFixture::useSqlite(m_env->configPath(), file);
}

// Same source build as source(), but reached through an ODBC data source named "Escuela" instead
// of through settings.
void TestCarga::odbcSource(const QStringList& sql) {
    // Needs both the SQLite ODBC driver library and Qt's QODBC plugin; the macro is given that
    // condition and the reason to report.
    TOLVANER_PEER_NEEDED(
        !EscuelaFixture::odbcDriverLibrary().isEmpty() && QSqlDatabase::isDriverAvailable("QODBC"),
        "SQLite ODBC driver or Qt's ODBC plugin not installed");
    const QString file = m_dir->path() + "/escuela.sqlite";
    QStringList texts{EscuelaFixture::script("schema.sql")};
    texts += sql;
    const QString failure = EscuelaFixture::create(file, texts);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The settings are left untouched, so the import takes its default path; throughOdbc checks
    // that the driver setting stays empty.
    EscuelaFixture::useOdbc(m_dir->path() + "/odbc", "Escuela", file);
}

void TestCarga::form() {
    TFrmCarga form;
    QCOMPARE(form.windowTitle(), QString("CARGAR DATOS DE ALUMNOS"));
    QCOMPARE(form.RzLabel1->text(), QString("IMPORTAR DATOS DEL\n PROGRAMA PUPITRAL"));
    QCOMPARE(form.RzButton1->text(), QString("IMPORTAR DATOS"));
    QCOMPARE(form.BtnSalir->text(), QString("SALIR"));
    // No close button in the title bar; together with the checks below, SALIR is the only way the
    // form closes.
    QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(form.findChild<QPushButton*>("BtnSalir"), form.BtnSalir);
    QCOMPARE(form.findChild<QPushButton*>("RzButton1"), form.RzButton1);
    // Neither Escape, Enter nor the window system's close request closes it
    // or starts an import; SALIR does close.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, Waits::kHangMs));
    QTest::keyClick(&form, Qt::Key_Escape);
    QTest::keyClick(&form, Qt::Key_Return);
    // The request must be refused and the form must stay visible.
    QVERIFY(!FormRun::closesAtWindowSystemRequest(&form));
    QVERIFY(form.isVisible());
    // An empty list means neither key started an import, because every import ends in a message
    // box.
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    QTest::mouseClick(form.BtnSalir, Qt::LeftButton);
    QVERIFY(!form.isVisible());
}

// Full sample import on top of one pupil already stored, showing which of his fields survive.
void TestCarga::sampleImport() {
    source({EscuelaFixture::script("sample.sql")});
    // Pupil 1004 is stored beforehand in 3A with medidas "RE"; the import takes the sample's
    // names, sex and place for him but keeps "RE" (see the check on 1004 below).
    m_env->addPupil("1004", "3", "A", 9, "VIEJO", "Iker", "García", {}, "H", "RE");
    TFrmCarga form;
    pressImport(form);

    const auto shown = ScriptedDialogs::takeShown();
    // Exactly one box: the "finished" information with only an OK button.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Information);
    QCOMPARE(shown.first().caption, QString("Importación desde hoja de cálculo"));
    QCOMPARE(shown.first().text, QString("Finalizado el proceso de importación."));
    QCOMPARE(shown.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    QCOMPARE(centro(), QStringList({"37099901|CEIP LOS ALMENDROS|Villa del Roque|PEÑAVERA|"
                                    "C/ Tamarindo, 12|923000111|37099901@escuela.example"}));
    const QStringList a = alumnos();
    // The sample holds 22 qualifying pupils; 1004 is one of them, so no extra row remains.
    QCOMPARE(a.size(), 22);
    // Places follow surname, second surname and name within each group.
    const QStringList places = rows(
        "SELECT curso || grupo || norden || ':' || ape1 FROM alumnos ORDER BY curso, grupo, "
        "norden");
    // Places restart at 1 in each course and group: 3A runs 1 to 6, 3B 1 to 5, 6A 1 to 6 and 6B 1
    // to 5, for 22 in all.
    QCOMPARE(places, QStringList({"3A1:Alonso",  "3A2:Cabrera", "3A3:Espino",  "3A4:García",
                                  "3A5:Ibáñez",  "3A6:Jorge",   "3B1:Medina",  "3B2:Núñez",
                                  "3B3:Ojeda",   "3B4:Pérez",   "3B5:Quevedo", "6A1:Acosta",
                                  "6A2:Ramírez", "6A3:Sosa",    "6A4:Suárez",  "6A5:Toledo",
                                  "6A6:Vega",    "6B1:Báez",    "6B2:Castro",  "6B3:Domínguez",
                                  "6B4:Estévez", "6B5:Fuentes"}));
    QVERIFY(a.contains("1004|4|García|Hernández|Iker|H|3|A|3A0000000000004|<null>|RE"));
    // A missing second surname stays NULL rather than becoming empty text, and a new pupil gets
    // NULL medidas.
    QVERIFY(a.contains("1005|5|Ibáñez|<null>|Jimena|M|3|A|3A0000000000005|<null>|<null>"));
    // Every numero is stored as text, which is also why alumnos() orders them textually.
    QCOMPARE(rows("SELECT DISTINCT typeof(numero) FROM alumnos"), QStringList{"text"});

    // After the import the school table is left open with its one row, the pupil table and Qayu
    // are closed with Qayu's SQL cleared, no transaction is open, and the "Escuela" connection has
    // been removed.
    QVERIFY(DMdatos->Tcentro->active());
    QCOMPARE(DMdatos->Tcentro->recordCount(), 1);
    QVERIFY(!DMdatos->Talu->active());
    QVERIFY(!DMdatos->Qayu->active());
    QVERIFY(DMdatos->Qayu->sql().isEmpty());
    QVERIFY(!DMdatos->BDID->inTransaction());
    QVERIFY(!QSqlDatabase::contains("Escuela"));

    // A second press gives the same tables.
    const QStringList before = snapshot();
    pressImport(form);
    QCOMPARE(ScriptedDialogs::takeShown().size(), 1);
    QCOMPARE(snapshot(), before);
}

// The sample that the local set-up installs must give a school the school
// form accepts: a province of the region and a code that begins with its number.
void TestCarga::sampleSchoolSavesInSchoolForm() {
    // Imports the sample, then saves the result through the school form unchanged.
    source({EscuelaFixture::script("sample.sql")});
    TFrmCarga carga;
    pressImport(carga);
    // Only the first box is read; the imported school must be the only centro row.
    QCOMPARE(ScriptedDialogs::takeShown().first().text, TFrmCarga::kDoneText);
    const QStringList imported = centro();
    QCOMPARE(imported.size(), 1);

    TFrmcentro form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, Waits::kHangMs));
    // An index of -1 would mean the imported province name is not among the form's provinces; the
    // failure message prints the imported row.
    QVERIFY2(form.cbprov->currentIndex() >= 0, qPrintable(imported.first()));
    // Btnacceder saves the form; one "Datos grabados" box is expected and "centro" must read
    // exactly as the import left it.
    QTest::mouseClick(form.Btnacceder, Qt::LeftButton);
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QString("Datos grabados"));
    QCOMPARE(centro(), imported);
}

// Each case: the source's rows, the evaluation database's rows before the
// press (SQL), and the rows of "centro" and "alumnos" after it.
void TestCarga::cases_data() {
    QTest::addColumn<QStringList>("sourceSql");
    QTest::addColumn<QStringList>("evaluationSql");
    QTest::addColumn<QStringList>("expectedCentro");
    QTest::addColumn<QStringList>("expectedAlumnos");

    // A school already stored before the press. The first case expects "centro" empty afterwards,
    // so the import removes old schools even when no source school qualifies.
    const QString oldSchool = "INSERT INTO centro (codigo, deno) VALUES ('38000009','VIEJO');";

    // Province '99' is not in Lprovinc, so this school has no province name and is not copied; the
    // old school 38000009 is still removed.
    QTest::newRow("school without province is not copied")
        << QStringList{prov,
                       "INSERT INTO d_gene VALUES ('35000002','SIN "
                       "PROVINCIA','d','t','l','e','99');"}
        << QStringList{oldSchool} << QStringList{} << QStringList{};

    // 35000001 appears twice; the later row's values win (SEGUNDO, province 38, so TENERIFE) and
    // the code keeps its first place by rowid, ahead of 38000002.
    QTest::newRow("duplicate codes keep the later values; other codes add a row")
        << QStringList{prov,
                       "INSERT INTO d_gene VALUES ('35000001','PRIMERO','d1','t1','l1','e1','35');",
                       "INSERT INTO d_gene VALUES ('38000002','OTRO','d2','t2','l2','e2','38');",
                       "INSERT INTO d_gene VALUES ('35000001','SEGUNDO','d3','t3','l3','e3','38');"}
        << QStringList{oldSchool}
        << QStringList{"35000001|SEGUNDO|l3|TENERIFE|d3|t3|e3",
                       "38000002|OTRO|l2|TENERIFE|d2|t2|e2"}
        << QStringList{};

    // Trace: pupil 1 has a NULL cie and 2 an empty one; 3's history state is 'B'; 4 is in P4; 5's
    // year is 2014/2015; 6's course is '3' rather than 'P3'. Only 7 (2015/2016, P6, state 'F') is
    // taken, becoming course 6, group A, place 1.
    QTest::newRow("pupils without cie, in another state, course or year are skipped")
        << QStringList{prov, school,
                       "INSERT INTO alumnos VALUES (1,'A','A','A',NULL,'H'),(2,'B','B','B','','H'),"
                       "(3,'C','C','C','C3','H'),(4,'D','D','D','C4','M'),(5,'E','E','E','C5','M'),"
                       "(6,'F','F','F','C6','M'),(7,'G','G','G','C7','M');",
                       "INSERT INTO historia VALUES (1,'2015/2016','P3','A','A'),"
                       "(2,'2015/2016','P3','A','A'),(3,'2015/2016','P3','A','B'),"
                       "(4,'2015/2016','P4','A','A'),(5,'2014/2015','P3','A','A'),"
                       "(6,'2015/2016','3','A','A'),(7,'2015/2016','P6','A','F');"}
        << QStringList{} << QStringList{centroUno}
        << QStringList{"7|1|G|G|G|M|6|A|C7|<null>|<null>"};

    // Pupil 1 has a NULL group and 2 an empty one, so only 3 (group B) is stored, with place 1.
    QTest::newRow("a pair with a Null or empty group is skipped")
        << QStringList{prov, school,
                       "INSERT INTO alumnos VALUES "
                       "(1,'A','A','A','C1','H'),(2,'B','B','B','C2','H'),"
                       "(3,'C','C','C','C3','H');",
                       "INSERT INTO historia VALUES (1,'2015/2016','P3',NULL,'A'),"
                       "(2,'2015/2016','P3','','A'),(3,'2015/2016','P3','B','A');"}
        << QStringList{} << QStringList{centroUno}
        << QStringList{"3|1|C|C|C|H|3|B|C3|<null>|<null>"};

    // Pupil 10 was stored in 6A, place 1, with codigo and "ACS". He moves to 6B, place 2, behind
    // Abad, and keeps both fields. Pupil 99 is not in the source, so his row, including place 2 in
    // 6A, is left as it was.
    QTest::newRow("a moved pupil gets the new group and place and keeps his measures")
        << QStringList{prov, school,
                       "INSERT INTO alumnos VALUES (10,'Zapata','Z','Ana','C10','M'),"
                       "(11,'Abad','A','Eva','C11','M');",
                       "INSERT INTO historia VALUES (10,'2015/2016','P6','B','A'),"
                       "(11,'2015/2016','P6','B','A');"}
        << QStringList{"INSERT INTO alumnos (numero, curso, grupo, norden, cie, ape1, codigo, "
                       "medidas) VALUES ('10','6','A',1,'C10','Zapata','35000001','ACS');",
                       "INSERT INTO alumnos (numero, curso, grupo, norden, cie, ape1, medidas) "
                       "VALUES ('99','6','A',2,'C99','Otro','RE');"}
        << QStringList{centroUno}
        << QStringList{"10|2|Zapata|Z|Ana|M|6|B|C10|35000001|ACS",
                       "11|1|Abad|A|Eva|M|6|B|C11|<null>|<null>",
                       "99|2|Otro|<null>|<null>|<null>|6|A|C99|<null>|RE"};

    // The stored place 17 becomes 1, the pupil's place among the source's pupils of 3C.
    QTest::newRow("norden is set again on every import")
        << QStringList{prov, school, "INSERT INTO alumnos VALUES (5,'Bravo',NULL,NULL,'C5',NULL);",
                       "INSERT INTO historia VALUES (5,'2015/2016','P3','C','A');"}
        << QStringList{"INSERT INTO alumnos (numero, curso, grupo, norden, cie) "
                       "VALUES ('5','3','C',17,'C5');"}
        << QStringList{centroUno} << QStringList{"5|1|Bravo|<null>|<null>|<null>|3|C|C5|<null>|<null>"};

    // The source has school rows but no pupil rows: the old school is replaced, and the stored
    // pupil 1 stays untouched.
    QTest::newRow("no qualifying pupil still replaces the school")
        << QStringList{prov, school}
        << QStringList{oldSchool,
                       "INSERT INTO alumnos (numero, curso, grupo, norden, cie) "
                       "VALUES ('1','3','A',1,'C1');"}
        << QStringList{centroUno}
        << QStringList{"1|1|<null>|<null>|<null>|<null>|3|A|C1|<null>|<null>"};

    // Of pupil 8's two 2015/2016 history rows, the result comes from the P6/A one: course 6, group
    // A.
    QTest::newRow("a pupil under two pairs ends with the later pair")
        << QStringList{prov, school, "INSERT INTO alumnos VALUES (8,'Ruiz',NULL,'Iris','C8','M');",
                       "INSERT INTO historia VALUES (8,'2015/2016','P6','A','A'),"
                       "(8,'2015/2016','P3','B','F');"}
        << QStringList{} << QStringList{centroUno}
        << QStringList{"8|1|Ruiz|<null>|Iris|M|6|A|C8|<null>|<null>"};

    // Sources often keep codes in numeric columns, which arrive as doubles.
    QTest::newRow("numbers into text fields are their plain text")
        << QStringList{prov,
                       "DROP TABLE d_gene;",
                       "CREATE TABLE d_gene (codigo REAL, deno VARCHAR(120), domi VARCHAR(120), "
                       "tfno REAL, loca VARCHAR(60), email VARCHAR(120), prov VARCHAR(2));",
                       "INSERT INTO d_gene VALUES (35000001.0,'CEIP','Calle',928111111.0,"
                       "'Aldea','e','35');",
                       "DROP TABLE alumnos;",
                       "CREATE TABLE alumnos (numero REAL, ape1 VARCHAR(40), ape2 VARCHAR(40), "
                       "nomb VARCHAR(40), xcie VARCHAR(20), sexo VARCHAR(1));",
                       "INSERT INTO alumnos VALUES (1001.0,'A',NULL,NULL,'C1','H'),"
                       "(100000.0,'B',NULL,NULL,'C2','M');",
                       "INSERT INTO historia VALUES (1001,'2015/2016','P3','A','A'),"
                       "(100000,'2015/2016','P3','A','A');"}
        << QStringList{"INSERT INTO alumnos (numero, curso, grupo, norden, cie, medidas) "
                       "VALUES ('1001','3','A',5,'C1','ACS');"}
        << QStringList{"35000001|CEIP|Aldea|LAS PALMAS|Calle|928111111|e"}
        << QStringList{"100000|2|B|<null>|<null>|M|3|A|C2|<null>|<null>",
                       "1001|1|A|<null>|<null>|H|3|A|C1|<null>|ACS"};

    // Names and other texts are only shortened; blanks that pad a key to a
    // fixed width are cut away.
    QTest::newRow("long texts are cut to the field")
        << QStringList{prov,
                       "INSERT INTO d_gene VALUES "
                       "('35000001  ','CEIP','Calle','928111111222333444555',"
                       "'Aldea','e','35');",
                       "INSERT INTO alumnos VALUES (123456,'Abcdefghijklmnopqrstuvwxyz01234567',"
                       "'B','C','CIE4567890123456','Hombre');",
                       "INSERT INTO historia VALUES (123456,'2015/2016','P3','ABC  ','A');"}
        << QStringList{}
        << QStringList{"35000001|CEIP|Aldea|LAS PALMAS|Calle|92811111122233344455|e"}
        << QStringList{
               "123456|1|Abcdefghijklmnopqrstuvwxyz0123|B|C|H|3|ABC|CIE4567890123456|<null>|<"
               "null>"};
}

// Runs one case of cases_data against a plain SQLite source and expects the single "done" box.
void TestCarga::cases() {
    QFETCH(QStringList, sourceSql);
    QFETCH(QStringList, evaluationSql);
    QFETCH(QStringList, expectedCentro);
    QFETCH(QStringList, expectedAlumnos);
    source(sourceSql);
    // Evaluation statements go straight to the evaluation database, before the form exists.
    for (const QString& sql : evaluationSql) DMdatos->BDID->exec(sql);

    TFrmCarga form;
    pressImport(form);
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, TFrmCarga::kDoneText);
    QCOMPARE(centro(), expectedCentro);
    QCOMPARE(alumnos(), expectedAlumnos);
}

// Source rows that cannot be stored as they are: each case gives the
// source, what the evaluation database held (a pupil with his results), and
// what it holds after the press; the rows left out are listed in the box's
// details, one a line, and the results of every stored pupil stay.
void TestCarga::leftOut_data() {
    QTest::addColumn<QStringList>("sourceSql");
    QTest::addColumn<QStringList>("evaluationSql");
    QTest::addColumn<QStringList>("expectedCentro");
    QTest::addColumn<QStringList>("expectedAlumnos");
    QTest::addColumn<QStringList>("expectedDetails");

    // A pupil stored by an earlier import, with his answers and points.
    const auto stored = [](const QString& numero, const QString& curso, const QString& grupo,
                           const QString& cie, const QString& ape1) {
        const QStringList tables = curso == "3" ? QStringList{"Respu3", "Puntu3"}
                                                : QStringList{"Respuestas", "Puntuacion"};
        QStringList sql{QString("INSERT INTO alumnos (numero, curso, grupo, norden, cie, ape1, "
                                "medidas) VALUES ('%1','%2','%3',1,'%4','%5','ACS');")
                            .arg(numero, curso, grupo, cie, ape1)};
        for (const QString& t : tables)
            sql << QString("INSERT INTO %1 (numero, cie, ma11) VALUES ('%2','%3','1');")
                       .arg(t, numero, cie);
        return sql;
    };

    // 1234567 and 1234568 both exceed 6 characters, and cut they would both become 123456, the
    // stored pupil's number, so both are left out and the stored 123456 keeps group B and "ACS".
    // Cano still takes place 3 in 3A, after the two left-out pupils.
    QTest::newRow("two numbers cut to one, and to a stored pupil's")
        << QStringList{prov, school,
                       "INSERT INTO alumnos VALUES (1234567,'Abad','Gil','Ana','C1','M'),"
                       "(1234568,'Bravo',NULL,'Bea','C2','M'),(1001,'Cano','Rey','Carla','C3','M')"
                       ";",
                       "INSERT INTO historia VALUES (1234567,'2015/2016','P3','A','A'),"
                       "(1234568,'2015/2016','P3','A','A'),(1001,'2015/2016','P3','A','A');"}
        << stored("123456", "3", "B", "C9", "Viejo") << QStringList{centroUno}
        << QStringList{"1001|3|Cano|Rey|Carla|M|3|A|C3|<null>|<null>",
                       "123456|1|Viejo|<null>|<null>|<null>|3|B|C9|<null>|ACS"}
        << QStringList{
               "Abad Gil, Ana (número 1234567, curso 3º, grupo A): el número tiene más de 6 "
               "caracteres.",
               "Bravo, Bea (número 1234568, curso 3º, grupo A): el número tiene más de 6 "
               "caracteres."};

    // LARGO1 and LARGO2 exceed 3 characters and would both cut to "LAR"; both are left out and
    // stored pupil 11 stays in 6A. Cano, whose group really is "LAR", is stored with place 1.
    QTest::newRow("two groups cut to one")
        << QStringList{prov, school,
                       "INSERT INTO alumnos VALUES (11,'Abad',NULL,'Ana','C11','M'),"
                       "(12,'Bravo',NULL,'Bea','C12','M'),(13,'Cano',NULL,'Carla','C13','M');",
                       "INSERT INTO historia VALUES (11,'2015/2016','P6','LARGO1','A'),"
                       "(12,'2015/2016','P6','LARGO2','A'),(13,'2015/2016','P6','LAR','A');"}
        << stored("11", "6", "A", "C11", "Abad") << QStringList{centroUno}
        << QStringList{"11|1|Abad|<null>|<null>|<null>|6|A|C11|<null>|ACS",
                       "13|1|Cano|<null>|Carla|M|6|LAR|C13|<null>|<null>"}
        << QStringList{
               "Abad, Ana (número 11, curso 6º, grupo LARGO1): el grupo tiene más de 3 "
               "caracteres.",
               "Bravo, Bea (número 12, curso 6º, grupo LARGO2): el grupo tiene más de 3 "
               "caracteres."};

    // The 17-character CIE is refused rather than cut, so the stored pupil with the 16-character
    // value keeps it.
    QTest::newRow("a CIE longer than the field")
        << QStringList{prov, school,
                       "INSERT INTO alumnos VALUES (21,'Abad',NULL,'Ana','C21-0123456789-AB','M');",
                       "INSERT INTO historia VALUES (21,'2015/2016','P6','A','A');"}
        << stored("21", "6", "A", "C21-0123456789-A", "Abad") << QStringList{centroUno}
        << QStringList{"21|1|Abad|<null>|<null>|<null>|6|A|C21-0123456789-A|<null>|ACS"}
        << QStringList{
               "Abad, Ana (número 21, curso 6º, grupo A): el CIE tiene más de 16 "
               "caracteres."};

    // Both rows numbered 31 are left out, each naming the other; Vega still takes place 3 in 6A,
    // and the stored 31 stays in 6B.
    QTest::newRow("two pupils under one number")
        << QStringList{prov, school,
                       "INSERT INTO alumnos VALUES (31,'Sosa','Paz','Vera','C31','M'),"
                       "(31,'Toledo',NULL,'Marco','C32','H'),(33,'Vega',NULL,'Iris','C33','M');",
                       "INSERT INTO historia VALUES (31,'2015/2016','P6','A','A'),"
                       "(33,'2015/2016','P6','A','A');"}
        << stored("31", "6", "B", "C31", "Sosa") << QStringList{centroUno}
        << QStringList{"31|1|Sosa|<null>|<null>|<null>|6|B|C31|<null>|ACS",
                       "33|3|Vega|<null>|Iris|M|6|A|C33|<null>|<null>"}
        << QStringList{
               "Sosa Paz, Vera (número 31, curso 6º, grupo A): tiene el mismo número que "
               "Toledo, Marco (curso 6º, grupo A).",
               "Toledo, Marco (número 31, curso 6º, grupo A): tiene el mismo número que "
               "Sosa Paz, Vera (curso 6º, grupo A)."};

    // All reasons of one row are joined with "; " in the order number, group, CIE; with no
    // surnames only the name "Leo" heads the line.
    QTest::newRow("every reason of a row is said")
        << QStringList{prov, school,
                       "INSERT INTO alumnos VALUES (4100001,NULL,NULL,'Leo','C41-0123456789-AB',"
                       "'H');",
                       "INSERT INTO historia VALUES (4100001,'2015/2016','P3','LARGO','F');"}
        << QStringList{} << QStringList{centroUno} << QStringList{}
        << QStringList{
               "Leo (número 4100001, curso 3º, grupo LARGO): el número tiene más de 6 "
               "caracteres; el grupo tiene más de 3 caracteres; el CIE tiene más de 16 "
               "caracteres."};

    // Both 10-character codes would cut to 35000001; both are left out, the old VIEJO school is
    // still removed, and only OTRO is stored.
    QTest::newRow("two school codes cut to one")
        << QStringList{prov,
                       "INSERT INTO d_gene VALUES "
                       "('3500000123','PRIMERO','d1','t1','l1','e1','35');",
                       "INSERT INTO d_gene VALUES "
                       "('3500000199','SEGUNDO','d2','t2','l2','e2','38');",
                       "INSERT INTO d_gene VALUES ('38000002','OTRO','d3','t3','l3','e3','38');"}
        << QStringList{"INSERT INTO centro (codigo, deno) VALUES ('35000001','VIEJO');"}
        << QStringList{"38000002|OTRO|l3|TENERIFE|d3|t3|e3"} << QStringList{}
        << QStringList{"Centro PRIMERO (código 3500000123): el código tiene más de 8 caracteres.",
                       "Centro SEGUNDO (código 3500000199): el código tiene más de 8 caracteres."};

    // Stored, both codes would be one; a code listed twice is one school.
    QTest::newRow("two school codes the same once their padding is cut")
        << QStringList{prov,
                       "INSERT INTO d_gene VALUES ('35000001','PRIMERO','d1','t1','l1','e1','35');",
                       "INSERT INTO d_gene VALUES "
                       "('35000001  ','SEGUNDO','d2','t2','l2','e2','38');",
                       "INSERT INTO d_gene VALUES ('38000002','OTRO','d3','t3','l3','e3','38');",
                       "INSERT INTO d_gene VALUES ('38000002','OTRO','d4','t4','l4','e4','38');"}
        << QStringList{"INSERT INTO centro (codigo, deno) VALUES ('35000001','VIEJO');"}
        << QStringList{"38000002|OTRO|l4|TENERIFE|d4|t4|e4"} << QStringList{}
        << QStringList{
               "Centro PRIMERO (código 35000001): tiene el mismo código que el centro SEGUNDO.",
               "Centro SEGUNDO (código 35000001  ): tiene el mismo código que el centro "
               "PRIMERO."};
}

// Runs each leftOut case through ODBC and checks the warning box, its details, both tables, and
// that the four result tables are unchanged.
void TestCarga::leftOut() {
    QFETCH(QStringList, sourceSql);
    QFETCH(QStringList, evaluationSql);
    QFETCH(QStringList, expectedCentro);
    QFETCH(QStringList, expectedAlumnos);
    QFETCH(QStringList, expectedDetails);
    odbcSource(sourceSql);
    for (const QString& sql : evaluationSql) DMdatos->BDID->exec(sql);
    // Reads all four result tables, tagged by table name, so results that were moved or deleted
    // show up.
    const auto results = [] {
        QStringList out;
        for (const char* table : {"Respu3", "Puntu3", "Respuestas", "Puntuacion"})
            out += rows(QString("SELECT '%1', numero, cie, ma11 FROM %1 ORDER BY numero")
                            .arg(QLatin1String(table)));
        return out;
    };
    const QStringList resultsBefore = results();

    TFrmCarga form;
    pressImport(form);
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    // Left-out rows turn the box into a warning with the "done" caption; its text is the done
    // text, a blank line, and leftOutText for the number of rows left out.
    QCOMPARE(shown.first().icon, QMessageBox::Warning);
    QCOMPARE(shown.first().caption, TFrmCarga::kDoneCaption);
    QCOMPARE(shown.first().text,
             TFrmCarga::kDoneText + "\n\n" + TFrmCarga::leftOutText(int(expectedDetails.size())));
    // The details hold one row per line, each prefixed "- "; the prefix is checked and stripped
    // before comparing.
    QStringList details = shown.first().details.split('\n');
    for (QString& line : details) {
        QVERIFY2(line.startsWith("- "), qPrintable(line));
        line.remove(0, 2);
    }
    QCOMPARE(details, expectedDetails);
    QCOMPARE(centro(), expectedCentro);
    QCOMPARE(alumnos(), expectedAlumnos);
    QCOMPARE(results(), resultsBefore);
    QVERIFY(!DMdatos->BDID->inTransaction());
}

// Each case breaks the import at a different point: driver, data source, file, schema, or a
// refused write in the evaluation database.
void TestCarga::failures_data() {
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("sourceSql");  // empty: no source file
    QTest::addColumn<QString>("trigger");        // on the evaluation database
    QTest::addColumn<QString>("message");        // part of the error shown

    const QString sample = EscuelaFixture::script("sample.sql");
    QTest::newRow("driver not available") << "QNOSUCHDRIVER"
                                          << "" << QStringList{} << ""
                                          << "el controlador «QNOSUCHDRIVER» no está disponible";
    // An empty driver leaves the settings at their default ODBC path, and init's ODBCINI names no
    // existing file.
    QTest::newRow("data source not configured") << ""
                                                << "" << QStringList{} << ""
                                                << "Data source name not found";
    // No source file is created, and with the read-only option SQLite cannot create one.
    QTest::newRow("source file unreachable")
        << "QSQLITE"
        << "QSQLITE_OPEN_READONLY" << QStringList{} << ""
        << "No se puede conectar con la base de datos «Escuela»";
    QTest::newRow("table missing") << "QSQLITE"
                                   << "" << QStringList{sample, "DROP TABLE historia;"} << ""
                                   << "no such table: historia";
    // Renaming xcie makes the import's read of a.xcie fail.
    QTest::newRow("column missing")
        << "QSQLITE"
        << "" << QStringList{sample, "ALTER TABLE alumnos RENAME COLUMN xcie TO cie;"} << ""
        << "no such column: a.xcie";
    // Pupil 2003 is in the sample (see throughOdbc), so the import has already written some rows
    // when the trigger aborts it.
    QTest::newRow("write refused mid-way")
        << "QSQLITE"
        << "" << QStringList{sample}
        << "CREATE TRIGGER refuse BEFORE INSERT ON alumnos WHEN NEW.numero = '2003' "
           "BEGIN SELECT RAISE(ABORT, 'escritura rechazada'); END;"
        << "escritura rechazada";
}

// Every failure must leave the evaluation database exactly as before, close the tables it opened,
// and show one critical box containing the case's message.
void TestCarga::failures() {
    QFETCH(QString, driver);
    QFETCH(QString, options);
    QFETCH(QStringList, sourceSql);
    QFETCH(QString, trigger);
    QFETCH(QString, message);

    const QString file = m_dir->path() + "/escuela.sqlite";
    // An empty list creates no source file at all.
    if (!sourceSql.isEmpty()) {
        QStringList texts{EscuelaFixture::script("schema.sql")};
        texts += sourceSql;
        const QString failure = EscuelaFixture::create(file, texts);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    if (!driver.isEmpty()) {
        m_env->setSetting(Settings::kEscuelaDriver, driver);
        m_env->setSetting(Settings::kEscuelaDatabase, file);
        m_env->setSetting(Settings::kEscuelaOptions, options);
    }
    // The trigger goes into the evaluation database before the snapshot; the snapshot does not
    // list triggers, only the two tables.
    if (!trigger.isEmpty()) DMdatos->BDID->exec(trigger);

    // A school and two pupils that a half-finished import would disturb.
    DMdatos->BDID->exec("INSERT INTO centro VALUES ('35000009','ANTES','l','p','d','t','c')");
    m_env->addPupil("1001", "3", "B", 7, "OTRO", "Lucía", "Alonso", {}, "M", "DLC");
    m_env->addPupil("777", "6", "A", 1);
    // Opened here so the checks below show that the failure path closes them.
    DMdatos->Tcentro->open();
    DMdatos->Talu->open();
    const QStringList before = snapshot();

    TFrmCarga form;
    pressImport(form);
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Critical);
    QVERIFY2(shown.first().text.contains(message), qPrintable(shown.first().text));
    // Identical rowids, types and values: nothing of the failed import remains.
    QCOMPARE(snapshot(), before);
    QVERIFY(!DMdatos->Tcentro->active());
    QVERIFY(!DMdatos->Talu->active());
    QVERIFY(!DMdatos->BDID->inTransaction());
    QVERIFY(!QSqlDatabase::contains("Escuela"));
}

// The first press fails because the read-only option cannot open a file that does not exist yet.
void TestCarga::againAfterFailure() {
    // The form stays usable: once the source is there, the next press imports.
    m_env->setSetting(Settings::kEscuelaDriver, "QSQLITE");
    m_env->setSetting(Settings::kEscuelaOptions, "QSQLITE_OPEN_READONLY");
    m_env->setSetting(Settings::kEscuelaDatabase, m_dir->path() + "/escuela.sqlite");
    TFrmCarga form;
    pressImport(form);
    QCOMPARE(ScriptedDialogs::takeShown().first().icon, QMessageBox::Critical);
    // source() creates the file and rewrites the settings; the same form instance then imports all
    // 22 sample pupils.
    source({EscuelaFixture::script("sample.sql")});
    pressImport(form);
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, TFrmCarga::kDoneText);
    QCOMPARE(alumnos().size(), 22);
}

// Another program reads the evaluation database through the import's
// commit: nothing of the import is in the file, the school reads why, and
// once that program lets go the next press imports.
void TestCarga::readerThroughTheCommitLeavesTheImportToRedo() {
    source({EscuelaFixture::script("sample.sql")});
    m_env->addPupil("777", "6", "A", 1);
    const QStringList before = snapshot();
    // 20 ms, so the commit gives up quickly while the reader holds the file instead of waiting.
    DMdatos->BDID->setBusyTimeout(20);
    // A separate program opening the evaluation database with its key; ok() and why() report
    // whether it started.
    auto reader = std::make_unique<ReadingProgram>(m_env->databasePath(), m_env->key());
    QVERIFY2(reader->ok(), qPrintable(reader->why()));
    TFrmCarga form;
    pressImport(form);
    auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Critical);
    // The text must name the database path in native separators and say it is busy.
    QVERIFY2(shown.first().text.startsWith("No se han guardado los cambios: la base de datos " +
                                           QDir::toNativeSeparators(m_env->databasePath()) +
                                           " está ocupada"),
             qPrintable(shown.first().text));
    QVERIFY(!DMdatos->BDID->inTransaction());
    QVERIFY(!DMdatos->Tcentro->active() && !DMdatos->Talu->active());
    QCOMPARE(snapshot(), before);

    reader.reset();
    pressImport(form);
    shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, TFrmCarga::kDoneText);
    // 22 sample pupils plus 777, who is not in the sample and so stays, giving 23.
    QCOMPARE(alumnos().size(), 23);
}

void TestCarga::throughOdbc() {
    // The default path: settings untouched (QODBC, data source "Escuela"),
    // unixODBC with the SQLite ODBC driver, while the encrypted database is
    // open in the same process.
    TOLVANER_PEER_NEEDED(
        !EscuelaFixture::odbcDriverLibrary().isEmpty() && QSqlDatabase::isDriverAvailable("QODBC"),
        "SQLite ODBC driver or Qt's ODBC plugin not installed");
    const QString file = m_dir->path() + "/escuela.sqlite";
    const QString failure = EscuelaFixture::create(
        file, {EscuelaFixture::script("schema.sql"), EscuelaFixture::script("sample.sql")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    EscuelaFixture::useOdbc(m_dir->path() + "/odbc", "Escuela", file);
    // Confirms that useOdbc left the driver setting empty, so the import takes the default ODBC
    // path.
    QVERIFY(Settings::value(Settings::kEscuelaDriver).isEmpty());
    // Pupil 2003 keeps his "AA" but takes the sample's surnames, name and place 5 in 6A.
    m_env->addPupil("2003", "6", "A", 9, "X", "Marco", "Toledo", {}, "H", "AA");

    TFrmCarga form;
    pressImport(form);
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text == TFrmCarga::kDoneText, qPrintable(shown.first().text));
    QCOMPARE(centro(), QStringList({"37099901|CEIP LOS ALMENDROS|Villa del Roque|PEÑAVERA|"
                                    "C/ Tamarindo, 12|923000111|37099901@escuela.example"}));
    const QStringList a = alumnos();
    QCOMPARE(a.size(), 22);
    QVERIFY(a.contains("1005|5|Ibáñez|<null>|Jimena|M|3|A|3A0000000000005|<null>|<null>"));
    QVERIFY(a.contains("2003|5|Toledo|Umpiérrez|Marco|H|6|A|6A0000000000003|<null>|AA"));
    QVERIFY(a.contains("2011|1|Báez|Castellano|Álvaro|H|6|B|6B0000000000011|<null>|<null>"));
}

// The sample data source that the run command's set-up writes: with the
// installation, on that installation's own sample, written again when it names
// another one; the user's own ODBC file is never touched.
void TestCarga::runCommandDataSource() {
    TOLVANER_PEER_NEEDED(!EscuelaFixture::odbcDriverLibrary().isEmpty() &&
                             QSqlDatabase::isDriverAvailable("QODBC") &&
                             !QStandardPaths::findExecutable("sqlite3").isEmpty(),
                         "SQLite ODBC driver, Qt's ODBC plugin or sqlite3 not installed");
    // Drivers by name, as the run command finds them.
    qunsetenv("ODBCSYSINI");
    const QString root = m_dir->path();
    // A checkout: the set-up script and the sample's scripts, its school
    // under the given name.
    const auto checkout = [&](const QString& name, const QString& school) {
        const QString top = root + "/" + name;
        QDir().mkpath(top + "/scripts/local-setup.d");
        QDir().mkpath(top + "/tests/fixtures/escuela");
        QFile::copy(TOLVANER_SCRIPTS_DIR "/local-setup.d/escuela.sh",
                    top + "/scripts/local-setup.d/escuela.sh");
        QFile::copy(TOLVANER_FIXTURES_DIR "/escuela/schema.sql",
                    top + "/tests/fixtures/escuela/schema.sql");
        QFile sample(top + "/tests/fixtures/escuela/sample.sql");
        if (sample.open(QIODevice::WriteOnly))
            sample.write(EscuelaFixture::script("sample.sql")
                             .replace("CEIP LOS ALMENDROS", school)
                             .toUtf8());
        return top;
    };
    const QString first = checkout("first", "CEIP LOS ALMENDROS");
    const QString second = checkout("second", "CEIP OTRO CHECKOUT");
    // The user's own file, with a data source "Escuela" of its own.
    const QString userIni = root + "/home/.odbc.ini";
    QDir().mkpath(root + "/home");
    // The user's own "Escuela" source points at a different file; the end of the test checks that
    // these bytes are unchanged.
    const QByteArray userSources =
        "[Escuela]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(root) + "/mine.sqlite\n";
    {
        QFile f(userIni);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(userSources);
    }
    // Runs escuela.sh with the configuration path and a data directory, with HOME and ODBCINI
    // aimed at the user's file. It returns an empty string only when the script succeeds and
    // reports the data source it wrote under that directory; otherwise it returns the reason.
    const auto setUp = [&](const QString& top, const QString& data) {
        QProcess p;
        auto pe = QProcessEnvironment::systemEnvironment();
        pe.insert("HOME", root + "/home");
        pe.insert("ODBCINI", userIni);
        pe.remove("ODBCSYSINI");
        p.setProcessEnvironment(pe);
        p.start("bash", {top + "/scripts/local-setup.d/escuela.sh", m_env->configPath(), data});
        if (QString why = Waits::succeeded(p); !why.isEmpty()) return why;
        // It says what it wrote; the data source is there for the program.
        const QString said = QString::fromUtf8(p.readAllStandardOutput());
        if (!said.contains("ODBC data source \"Escuela\" on " + data + "/escuela/escuela.sqlite" +
                           " written to " + data + "/odbc.ini"))
            return "escuela.sh wrote no data source: " + said +
                   QString::fromUtf8(p.readAllStandardError());
        return QString();
    };
    // The school that "IMPORTAR DATOS" brings through the installation's
    // data source, as the program the run command starts finds it: a process
    // of its own, started with that data source. (unixODBC keeps what it read
    // of its files for a while, under the files' plain names, so a process
    // that changes ODBCINI may be answered from the files it read before.)
    delete DMdatos;
    DMdatos = nullptr;
    // Each import runs in a new process whose ODBCINI is that installation's odbc.ini; its trimmed
    // output is the imported school's name, or the message shown instead.
    const auto imported = [&](const QString& data) {
        QProcess p;
        auto pe = QProcessEnvironment::systemEnvironment();
        pe.insert("ODBCINI", data + "/odbc.ini");
        p.setProcessEnvironment(pe);
        p.start(QCoreApplication::applicationFilePath(),
                {kImportArgument, m_env->databasePath(), m_env->key()});
        if (QString why = Waits::succeeded(p); !why.isEmpty()) return why;
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };

    // First checkout, data in data1: its import must bring its own school.
    QString failure = setUp(first, root + "/data1");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(imported(root + "/data1"), QStringLiteral("CEIP LOS ALMENDROS"));
    // A second checkout with an installation of its own imports its own sample.
    failure = setUp(second, root + "/data2");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(imported(root + "/data2"), QStringLiteral("CEIP OTRO CHECKOUT"));
    // A moved installation: its data source named the old place until the
    // set-up ran again.
    QVERIFY(QDir().rename(root + "/data1", root + "/data3"));
    failure = setUp(first, root + "/data3");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(imported(root + "/data3"), QStringLiteral("CEIP LOS ALMENDROS"));

    QFile f(userIni);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The user's file is byte-for-byte unchanged, and nothing else was written to HOME.
    QCOMPARE(f.readAll(), userSources);
    QCOMPARE(QDir(root + "/home").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{".odbc.ini"});
}

// Started as a child by runCommandDataSource with the database and its key:
// presses "IMPORTAR DATOS" as a program started afresh with the environment's
// data source does, and writes the school imported, or the message shown
// instead of the one that says it is done.
int importInto(int argc, char** argv) {
    // A separate application in the child; no tests run in this process.
    QApplication app(argc, argv);
    ScriptedDialogs::install();
    // argv[2] is the database path and argv[3] its key, in the order runCommandDataSource passes
    // them.
    DMdatos = new TDMdatos(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    {
        TFrmCarga form;
        pressImport(form);
    }
    const auto shown = ScriptedDialogs::takeShown();
    // Exactly one box with the done text yields the second field of the first centro row:
    // "37099901|CEIP LOS ALMENDROS|…" gives "CEIP LOS ALMENDROS". Otherwise the result is the
    // first box's text, or "no message" if none was shown.
    const QString result =
        shown.size() != 1 || shown.first().text != TFrmCarga::kDoneText
            ? (shown.isEmpty() ? QStringLiteral("no message") : shown.first().text)
            : centro().value(0).section('|', 1, 1);
    std::fputs(qPrintable(result + u'\n'), stdout);
    delete DMdatos;
    DMdatos = nullptr;
    // Always returns 0; the parent judges the run by what was written to stdout.
    return 0;
}

int main(int argc, char** argv) {
    // Checked before any QApplication exists, so the child starts only importInto's own
    // application.
    if (argc == 4 && qstrcmp(argv[1], kImportArgument) == 0) return importInto(argc, argv);
    QTest::Internal::callInitMain<TestCarga>();
    QApplication app(argc, argv);
    // A fixed 96 DPI setting for the test run, set before the tests start.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestCarga test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_carga.moc"
