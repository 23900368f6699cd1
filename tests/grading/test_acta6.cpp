/*
 * Checks the 6th-year record built by Acta6 on rows written by SQL: pupils, point rows from
 * PointRows and answer rows. Each run goes through runRecord with preview recording on, which init
 * turns on and cleanup turns off. printedRows rebuilds the list from the named text boxes of each
 * page. textOf reads the counts on the first page. The tests also check what a run leaves in the
 * work table "temporal" and which components stay open. Other tests cover a missing group, a
 * database held by another reader, PDF export, and long values drawn inside their boxes.
 */
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "Reports6.h"
#include "data/Database.h"
#include "data/Datos.h"
#include "grading/Acta6.h"
#include "platform/Error.h"
#include "report/PagePainter.h"
#include "report/Preview.h"
#include "report/ReportData.h"
#include "support/Faults.h"
#include "support/PageText.h"
#include "support/PointRows.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/TextInk.h"

using PageText::textOf;
using Report::Document;
using Report::Page;
using Reports6::request;
using Reports6::setSchool;
using Reports6::temporalRows;

namespace {

// A pupil written as given: Null parts stay Null.
void addPupil(const QString& numero, const QString& curso, const QString& grupo,
              const QVariant& cie, const QVariant& ape1, const QVariant& ape2, const QString& nomb,
              const QString& sexo, const QVariant& medidas = {}) {
    // norden comes from the last two digits of numero, so "600003" gets 3. The tests expect the
    // list to follow surnames, not this number. Null QVariant parts are bound as SQL NULL.
    DMdatos->BDID->exec(
        QStringLiteral("INSERT INTO alumnos (numero, curso, grupo, norden, cie, nomb, ape1, ape2, "
                       "sexo, medidas) VALUES (?,?,?,?,?,?,?,?,?,?)"),
        {numero, curso, grupo, numero.right(2).toInt(), cie, nomb, ape1, ape2, sexo, medidas});
}

// An answer row with the first answer of each competence as given.
void addAnswers(const QString& cie, const QVariant& ct11, const QVariant& ma11,
                const QVariant& lc11, const QVariant& le11) {
    // Every answer row carries numero "000000" and differs from the others only by cie. In
    // groupRecord's counts, a Null or empty first answer of a competence is what puts a pupil
    // among the not presented.
    DMdatos->BDID->exec(QStringLiteral("INSERT INTO Respuestas (numero, cie, ct11, ma11, lc11, "
                                       "le11) VALUES ('000000',?,?,?,?,?)"),
                        {cie, ct11, ma11, lc11, le11});
}

// A marker that tells a Null column apart from an empty string when rows are compared as text.
const QString kNull = QStringLiteral("<null>");

QString textOrNull(const QVariant& v) { return v.isNull() ? kNull : v.toString(); }

// The group 6A of the checks below, with its marks, measures and answers.
void addGroup() {
    // A default QVariant is Null, so passing null stores NULL rather than an empty string.
    const QVariant null;
    const QString a = QStringLiteral("A");
    // Two boys with RE: one without any point or answer row.
    addPupil("600001", "6", "6A", "CIE1", "Ávila", "Ruiz", "Pedro", "H", "RE");
    // This boy has a point row, so in the printed list he has marks while the first boy shows
    // "---" everywhere.
    addPupil("600002", "6", "6A", "CIE2", "Gil", "Luna", "Darío", "H", "RE");
    PointRows::add("600002", 24.5, 0, 0, 17, "CIE2");  // CM 7, CALI 3,7 -> 4
    addAnswers("CIE2", a, a, a, a);
    // A girl with ACS: CALI 5,7 -> 6, CL 4,5, CM 8, CCT 5.
    addPupil("600003", "6", "6A", "CIE3", "Bravo", "Cid", "Ana", "M", "ACS");
    // These point counts give the marks checked in the second expected row.
    PointRows::add("600003", 28, 20, 27, 0, "CIE3");
    addAnswers("CIE3", a, a, a, a);
    // "X" is no measure; full marks.
    addPupil("600004", "6", "6A", "CIE4", "de la Fuente", "Mora", "Lucía", "M", "X");
    // With full points every competence prints 10 and SOBRESALIENTE, and "X" prints as an empty
    // measure.
    PointRows::add("600004", 35, 40, 36, 17, "CIE4");
    addAnswers("CIE4", a, a, a, a);
    // No measure, no second surname, expression not sat.
    addPupil("600005", "6", "6A", "CIE5", "Nieto", null, "Elia", "M", null);
    // The -1 for expression leaves those items Null, and the Null fourth answer counts her as not
    // presented.
    PointRows::add("600005", 17.5, 25, 18, -1, "CIE5");
    addAnswers("CIE5", a, a, a, null);
    // ACS, mathematics not presented (an empty first answer).
    addPupil("600006", "6", "6A", "CIE6", "Ortega", "Sanz", "Irene", "M", "ACS");
    // A QString() answer is an empty string, not Null, and it still marks mathematics as not
    // presented.
    PointRows::add("600006", -1, 27, 36, 17, "CIE6");
    addAnswers("CIE6", a, QString(), a, a);
    // Without a first surname: not listed, but counted, also as not presented.
    addPupil("600007", "6", "6A", "CIE7", null, "Sin", "Tomás", "H", "DLC");
    // This pupil has no point row.
    addAnswers("CIE7", a, a, QString(), a);
    // Without a cie: neither listed nor counted.
    addPupil("600008", "6", "6A", null, "Abad", "Sin", "Rosa", "M", "RE");
    // Another group and another course.
    addPupil("600009", "6", "6B", "CIE9", "Abad", "Otro", "Luis", "H", "RE");
    // Same group name but course 3. Its all-Null answers must add nothing, since TTNP stays 3.
    addPupil("300010", "3", "6A", "CIE10", "Abad", "Tercero", "Eva", "M", "RE");
    addAnswers("CIE10", null, null, null, null);
}

// One run of the record for the request, as the list asks for it; the
// document it showed.
Document runRecord(const ReportRequest& request, ReportValues* values = nullptr) {
    // Used when the caller wants no look at the filled values.
    ReportValues own;
    Acta6::run(request, values ? *values : own, nullptr);
    // Exactly one recorded document is expected. Anything else gives an empty Document, which
    // callers catch by checking its pages.
    const QList<Document> docs = ReportPreview::takeRecorded();
    if (docs.size() != 1) return {};
    return docs.first();
}

// The printed list, row by row: number, name, measure, then literal and mark
// of CL, CM, CCT and the final mark.
QList<QStringList> printedRows(const Document& doc) {
    // The column order of each returned row.
    static const QStringList fields{"Orden", "alumno",       "medidas", "CL_literal",
                                    "CL",    "CM_literal",   "CM",      "CCT_literal",
                                    "CCT",   "CALI_literal", "CALI"};
    QList<QStringList> rows;
    for (const Page& p : doc.pages) {
        QHash<QString, QStringList> columns;
        // The boxes of one column are gathered per page. Row r takes the r-th box of each column,
        // so boxes must come in row order.
        for (const auto* t : p.all<Report::TextBox>())
            if (fields.contains(t->name)) columns[t->name] << t->text;
        // The number of Orden boxes decides how many rows a page gives. A shorter column fills in
        // "<missing>", so a misaligned page fails the comparison instead of crashing.
        for (int r = 0; r < columns.value("Orden").size(); ++r) {
            QStringList row;
            for (const QString& f : fields) row << columns.value(f).value(r, "<missing>");
            rows << row;
        }
    }
    return rows;
}

// The record of a group of one pupil over rows in memory, with `values` in
// place of the usual ones (the row's fields and the named values alike).
Document recordWith(const QHash<QString, QString>& values) {
    // Default values for each field and named value. Keys are lower case because the value
    // callback looks names up lowercased.
    QHash<QString, QString> v{{"alumno", "Ruiz Gil, Ana"}, {"deno", "CEIP Río Claro"},
                              {"loca", "Sotoclaro"},       {"provi", "VALDEMORA"},
                              {"codi", "42001234"},        {"grupo", "A"}};
    // The test's values replace the defaults with the same key.
    v.insert(values);
    // fecha is built after the insert, from the loca that may have been replaced. This is how the
    // long-locality case also tests the date box.
    v.insert("fecha", ReportData::dateSentence(v["loca"], QDate(2016, 9, 15)));
    // A single list row with fixed marks. Only alumno follows the values given.
    Report::ListRows rows({{{"Orden", "1"},
                            {"alumno", v["alumno"]},
                            {"medidas", "ACS"},
                            {"CL", "6,3"},
                            {"CL_literal", "SOBRESALIENTE"},
                            {"CM", "10"},
                            {"CM_literal", "INSUFICIENTE"},
                            {"CCT", "---"},
                            {"CCT_literal", "------"},
                            {"CALI", "6"},
                            {"CALI_literal", "BIEN"}}});
    // Names are lowercased before lookup, so "Deno" or "DENO" match "deno". A name missing from v
    // leaves value as the record set it.
    return Acta6::frxacta6(rows, {}, [&v](const QString& name, QVariant& value) {
        // Names not in v fall through untouched.
        if (v.contains(name.toLower())) value = v.value(name.toLower());
    });
}

}  // namespace

