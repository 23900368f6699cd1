#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include "Reports6.h"
#include "data/Datos.h"
#include "grading/Informe6.h"
#include "grading/Marks.h"
#include "platform/Numbers.h"
#include "report/PagePainter.h"
#include "report/PreparedReport.h"
#include "report/Preview.h"
#include "report/ReportData.h"
#include "support/PageText.h"
#include "support/PointRows.h"
#include "support/ReportFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/TextInk.h"

using PageText::textOf;
using Report::Document;
using Report::Page;
using Reports6::openCourse;
using Reports6::request;
using Reports6::setSchool;
using Reports6::temporalRows;

namespace {

void addObservation(const QString& numero, const QVariant& text) {
    DMdatos->BDID->exec(QStringLiteral("INSERT INTO Observa6 (numero, observa) VALUES (?,?)"),
                        {numero, text});
}

// One run of the report for the request, as the list asks for it; the
// documents it showed.
QList<Document> run(const ReportRequest& request, ReportValues* values = nullptr) {
    ReportValues own;
    Informe6::run(request, values ? *values : own, nullptr);
    return ReportPreview::takeRecorded();
}

double barOf(const Page& p, const QString& name) {
    const auto* r = p.find<Report::Rect>(name);
    return r ? r->rect.width() : -1;
}

// Pupils of the 6th year: a boy, a girl and a pupil with no sex recorded,
// in that order of the list, and one of another group without points.
void addPupils(TestEnv& env) {
    env.addPupil("600003", "6", "6A", 3, "CIE600003", "Elia", "Nieto", "", "");
    env.addPupil("600001", "6", "6A", 1, "CIE600001", "Ana", "Bravo", "Cid", "H");
    env.addPupil("600002", "6", "6A", 2, "CIE600002", "Berta", "Cano", "Diez", "M");
    env.addPupil("600004", "6", "6B", 4, "CIE600004", "Dario", "Gil", "Luna", "H");
    // Ana: CM 5, CCT 6,25 -> 6,2, CL 4,965 -> 5, final 5,36 -> 5.
    PointRows::add("600001", 17.5, 25, 18.5, 8);
    // Berta: full marks.
    PointRows::add("600002", 35, 40, 36, 17);
    // Elia: final 4,5 exactly -> 4; expression not sat.
    PointRows::add("600003", 3.5, 20, 16.5, -1);
    addObservation("600001", QStringLiteral("Lee con soltura."));
    addObservation("600002", QString());
    addObservation("600003", QStringLiteral("Debe repasar\nlas fracciones."));
    addObservation("600004", QStringLiteral("Sin puntos: no se imprime."));
}

// One pupil's report over a row in memory, with `values` in place of the
// usual ones (the row's fields and the named values alike).
Document reportWith(const QHash<QString, QString>& values) {
    QHash<QString, QString> v{{"alumno", "Ana Ruiz Gil"},
                              {"cie", "6A00000000000001"},
                              {"centro", "CEIP Río Claro"},
                              {"localidad", "Sotoclaro"}};
    v.insert(values);
    v.insert("fecha", ReportData::dateSentence(v["localidad"], QDate(2016, 9, 15)));
    Report::ListRows rows({{{"alumno", v["alumno"]},
                            {"cie", v["cie"]},
                            {"sexo", "M"},
                            {"CL", "6,3"},
                            {"CLC", "10"},
                            {"CLE", "---"},
                            {"CM", "5,5"},
                            {"CCT", "7"},
                            {"CALI", "6"},
                            {"observa", "Lee con soltura."}}});
    return Informe6::Frxinfor6(rows, {}, [&v](const QString& name, QVariant& value) {
        if (v.contains(name.toLower())) value = v.value(name.toLower());
    });
}

}  // namespace

class TestInforme6 : public QObject {
    Q_OBJECT
private slots:
    void init() {
        ScriptedDialogs::takeShown();
        ReportPreview::setRecording(true);
    }
    void cleanup() { ReportPreview::setRecording(false); }

    void valueHandler();
    void threePupilsThreePages();
    void gridStaysWhileTheRunMovesTheList();
    void pupilWithoutPoints();
    void nothingTicked();
    void thirdYearMode();
    void secondRunStartsEmpty();
    void longValuesDrawnInTheirBoxes_data();
    void longValuesDrawnInTheirBoxes();
    void exportedPdf();
    void observationLongerThanItsBox();
};

void TestInforme6::valueHandler() {
    ReportValues v;
    v.centro = QStringLiteral("C.E.I.P. Los Almendros");
    v.localidad = QStringLiteral("Sotoclaro");
    v.fecha = QStringLiteral("En  Sotoclaro,  a 1  de  mayo  de  2016");
    const QList<std::pair<QString, QString>> cases{
        {"CENTRO", v.centro}, {"Centro", v.centro},  {"localidad", v.localidad},
        {"FECHA", v.fecha},   {"provincia", "kept"}, {"mysexoTT", "kept"}};
    for (const auto& [name, expected] : cases) {
        QVariant value = QStringLiteral("kept");
        Informe6::Frxinfor6GetValue(v, name, value);
        QCOMPARE(value.toString(), expected);
    }
}

// The grid and the observations that follow it stay where they are while the
// two passes move the list through the ticked pupils; they are told of the
// list's place between the passes and at the end only.
void TestInforme6::gridStaysWhileTheRunMovesTheList() {
    TestEnv env;
    setSchool();
    addPupils(env);
    Query* q6 = openCourse();
    DMdatos->Observaciones6->open();
    QList<int> seen;
    connect(q6, &Dataset::currentChanged, this, [&] { seen << q6->currentRow(); });
    QCOMPARE(run(request({0, 1, 2})).size(), 1);
    // Between the passes the list was shown at the last pupil counted, then
    // at its first row; at the end at the last pupil.
    QCOMPARE(seen, QList<int>({2, 0, 2}));
    QCOMPARE(DMdatos->Observaciones6->text("observa"), QString("Debe repasar\nlas fracciones."));
}