class TestActa6 : public QObject {
    Q_OBJECT
private slots:
    // Discards dialogs left from earlier tests, so each test sees only the ones it caused.
    void init() {
        ScriptedDialogs::takeShown();
        // Recording lets runRecord take the documents a run showed.
        ReportPreview::setRecording(true);
    }
    // Turns recording off again, including when a test replaced it with its own callback.
    void cleanup() { ReportPreview::setRecording(false); }

    void valueHandler_data();
    void valueHandler();
    void groupRecord();
    void temporalAfterRun();
    void groupSizes_data();
    void groupSizes();
    void noGroupChosen();
    void thirdYearMode();
    void pressedTwice();
    void heldUpRecordShowsNothing();
    void longValuesDrawnInTheirBoxes_data();
    void longValuesDrawnInTheirBoxes();
    void exportedPdf();
};

// Names are matched without regard to case, as "GRUPO", "Loca" and "mre" show. A count of zero
// prints empty, but the positive counts print "0".
void TestActa6::valueHandler_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grupo") << "GRUPO"
                           << "6A";
    QTest::newRow("deno") << "deno"
                          << "C.E.I.P. Los Almendros";
    QTest::newRow("loca") << "Loca"
                          << "Sotoclaro";
    QTest::newRow("provi") << "PROVI"
                           << "Valdemora";
    QTest::newRow("codi") << "codi"
                          << "45000123";
    QTest::newRow("fecha") << "fecha"
                           << "En  Sotoclaro,  a 1  de  mayo  de  2016";
    // A signature line: "Fdo:" followed by 43 spaces.
    QTest::newRow("tuto") << "tuto"
                          << "Fdo:" + QString(43, ' ');
    QTest::newRow("boys RE") << "HRE"
                             << "2";
    QTest::newRow("girls RE, none") << "mre"
                                    << "";
    // Only boys have RE here, so the total equals the boys' 2.
    QTest::newRow("total RE") << "TRE"
                              << "2";
    // The total adds one boy and two girls with ACS: 1 + 2 = 3.
    QTest::newRow("total ACS") << "tacs"
                               << "3";
    QTest::newRow("NP girls DLC") << "MNPDLC"
                                  << "1";
    QTest::newRow("NP total DLC") << "TNPDLC"
                                  << "1";
    QTest::newRow("NP total AA, none") << "TNPAA"
                                       << "";
    // tt is the sum of total: 3 + 4 = 7.
    QTest::newRow("TT") << "tt"
                        << "7";
    // 200 + 100 = 300. This checks the sum is not cut to 8 bits.
    QTest::newRow("TTNP") << "TTNP"
                          << "300";
    QTest::newRow("positive, none") << "caliCL"
                                    << "0";
    QTest::newRow("positive") << "CALIFINAL"
                              << "2";
    // A name the handler does not know leaves the preset "kept".
    QTest::newRow("other name kept") << "centro"
                                     << "kept";
    // "HNP" is a prefix of names like "HNPRE" but names no count itself, so it must not match.
    QTest::newRow("near name kept") << "HNP"
                                    << "kept";
}