void TestInforme6::threePupilsThreePages() {
    TestEnv env;
    setSchool();
    addPupils(env);
    int rowsWhileShown = -1;
    int heldWhileShown = -1;
    ReportPreview::setRecording(true, [&](const Document&) {
        rowsWhileShown = temporalRows();
        heldWhileShown = DMdatos->TTemporal->recordCount();
    });
    openCourse();
    ReportValues values;
    const QList<Document> docs = run(request({0, 1, 2}), &values);

    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    QCOMPARE(docs.size(), 1);
    QCOMPARE(rowsWhileShown, 3);
    // The rows are in the file for the report; the work table kept none of
    // them in memory.
    QCOMPARE(heldWhileShown, 0);
    QCOMPARE(temporalRows(), 0);
    QVERIFY(!DMdatos->TTemporal->active());
    QVERIFY(!DMdatos->TTemporal->writeOnly());
    QVERIFY(!DMdatos->Tescudo->active());

    const Document& doc = docs.first();
    QCOMPARE(doc.pages.size(), size_t(3));
    // One outline entry per pupil, at his page.
    QCOMPARE(PageText::outlineOf(doc),
             (QStringList{"Ana Bravo Cid@1", "Berta Cano Diez@2", "Elia Nieto @3"}));

    struct Expected {
        QString alumno, cie, sexCell, title, nivel, tutor;
        QStringList marks;  // CL, CLC, CLE, CM, CCT, CALI
        QString observa;
    };
    const QList<Expected> expected{
        {"Ana Bravo Cid",
         "CIE600001",
         "Alumno",
         "INFORME  DEL ALUMNO",
         "el alumno",
         "El/La  tutor/a del alumno",
         {"5", "5,1", "4,7", "5", "6,2", "5"},
         "Lee con soltura."},
        {"Berta Cano Diez",
         "CIE600002",
         "Alumna",
         "INFORME  DE LA ALUMNA",
         "la alumna",
         "El/La  tutor/a de la alumna",
         {"10", "10", "10", "10", "10", "10"},
         ""},
        // The pupil after a girl, with no sex recorded: the neutral words.
        {"Elia Nieto ",
         "CIE600003",
         "Alumno/a",
         "INFORME  DEL ALUMNO/A",
         "el/la alumno/a",
         "El/La  tutor/a del alumno/a",
         {"---", "4,6", "---", "1", "5", "---"},
         "Debe repasar\nlas fracciones."},
    };
    const QStringList fields{"CL", "CLC", "CLE", "CM", "CCT", "CALI"};
    const QStringList bars{"s1", "S2", "s3", "s4", "s5", "S6"};
    for (int i = 0; i < 3; ++i) {
        const Page p = doc.page(size_t(i));
        const Expected& e = expected[i];
        QCOMPARE(textOf(p, "alumno"), e.alumno);
        QCOMPARE(textOf(p, "cie"), e.cie);
        QCOMPARE(textOf(p, "Memo6"), e.sexCell);
        QCOMPARE(textOf(p, "Titulo"), e.title);
        QCOMPARE(textOf(p, "Nivel1"),
                 "Nivel alcanzado por " + e.nivel + " en las competencias evaluadas.");
        QCOMPARE(textOf(p, "Nivel2"),
                 "Nivel alcanzado por " + e.nivel + " en la evaluación final individualizada");
        QCOMPARE(textOf(p, "tutor"), e.tutor);
        QCOMPARE(textOf(p, "fecha"), QStringLiteral("En  Sotoclaro,  a 1  de  mayo  de  2016"));
        QCOMPARE(textOf(p, "Centro"), QStringLiteral("C.E.I.P. Los Almendros"));
        QCOMPARE(textOf(p, "Localidad"), QStringLiteral("Sotoclaro"));
        QCOMPARE(textOf(p, "observa"), "OBSERVACIONES:\n" + e.observa);
        for (int m = 0; m < 6; ++m) {
            QCOMPARE(textOf(p, fields[m]), e.marks[m]);
            const double expectedBar =
                e.marks[m] == "---" ? 0 : Numbers::parse(e.marks[m]) * 37.792854;
            QVERIFY2(
                qAbs(barOf(p, bars[m]) - expectedBar) < 1e-9,
                qPrintable(
                    QStringLiteral("page %1 %2: %3").arg(i).arg(bars[m]).arg(barOf(p, bars[m]))));
        }
        // The shield heads every page.
        const auto* shield = p.find<Report::Picture>("Picture1");
        QVERIFY(shield);
        QVERIFY(!shield->image().isNull());
        QCOMPARE(shield->rect.size(), QSizeF(170, 76));
    }
    // A full bar reaches the scale's right end.
    const Page second = doc.page(1);
    const auto* full = second.find<Report::Rect>("S6");
    QVERIFY(qAbs(full->rect.right() -
                 (second.find<Report::Rect>("s1")->rect.left() + 10 * 37.792854)) < 1e-9);
    // The report values stay with the asker until the next report.
    QCOMPARE(values.provincia, QStringLiteral("Valdemora"));
}

void TestInforme6::pupilWithoutPoints() {
    TestEnv env;
    setSchool();
    addPupils(env);
    // Within a group filter the ticks are the filtered list's rows.
    openCourse(QStringLiteral("6"), QStringLiteral("6B"));
    const QList<Document> docs = run(request({0}, QStringLiteral("6B")));
    QCOMPARE(docs.size(), 1);
    QCOMPARE(docs.first().pages.size(), size_t(1));
    const Page p = docs.first().page(0);
    QCOMPARE(textOf(p, "alumno"), QStringLiteral("Dario Gil Luna"));
    for (const char* field : {"CL", "CLC", "CLE", "CM", "CCT", "CALI"})
        QCOMPARE(textOf(p, field), QStringLiteral("---"));
    for (const char* bar : {"s1", "S2", "s3", "s4", "s5", "S6"}) {
        const auto* r = p.find<Report::Rect>(bar);
        QVERIFY(r);
        QCOMPARE(r->rect.width(), 0.0);
        QCOMPARE(r->frame.color, QColor(Qt::white));
    }
    // His stored observation is not printed.
    QCOMPARE(textOf(p, "observa"), QStringLiteral("OBSERVACIONES:\n"));
    QVERIFY(!p.texts().join('\n').contains("Sin puntos"));
    QCOMPARE(temporalRows(), 0);
}

void TestInforme6::nothingTicked() {
    TestEnv env;
    setSchool();
    addPupils(env);
    openCourse();
    ReportValues values;
    QList<bool> told;
    Informe6::run(request({}), values, nullptr, [&](bool busy) { told << busy; });
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("No hay alumnos seleccionados"));
    QVERIFY(ReportPreview::takeRecorded().isEmpty());
    QCOMPARE(temporalRows(), 0);
    QVERIFY(DMdatos->TTemporal->active());
    QVERIFY(!DMdatos->TTemporal->writeOnly());
    QVERIFY(DMdatos->Tescudo->active());
    // The asker was busy and is free again before the message shows.
    QCOMPARE(told, (QList<bool>{true, false}));
    // The values were set all the same.
    QCOMPARE(values.localidad, QStringLiteral("Sotoclaro"));
}

void TestInforme6::thirdYearMode() {
    TestEnv env;
    setSchool();
    env.addPupil("300001", "3", "3A", 1);
    env.addPupil("300002", "3", "3A", 2);
    env.addPupil("300003", "3", "3A", 3);
    openCourse(QStringLiteral("3"));
    QVERIFY(run(request({0, 2}, {}, QStringLiteral("3"))).isEmpty());
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 2);
    for (const auto& s : shown) QCOMPARE(s.text, QStringLiteral("En preparación"));
    QCOMPARE(temporalRows(), 0);
}

void TestInforme6::secondRunStartsEmpty() {
    TestEnv env;
    setSchool();
    addPupils(env);
    openCourse();
    QList<Document> docs = run(request({0, 1}));
    docs += run(request({2}));
    QCOMPARE(docs.size(), 2);
    QCOMPARE(docs[0].pages.size(), size_t(2));
    QCOMPARE(docs[1].pages.size(), size_t(1));
    QCOMPARE(textOf(docs[1].page(0), "alumno"), QStringLiteral("Elia Nieto "));
}

// A realistic report written to PDF (into the folder TOLVANER_SHOTS names,
// to be looked at, else the test's own): every text of each page reaches the
// same page of the file.
void TestInforme6::exportedPdf() {
    TestEnv env;
    setSchool();
    addPupils(env);
    openCourse();
    const QList<Document> docs = run(request({0, 1, 2, 3}));
    QCOMPARE(docs.size(), 1);
    QCOMPARE(docs.first().pages.size(), size_t(4));
    const QString path = qEnvironmentVariable("TOLVANER_SHOTS", env.root()) + "/informe6.pdf";
    Report::exportPdf(docs.first(), path);
    const QString missing = PageText::missingFromPdf(docs.first(), path);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // A pupil a page, in the list's order.
    const QStringList surnames{"Bravo", "Cano", "Nieto", "Gil"};
    for (int page = 1; page <= 4; ++page) {
        const QStringList words = ReportFiles::pdfWords(path, page);
        QVERIFY2(words.contains(surnames[page - 1]) && words.contains("INFORME"),
                 qPrintable(words.join(' ')));
    }
    // Each pupil's page fits: nothing drawn below the paper's printable edge.
    for (const Page& p : docs.first().pages)
        for (const auto* t : p.all<Report::TextBox>())
            QVERIFY2(t->rect.bottom() <= p.size().height() - ReportUnits::mm(10) + 0.01,
                     qPrintable(t->text));
}