// Calls the value handler straight, with school values and counts set by hand and no database.
void TestActa6::valueHandler() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    ReportValues v;
    v.centro = "C.E.I.P. Los Almendros";
    v.localidad = "Sotoclaro";
    v.provincia = "Valdemora";
    v.codigo = "45000123";
    v.fecha = "En  Sotoclaro,  a 1  de  mayo  de  2016";
    Acta6::Counts c;
    c.enrolled[Acta6::H][Acta6::RE] = 2;
    c.enrolled[Acta6::H][Acta6::ACS] = 1;
    c.enrolled[Acta6::M][Acta6::ACS] = 2;
    c.notPresented[Acta6::M][Acta6::DLC] = 1;
    // The pair reads as boys then girls, since TH and TM are 3 and 4 and tt is their sum.
    c.total = {3, 4};
    // Totals are not cut to 8 bits.
    c.totalNotPresented = {200, 100};
    c.caliFinal = 2;
    // The preset shows whether the handler wrote a value at all.
    QVariant value = QStringLiteral("kept");
    Acta6::frxacta6GetValue(v, c, "6A", name, value);
    QCOMPARE(value.toString(), expected);
}

// The whole record of group 6A from the rows addGroup writes. No dialog may appear, and every page
// must be landscape.
void TestActa6::groupRecord() {
    TestEnv env;
    setSchool();
    addGroup();
    ReportValues values;
    const Document doc = runRecord(request({}, "6A"), &values);
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    QVERIFY(!doc.pages.empty());
    for (const Page& p : doc.pages) QCOMPARE(p.orientation, QPageLayout::Landscape);

    const QList<QStringList> rows = printedRows(doc);
    // Six listed pupils are padded with blank rows up to 30.
    QCOMPARE(rows.size(), 30);
    // Rows follow surnames, with "de la Fuente" between Bravo and Gil. A Null second surname
    // leaves "Nieto , Elia". "X" and Null measures print empty. The pupils without a first surname
    // or a cie are not listed.
    const QList<QStringList> expected{
        {"1", "Ávila Ruiz, Pedro", "RE", "------", "---", "------", "---", "------", "---",
         "------", "---"},
        {"2", "Bravo Cid, Ana", "ACS", "INSUFICIENTE", "4,5", "NOTABLE", "8", "SUFICIENTE", "5",
         "BIEN", "6"},
        {"3", "de la Fuente Mora, Lucía", "", "SOBRESALIENTE", "10", "SOBRESALIENTE", "10",
         "SOBRESALIENTE", "10", "SOBRESALIENTE", "10"},
        {"4", "Gil Luna, Darío", "RE", "INSUFICIENTE", "4", "NOTABLE", "7", "INSUFICIENTE", "0",
         "INSUFICIENTE", "4"},
        {"5", "Nieto , Elia", "", "------", "---", "SUFICIENTE", "5", "BIEN", "6,2", "------",
         "---"},
        {"6", "Ortega Sanz, Irene", "ACS", "SOBRESALIENTE", "10", "------", "---", "BIEN", "6,8",
         "------", "---"},
    };
    for (int i = 0; i < expected.size(); ++i) QCOMPARE(rows[i], expected[i]);
    // Blank rows carry only their number.
    for (int i = 6; i < 30; ++i)
        QCOMPARE(rows[i],
                 (QStringList{QString::number(i + 1), "", "", "", "", "", "", "", "", "", ""}));

    // The counts, on the first page.
    const Page first = doc.page(0);
    // The pupil without a first surname counts in TH and HNPDLC but not in HDLC. The ACS girl with
    // no mathematics counts in both MACS and MNPACS. Zero counts print empty.
    const QList<std::pair<QString, QString>> counts{
        {"TH", "3"},     {"TM", "4"},     {"TT", "7"},      {"THNP", "1"},     {"TMNP", "2"},
        {"TTNP", "3"},   {"HRE", "2"},    {"MRE", ""},      {"TRE", "2"},      {"HNPRE", ""},
        {"MNPRE", ""},   {"TNPRE", ""},   {"HACS", ""},     {"MACS", "2"},     {"TACS", "2"},
        {"HNPACS", ""},  {"MNPACS", "1"}, {"TNPACS", "1"},  {"HDLC", ""},      {"MDLC", ""},
        {"TDLC", ""},    {"HNPDLC", "1"}, {"MNPDLC", ""},   {"TNPDLC", "1"},   {"HPA", ""},
        {"TPA", ""},     {"TNPPA", ""},   {"HAA", ""},      {"TAA", ""},       {"TNPAA", ""},
        {"caliCL", "1"}, {"caliCM", "2"}, {"caliCCT", "2"}, {"caliFinal", "2"}};
    for (const auto& [name, value] : counts)
        QVERIFY2(textOf(first, name) == value,
                 qPrintable(name + ": " + textOf(first, name) + " expected " + value));

    // The group shows in its label and as a single outline entry on page 1.
    QCOMPARE(textOf(first, "Grupo"), QStringLiteral("Grupo: 6A"));
    QCOMPARE(PageText::outlineOf(doc), QStringList{"Grupo 6A@1"});
    QCOMPARE(textOf(first, "deno"), QStringLiteral("C.E.I.P. Los Almendros"));
    QCOMPARE(textOf(first, "codi"), QStringLiteral("45000123"));
    QCOMPARE(textOf(first, "loca"), QStringLiteral("Sotoclaro"));
    QCOMPARE(textOf(first, "provi"), QStringLiteral("Valdemora"));
    const auto* shield = first.find<Report::Picture>("Picture1");
    QVERIFY(shield);
    QVERIFY(!shield->image().isNull());
    // The shield must carry an image and keep its size in report units.
    QCOMPARE(shield->rect.size(), QSizeF(170, 76));
    // The title is on the first page only; the column heads on every page.
    QVERIFY(doc.pages.size() >= 2);
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        QCOMPARE(doc.page(i).find<Report::TextBox>("Titulo") != nullptr, i == 0);
        QVERIFY(doc.page(i).find<Report::TextBox>("Cabecera"));
    }
    // The summary after the last row: date and four signature lines.
    const Page last = doc.page(doc.pages.size() - 1);
    QCOMPARE(textOf(last, "fecha"), QStringLiteral("En  Sotoclaro,  a 1  de  mayo  de  2016"));
    // The four "tuto" boxes on the last page are the four signature lines.
    int signatures = 0;
    for (const auto* t : last.all<Report::TextBox>())
        if (t->name == "tuto") {
            QCOMPARE(t->text, "Fdo:" + QString(43, ' '));
            ++signatures;
        }
    QCOMPARE(signatures, 4);
    // The run also fills the caller's values, here with the school code from the centro row.
    QCOMPARE(values.codigo, QStringLiteral("45000123"));
}

// What the run leaves in "temporal" and which components stay open.
void TestActa6::temporalAfterRun() {
    // The preview callback counts the work table while the document is shown. The rows are already
    // committed then, and they stay after the run.
    TestEnv env;
    setSchool();
    addGroup();
    int rowsWhileShown = -1;
    ReportPreview::setRecording(true, [&](const Document&) { rowsWhileShown = temporalRows(); });
    QVERIFY(!runRecord(request({}, "6A")).pages.empty());
    QCOMPARE(rowsWhileShown, 30);
    QCOMPARE(temporalRows(), 30);
    // Both work-table components stay open after a run, while the shield table is closed again.
    QVERIFY(DMdatos->TTemporal->active());
    QVERIFY(DMdatos->Qtemporal->active());
    QVERIFY(!DMdatos->Tescudo->active());

    // Reads the rows straight from the work table, ordered by Orden, to see what each column
    // holds.
    const auto rows = DMdatos->BDID->select(QStringLiteral(
        "SELECT Orden, alumno, numero, cie, medidas, CL, CL_literal, CLC, CLE, sexo, observa "
        "FROM temporal ORDER BY Orden"));
    QCOMPARE(rows.size(), 30);
    auto row = [&](int i) {
        QStringList out;
        for (const QVariant& v : rows[i]) out << textOrNull(v);
        return out;
    };
    // Index 1 is the second listed pupil. The columns CLC, CLE, sexo and observa stay Null.
    QCOMPARE(row(1), (QStringList{"2", "Bravo Cid, Ana", "600003", "CIE3", "ACS", "4,5",
                                  "INSUFICIENTE", kNull, kNull, kNull, kNull}));
    // "X" is not copied; a Null measure stays Null.
    QCOMPARE(row(2).at(4), kNull);
    QCOMPARE(row(4).at(4), kNull);
    // A blank row carries only its order number. Every other column is Null, not empty.
    QCOMPARE(row(6), (QStringList{"7", kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull,
                                  kNull, kNull}));
}