// An observation of 70,000 characters (the field takes any length) is printed
// as far as its box holds it: every other item of the pupil's page is there,
// the PDF prints what it would print of the whole observation, and the saved
// report opens as it was.
void TestInforme6::observationLongerThanItsBox() {
    TestEnv env;
    setSchool();
    addPupils(env);
    QStringList words;
    for (int i = 0; words.join(' ').size() < 70'000; ++i)
        words << QStringLiteral("palabra%1").arg(i);
    const QString observation = words.join(' ');
    DMdatos->BDID->exec(QStringLiteral("UPDATE Observa6 SET observa=? WHERE numero='600001'"),
                        {observation});
    openCourse();
    const QList<Document> docs = run(request({0, 1}));
    QCOMPARE(docs.size(), 1);
    const Document& doc = docs.first();
    QCOMPARE(doc.pages.size(), size_t(2));
    const Page ana = doc.page(0), berta = doc.page(1);
    QCOMPARE(ana.items.size(), berta.items.size());
    for (size_t i = 0; i < ana.items.size(); ++i)
        QCOMPARE(Report::nameOf(ana.items[i]), Report::nameOf(berta.items[i]));
    const QString observa = textOf(ana, "observa");
    QVERIFY2(observa.startsWith("OBSERVACIONES:\npalabra0 palabra1 "), qPrintable(observa.left(80)));
    QVERIFY(observa.size() < 70'000);

    // The page with the whole observation, painted as the export paints
    // a page: a page the store does not take.
    Page wholeAna = ana;
    std::get<Report::TextBox>(wholeAna.items[size_t(PageText::itemIndex(ana, "observa"))]).text =
        "OBSERVACIONES:\n" + observation;
    const QString pdf = env.root() + "/informe6-largo.pdf";
    const QString wholePdf = env.root() + "/informe6-entero.pdf";
    Report::exportPdf(doc, pdf);
    {
        QPdfWriter writer(wholePdf);
        writer.setResolution(600);
        writer.setPageLayout(wholeAna.layout());
        QPainter painter(&writer);
        Report::paintPage(painter, wholeAna);
    }
    const QStringList printed = ReportFiles::pdfWords(pdf, 1);
    QCOMPARE(printed, ReportFiles::pdfWords(wholePdf, 1));
    for (const QString& word : QStringList{"Bravo", "palabra100", "tutor/a", "evaluadas."})
        QVERIFY2(printed.contains(word), qPrintable(word));

    const QString saved = env.root() + "/informe6-largo.tvi";
    Report::savePrepared(doc, saved);
    const Document opened = Report::loadPrepared(saved);
    QVERIFY(opened.pages == doc.pages);
}

// The pupil's name, code and school as long as the fields allow stay on
// their line inside their cells, drawn smaller; a name of 50 characters
// keeps every word.
void TestInforme6::longValuesDrawnInTheirBoxes_data() {
    using namespace TextInk::Long;
    TextInk::addColumns();
    QTest::newRow("name of 50") << "alumno" << kName50 << "alumno" << true;
    QTest::newRow("longest name") << "alumno" << kDisplayName << "alumno" << false;
    QTest::newRow("identification code") << "cie" << kCie << "cie" << true;
    QTest::newRow("school name the form takes") << "centro" << kDeno50 << "Centro" << true;
    QTest::newRow("school name an import brings") << "centro" << kDeno << "Centro" << false;
    QTest::newRow("locality") << "localidad" << kLoca << "Localidad" << false;
    QTest::newRow("date with the longest locality") << "localidad" << kLoca << "fecha" << true;
}

void TestInforme6::longValuesDrawnInTheirBoxes() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, box);
    QFETCH(bool, mustBeWhole);
    const QString wrong =
        TextInk::printedByTheRule(reportWith({{field, value}}), box, value, mustBeWhole);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

QTEST_MAIN(TestInforme6)
#include "test_informe6.moc"