// Below, at and one past the 30 blank rows, and a count that would wrap in 8 bits.
void TestActa6::groupSizes_data() {
    QTest::addColumn<int>("pupils");
    QTest::newRow("22 pupils") << 22;
    QTest::newRow("30 pupils") << 30;
    QTest::newRow("31 pupils") << 31;
    QTest::newRow("256 pupils, counts not cut to 8 bits") << 256;
}

// Inserts a group of the given size, all with PA, and checks the list, the counts and that every
// text fits inside the page's 10 mm margins.
void TestActa6::groupSizes() {
    QFETCH(int, pupils);
    TestEnv env;
    setSchool();
    // Order numbers against the alphabet: the list follows the names.
    {
        // All inserts go in one transaction, committed before the run reads them.
        Transaction tx(*DMdatos->BDID);
        // numero is "6" plus five digits, for example "600003". Surnames count down from
        // Apellido999, so the last one inserted sorts first.
        for (int i = 0; i < pupils; ++i)
            addPupil(QStringLiteral("6%1").arg(i, 5, 10, QLatin1Char('0')), "6", "6C",
                     QStringLiteral("CIE%1").arg(i), QStringLiteral("Apellido%1").arg(999 - i),
                     "Uno", "Nombre", i % 2 ? "M" : "H", "PA");
        tx.commit();
    }
    const Document doc = runRecord(request({}, "6C"));
    const QList<QStringList> rows = printedRows(doc);
    QCOMPARE(rows.size(), std::max(pupils, 30));
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].at(0), QString::number(i + 1));
        // Row i holds Apellido(999 - pupils + 1 + i). With 22 pupils, row 0 is Apellido978. Every
        // number has three digits, so text order and number order agree.
        QCOMPARE(rows[i].at(1),
                 i < pupils ? QStringLiteral("Apellido%1 Uno, Nombre").arg(999 - pupils + 1 + i)
                            : QString());
    }
    const Page first = doc.page(0);
    QCOMPARE(textOf(first, "TT"), QString::number(pupils));
    QCOMPARE(textOf(first, "TPA"), QString::number(pupils));
    // Even i gives boys: for 31 pupils that is i = 0, 2, …, 30, which is 16 = (31 + 1) / 2.
    QCOMPARE(textOf(first, "HPA"), QString::number((pupils + 1) / 2));
    // Without answer rows nobody is not presented, so TTNP prints empty. Without points, caliFinal
    // prints "0".
    QCOMPARE(textOf(first, "TTNP"), QString());
    QCOMPARE(textOf(first, "caliFinal"), QStringLiteral("0"));
    // The work table holds one row per printed row, blanks included.
    QCOMPARE(temporalRows(), std::max(pupils, 30));
    // Nothing printed beyond the paper's printable area.
    for (const Page& p : doc.pages)
        for (const auto* t : p.all<Report::TextBox>())
            QVERIFY2(t->rect.bottom() <= p.size().height() - ReportUnits::mm(10) + 0.01 &&
                         t->rect.right() <= p.size().width() - ReportUnits::mm(10) + 0.01,
                     qPrintable(t->text));
}

// Without a group the run shows one dialog and stops. Nothing is recorded, and the earlier row in
// "temporal" is left alone.
void TestActa6::noGroupChosen() {
    TestEnv env;
    setSchool();
    addGroup();
    // A row from before the run shows whether the run emptied the table.
    DMdatos->BDID->exec(
        QStringLiteral("INSERT INTO temporal (Orden, alumno) VALUES (1, 'previo')"));
    ReportValues values;
    Acta6::run(request({}), values, nullptr);
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("Falta el grupo"));
    QVERIFY(ReportPreview::takeRecorded().isEmpty());
    QCOMPARE(temporalRows(), 1);
    // The shield table is not opened, and the caller's values stay unfilled.
    QVERIFY(!DMdatos->Tescudo->active());
    QVERIFY(values.codigo.isEmpty());
}

// The 3rd-year list prints the 6th-year group of the chosen name.
void TestActa6::thirdYearMode() {
    // A course-3 request for group A lists only the 6th-year pupil of group A. The 3rd-year pupils
    // of A and B are ignored.
    TestEnv env;
    setSchool();
    addPupil("300001", "3", "A", "CIE31", "Tercero", "Uno", "Ana", "M", "RE");
    addPupil("300002", "3", "B", "CIE32", "Tercero", "Dos", "Luis", "H", "RE");
    addPupil("600001", "6", "A", "CIE61", "Sexto", "Uno", "Marta", "M", "AA");
    PointRows::add("600001", 35, 40, 36, 17, "CIE61");
    Document doc = runRecord(request({}, "A", "3"));
    QList<QStringList> rows = printedRows(doc);
    QCOMPARE(rows.size(), 30);
    QCOMPARE(rows[0].at(1), QStringLiteral("Sexto Uno, Marta"));
    QCOMPARE(rows[1].at(1), QString());
    // The one girl with AA counts in MAA, and her full marks make caliFinal 1.
    QCOMPARE(textOf(doc.page(0), "MAA"), QStringLiteral("1"));
    QCOMPARE(textOf(doc.page(0), "caliFinal"), QStringLiteral("1"));

    // No 6th-year group B: 30 blank rows, empty counts, positive counts "0".
    doc = runRecord(request({}, "B", "3"));
    rows = printedRows(doc);
    QCOMPARE(rows.size(), 30);
    for (int i = 0; i < 30; ++i) {
        QCOMPARE(rows[i].at(0), QString::number(i + 1));
        QCOMPARE(rows[i].at(1), QString());
    }
    for (const char* name : {"TH", "TM", "TT", "HRE", "TRE", "TTNP"})
        QCOMPARE(textOf(doc.page(0), name), QString());
    for (const char* name : {"caliCL", "caliCM", "caliCCT", "caliFinal"})
        QCOMPARE(textOf(doc.page(0), name), QStringLiteral("0"));
    QCOMPARE(textOf(doc.page(0), "Grupo"), QStringLiteral("Grupo: B"));
}

// The second run does not see the first run's rows.
void TestActa6::pressedTwice() {
    // Two runs in a row give the same pages with the same texts. The work table ends with 30 rows,
    // not 60.
    TestEnv env;
    setSchool();
    addGroup();
    const Document one = runRecord(request({}, "6A"));
    const Document two = runRecord(request({}, "6A"));
    QCOMPARE(one.pages.size(), two.pages.size());
    for (size_t i = 0; i < one.pages.size(); ++i)
        QCOMPARE(one.page(i).texts(), two.page(i).texts());
    QCOMPARE(temporalRows(), 30);
}

// Another program reads the file through the commit of the work table: the
// run says that nothing was written, shows nothing, and its rows in memory
// go with the rollback; once that program lets go, the record shows.
void TestActa6::heldUpRecordShowsNothing() {
    TestEnv env;
    setSchool();
    addGroup();
    // A 20 ms busy timeout makes the commit give up quickly while the reader holds the file.
    DMdatos->BDID->setBusyTimeout(20);
    // ReadingProgram opens the same database file with the test's key and holds it.
    auto reader = std::make_unique<ReadingProgram>(env.databasePath(), env.key());
    QVERIFY2(reader->ok(), qPrintable(reader->why()));
    ReportValues values;
    QString message;
    // The failed commit surfaces as an Error. Its message begins with the text checked below.
    try {
        Acta6::run(request({}, "6A"), values, nullptr);
    } catch (const Error& e) {
        message = e.message();
    }
    QVERIFY2(message.startsWith("No se han guardado los cambios: la base de datos"),
             qPrintable(message));
    QVERIFY(ReportPreview::takeRecorded().isEmpty());
    // After the failure the work table is closed, no transaction is left open and "temporal" is
    // empty. The inserted rows went with the rollback.
    QVERIFY(!DMdatos->TTemporal->active());
    QVERIFY(!DMdatos->BDID->inTransaction());
    QCOMPARE(temporalRows(), 0);

    // Once the reader is gone, the same request runs normally.
    reader.reset();
    QVERIFY(!runRecord(request({}, "6A")).pages.empty());
    QCOMPARE(temporalRows(), 30);
}

// A realistic record written to PDF (into the folder TOLVANER_SHOTS names,
// to be looked at, else the test's own): every text of each page reaches the
// same page of the file.
void TestActa6::exportedPdf() {
    // Adds 18 pupils to the six listed in 6A. The 24 listed rows still fill one 30-row list.
    TestEnv env;
    setSchool();
    addGroup();
    const QStringList names{"Santos",  "Moreno", "Castro",  "Iglesias", "Vega",    "Romero",
                            "Núñez",   "Prieto", "Herrera", "Molina",   "Blanco",  "Méndez",
                            "Delgado", "Ortiz",  "Rubio",   "Marín",    "Serrano", "Peña"};
    for (int i = 0; i < names.size(); ++i) {
        // numero runs from "610000" to "610017".
        const QString numero = QStringLiteral("6100%1").arg(i, 2, 10, QLatin1Char('0'));
        addPupil(numero, "6", "6A", "CIEX" + numero, names[i], names[(i + 5) % names.size()],
                 i % 3 ? "María José" : "Juan Antonio", i % 2 ? "M" : "H",
                 i % 7 == 0 ? QVariant("PA") : QVariant("X"));
        // Point counts grow with i, so the marks spread over several literals.
        PointRows::add(numero, 10 + i, 14 + i, 12 + i * 0.5, 5 + (i % 12), "CIEX" + numero);
    }
    ReportRequest june = request({}, "6A");
    // The request gets another date, so the date sentence differs from the other tests.
    june.fecha = QDate(2016, 6, 15);
    const Document doc = runRecord(june);
    QCOMPARE(printedRows(doc).size(), 30);
    // The folder comes from the environment variable when set, else from the test's own root.
    const QString path = qEnvironmentVariable("TOLVANER_SHOTS", env.root()) + "/acta6.pdf";
    Report::exportPdf(doc, path);
    // An empty result means every text of each page was found on the same page of the PDF.
    const QString missing = PageText::missingFromPdf(doc, path);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

// Names and school data as long as the fields allow stay in their cells,
// drawn smaller; a name of 50 characters keeps every word.
void TestActa6::longValuesDrawnInTheirBoxes_data() {
    using namespace TextInk::Long;
    // The columns are the field to set, its value, the box to check, and whether every word must
    // show.
    TextInk::addColumns();
    QTest::newRow("name of 50") << "alumno" << kName50 << "alumno" << true;
    QTest::newRow("longest name") << "alumno" << kListName << "alumno" << false;
    QTest::newRow("school name the form takes") << "deno" << kDeno50 << "deno" << true;
    QTest::newRow("school name an import brings") << "deno" << kDeno << "deno" << false;
    QTest::newRow("locality") << "loca" << kLoca << "loca" << false;
    QTest::newRow("province") << "provi" << kProvi << "provi" << false;
    // The locality is set but the date box is checked, since recordWith builds the date sentence
    // from loca.
    QTest::newRow("date with the longest locality") << "loca" << kLoca << "fecha" << true;
    // The grupo value is checked in the "Grupo" label box.
    QTest::newRow("group") << "grupo" << kGrupo << "Grupo" << true;
}

// Builds the record with one value replaced. printedByTheRule describes any way the box breaks the
// rule, and an empty result passes.
void TestActa6::longValuesDrawnInTheirBoxes() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, box);
    QFETCH(bool, mustBeWhole);
    const QString wrong =
        TextInk::printedByTheRule(recordWith({{field, value}}), box, value, mustBeWhole);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// The test class is declared in this file, so its moc output is included here.
QTEST_MAIN(TestActa6)
#include "test_acta6.moc"
