/*
 * Tests the school report form by opening TFrmInformeCentro, clicking its print button and taking
 * the Document that ReportPreview recorded, then checking page count, texts, bar widths, dotted
 * line lengths and the in-memory tables left filled. The init slot clears leftover scripted
 * dialogs and turns recording on before each test, and cleanup turns it off again. Data comes from
 * SchoolFixture, from realisticGroups for larger schools, or from reportWith, which calls
 * FrxCentro6 directly over rows held in memory. The observation tests type into the memo, switch
 * courses through the radio items and read the Observacentro table back to see what was stored.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "SchoolFixture.h"
#include "data/Datos.h"
#include "platform/Colors.h"
#include "platform/Numbers.h"
#include "report/PagePainter.h"
#include "report/Preview.h"
#include "schoolreport/InformeCentro.h"
#include "support/Faults.h"
#include "support/FormRun.h"
#include "support/PageText.h"
#include "support/Pixels.h"
#include "support/PointRows.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/TextInk.h"
#include "support/Waits.h"

using PageText::textOf;
using Report::Document;
using Report::Page;

namespace {

// Report units a bar grows per mark point, which the line checks also use as one centimetre: 0,7 *
// 4 * kPerPoint is the 2,8 cm of the dotted lines, and a mark of 6,4 gives a bar 6.4 * 37.792854 ≈
// 241.87 wide.
constexpr double kPerPoint = 37.792854;

// Returns null when the window is not exposed within the hang limit, so each caller's QVERIFY(f)
// fails instead of the test waiting on.
std::unique_ptr<TFrmInformeCentro> openForm() {
    auto form = std::make_unique<TFrmInformeCentro>();
    form->show();
    // Exposure, not activation, is awaited here, unlike the school look test.
    if (!QTest::qWaitForWindowExposed(form.get(), Waits::kHangMs)) return nullptr;
    return form;
}

// The named rectangle on a page, one of the bars whose width carries a mark; callers use the
// result directly.
const Report::Rect* barOf(const Page& p, const QString& name) { return p.find<Report::Rect>(name); }

// Widths are products of doubles, so they are compared with a tolerance of 1e-6, not for exact
// equality.
bool near(double a, double b) { return qAbs(a - b) < 1e-6; }

// The texts of every item of a name on a page, in the order printed.
QStringList textsNamed(const Page& p, const QString& name) {
    QStringList out;
    for (const auto* t : p.all<Report::TextBox>())
        if (t->name.compare(name, Qt::CaseInsensitive) == 0) out << t->text;
    return out;
}

QString observation(const char* id) {
    const auto rows =
        DMdatos->BDID->select(QStringLiteral("SELECT observacen FROM Observacentro WHERE id=?"),
                              {QString::fromLatin1(id)});
    // Gives "<no row>" when the course has no row, so a missing row can never pass for an empty
    // observation.
    return rows.isEmpty() ? QStringLiteral("<no row>") : rows.first().value(0).toString();
}

// Clicks IMPRMIR with recording on; anything but exactly one recorded document gives an empty
// Document, which then fails every page-count check.
Document runReport(TFrmInformeCentro& f) {
    f.BtnInfocentro->click();
    const QList<Document> docs = ReportPreview::takeRecorded();
    return docs.size() == 1 ? docs.first() : Document{};
}

// Groups named 6A, 6B, ... each with `size` pupils of varied points.
void realisticGroups(int groups, int size) {
    DMdatos->BDID->beginTransaction();
    // Pupil numbers run on across groups from 600100, so each pupil has a distinct number in every
    // group.
    int numero = 600100;
    for (int g = 0; g < groups; ++g) {
        // Group g is named "6" plus the g-th letter: 0 is 6A and 9 is 6J.
        const QString grupo = QStringLiteral("6") + QChar('A' + g);
        for (int i = 0; i < size; ++i, ++numero) {
            const QString n = QString::number(numero);
            SchoolFixture::pupil(n, "6", grupo,
                                 i == 3 ? QVariant(QStringLiteral("ACS")) : QVariant());
            // s runs 0 to 10 and varies the points; for 600100, 600100 mod 11 is 6 and 6 * 7 mod
            // 11 is 9, so group 0 gets 30, 36.5, 28.5 and 15 points.
            const int s = (numero * 7) % 11;
            PointRows::add(n, 12 + s * 2 + g, 14 + s * 2.5, 15 + s * 1.5 + g, 6 + s);
        }
    }
    DMdatos->BDID->commit();
}

// The report of a school with one group over rows in memory, with `values`
// in place of the usual ones (named values and the group's name).
Document reportWith(const QHash<QString, QString>& values) {
    // Values given by the caller replace these defaults, since insert overwrites keys that are
    // already present.
    QHash<QString, QString> v{
        {"deno", "CEIP Río Claro"}, {"loca", "Sotoclaro"}, {"codi", "42001234"}, {"grupo", "6A"}};
    v.insert(values);
    QHash<QString, QString> marks{
        {"CCT", "6,3"}, {"CMAT", "5"}, {"CCLCOM", "7,1"}, {"CCLEXP", "---"}, {"CLGLOBAL", "8"}};
    QHash<QString, QString> school = marks;
    // Global_1 on the school row and GRUPO on the group row both take the group name, so one
    // overridden name reaches the summary page and the group page.
    school.insert(
        {{"id", "22"}, {"globalcentro", "6,4"}, {"Global_1", v["grupo"]}, {"nota_g1", "6,5"}});
    QHash<QString, QString> group = marks;
    group.insert({{"orden", "1"}, {"GRUPO", v["grupo"]}});
    Report::ListRows centro({school});
    Report::ListRows grupos({group});
    return InformeCentro::FrxCentro6(centro, grupos, {},
                                     [&v](const QString& name, QVariant& value) {
                                         // The handler lowercases the asked name, so "DENO" and
                                         // "deno" both find the overridden value; names it lacks
                                         // keep their value.
                                         if (v.contains(name.toLower()))
                                             value = v.value(name.toLower());
                                     });
}

}  // namespace

class TestInformeCentro : public QObject {
    Q_OBJECT
private slots:
    // Dialogs left from earlier tests are discarded so that each test's takeShown sees only its
    // own.
    void init() {
        ScriptedDialogs::takeShown();
        // With recording on, a click on the print button leaves its documents for runReport to
        // take.
        ReportPreview::setRecording(true);
    }
    void cleanup() { ReportPreview::setRecording(false); }

    void window();
    void controlsInTheirColours_data();
    void controlsInTheirColours();
    void valueHandler();
    void threeGroups();
    void noGroups();
    void tenGroups();
    void secondRunSameReport();
    void noCourseChosen();
    void errorLeavesNoLabel();
    void observationsPerCourse();
    void heldUpObservationKeepsItsCourse();
    void loadingErrorReturnsToTheMainWindow();
    void longValuesDrawnInTheirBoxes_data();
    void longValuesDrawnInTheirBoxes();
    void exportedPdf();
};

void TestInformeCentro::window() {
    TestEnv env;
    auto f = openForm();
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), QStringLiteral("INFORME DE CENTRO"));
    QCOMPARE(f->size(), QSize(636, 444));
    // The window has no close button; only SALIR closes it, as the Escape check below shows.
    QVERIFY(!(f->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(f->RGcursosItems[0]->text(), QStringLiteral("3º de Primaria"));
    QCOMPARE(f->RGcursosItems[1]->text(), QStringLiteral("6º de Primaria"));
    // Sixth year is chosen on opening and painted yellow, and the other course keeps the group's
    // colour.
    QCOMPARE(f->RGcursosItemIndex(), 1);
    QCOMPARE(f->RGcursosItems[1]->palette().color(QPalette::Window), QColor(Qt::yellow));
    QCOMPARE(f->RGcursosItems[0]->palette().color(QPalette::Window), winColor(14021330));
    QCOMPARE(f->BtnInfocentro->text(), QStringLiteral("IMPRMIR"));
    // The "Procesando los datos" notice stays hidden until the figures are being computed.
    QVERIFY(f->lavisox->isHidden());
    QCOMPARE(f->lavisox->text(), QStringLiteral("Procesando los datos"));
    // Escape does not close it.
    QTest::keyClick(f.get(), Qt::Key_Escape);
    QVERIFY(f->isVisible());
    f->BtnSalir->click();
    QVERIFY(!f->isVisible());
    // Closing through SALIR also closes the observations table.
    QVERIFY(!f->TObservacentro->active());
}

// The form's colours as the user sees them, read from its pixels: the course
// group flat in its colour with the chosen course yellow, the notice on the
// window colour.
void TestInformeCentro::controlsInTheirColours_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("RGcursos") << "RGcursos" << winColor(14021330);
    QTest::newRow("chosen course") << "RGcursos1" << QColor(Qt::yellow);
    QTest::newRow("other course") << "RGcursos0" << winColor(14021330);
    // The observations box is expected in the application's own window colour.
    QTest::newRow("observations box")
        << "RzGroupBox3" << QApplication::palette().color(QPalette::Window);
    QTest::newRow("notice") << "lavisox" << QColor(Qt::white);
}

void TestInformeCentro::controlsInTheirColours() {
    QFETCH(QString, control);
    QFETCH(QColor, colour);
    TestEnv env;
    auto f = openForm();
    QVERIFY(f);
    QWidget* w = f->findChild<QWidget*>(control);
    QVERIFY(w);
    // The notice is hidden on opening, so it is shown here to get its pixels into the shot.
    w->show();  // the notice shows while the figures are computed
    QCOMPARE(WindowShot(w).inside(w), colour);
}

void TestInformeCentro::valueHandler() {
    TestEnv env;
    TFrmInformeCentro f;
    f.deno = QStringLiteral("C.E.I.P. Los Almendros");
    f.loca = QStringLiteral("Sotoclaro");
    f.codi = QStringLiteral("42000123");
    // Names of the school fields are answered whatever their case; any other name, such as
    // "centro", leaves the value as passed, hence "kept".
    const QList<std::pair<QString, QString>> cases{{"deno", f.deno}, {"DENO", f.deno},
                                                   {"LOCA", f.loca}, {"loca", f.loca},
                                                   {"Codi", f.codi}, {"centro", "kept"}};
    for (const auto& [name, expected] : cases) {
        QVariant value = QStringLiteral("kept");
        f.FrxCentro6GetValue(name, value);
        QCOMPARE(value.toString(), expected);
    }
}

// The fixture's three groups (figures worked out in test_infocen).
void TestInformeCentro::threeGroups() {
    TestEnv env;
    SchoolFixture::school();
    SchoolFixture::groups();
    auto f = openForm();
    QVERIFY(f);
    bool labelWhileShown = true, shieldWhileShown = false;
    // The callback runs when the preview gets the document: by then the notice must already be
    // hidden and the shield table open, and after the run the shield is closed again.
    ReportPreview::setRecording(true, [&](const Document&) {
        labelWhileShown = f->lavisox->isVisible();
        shieldWhileShown = DMdatos->Tescudo->active();
    });
    const Document doc = runReport(*f);
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    // Two pages: the summary and one group page, which holds up to four group blocks.
    QCOMPARE(doc.pages.size(), size_t(2));
    QVERIFY(!labelWhileShown);
    QVERIFY(shieldWhileShown);
    QVERIFY(!DMdatos->Tescudo->active());

    // The in-memory tables stay open with the figures.
    MemTable* centro = DMdatos->CDScentro;
    QCOMPARE(centro->recordCount(), 1);
    centro->first();
    QCOMPARE(centro->text("id"), QStringLiteral("22"));
    // 6C has no point rows, so its final mark is "---"; there is no fourth group, so global_4
    // stays empty.
    QCOMPARE(centro->text("nota_g3"), QStringLiteral("---"));
    QCOMPARE(centro->text("global_4"), QString());
    QCOMPARE(DMdatos->CDScentrogrupo->recordCount(), 3);

    const Page p1 = doc.page(0);
    QCOMPARE(textOf(p1, "deno"), QStringLiteral("C.E.I.P. Los Almendros"));
    QCOMPARE(textOf(p1, "codi"), QStringLiteral("42000123"));
    QCOMPARE(textOf(p1, "loca"), QStringLiteral("Sotoclaro"));
    QCOMPARE(textOf(p1, "Titulo"), QStringLiteral("INFORME  FINAL  DEL  CENTRO"));
    QVERIFY(p1.find<Report::Picture>("Picture1"));
    QVERIFY(!p1.find<Report::Picture>("Picture1")->image().isNull());
    const QStringList fields{"CLGLOBAL", "CCLCOM", "CCLEXP", "CMAT", "CCT", "GC"};
    const QStringList bars{"s1", "s2", "s3", "s4", "s5", "barc"};
    const QStringList school{"7,5", "7,5", "7,5", "4,5", "6,2", "6,2"};
    // Each school figure is printed and its bar is the mark times kPerPoint; Numbers::parse reads
    // the decimal comma, so "4,5" gives 4.5 * 37.792854 ≈ 170.07.
    for (int i = 0; i < fields.size(); ++i) {
        QCOMPARE(textOf(p1, fields[i]), school[i]);
        QVERIFY(near(barOf(p1, bars[i])->rect.width(), Numbers::parse(school[i]) * kPerPoint));
    }
    // Group rows: 6A with a bar, 6B shown with "---" and no bar, the rest blank.
    QCOMPARE(textOf(p1, "Lite1"), QStringLiteral("Resultados del Grupo 6A"));
    QCOMPARE(textOf(p1, "G1"), QStringLiteral("6,4"));
    QVERIFY(near(barOf(p1, "bar1")->rect.width(), 6.4 * kPerPoint));
    QCOMPARE(textOf(p1, "Lite2"), QStringLiteral("Resultados del Grupo 6B"));
    QCOMPARE(textOf(p1, "G2"), QStringLiteral("---"));
    // 6B has a row but no final mark: its text stays black while the bar has zero width and a
    // white frame.
    QCOMPARE(barOf(p1, "bar2")->rect.width(), 0.0);
    QCOMPARE(barOf(p1, "bar2")->frame.color, QColor(Qt::white));
    QCOMPARE(p1.find<Report::TextBox>("Lite2")->font.color, QColor(Qt::black));
    QCOMPARE(textOf(p1, "Lite3"), QStringLiteral("Resultados del Grupo 6C"));
    // Rows 4 to 8 have no group and are printed invisible: white text, white frame and no bar.
    for (int k = 4; k <= 8; ++k) {
        const auto* lite = p1.find<Report::TextBox>(QStringLiteral("Lite%1").arg(k));
        const auto* g = p1.find<Report::TextBox>(QStringLiteral("G%1").arg(k));
        QCOMPARE(lite->font.color, QColor(Qt::white));
        QCOMPARE(g->font.color, QColor(Qt::white));
        QCOMPARE(g->frame.color, QColor(Qt::white));
        QCOMPARE(barOf(p1, QStringLiteral("bar%1").arg(k))->rect.width(), 0.0);
    }
    QCOMPARE(p1.find<Report::TextBox>("G1")->frame.sides,
             unsigned(Report::Left | Report::Right | Report::Bottom));
    QCOMPARE(p1.find<Report::TextBox>("GC")->frame.sides, unsigned(Report::AllSides));
    // The dotted lines end under the third group row: 2,8 cm.
    for (const char* name : {"lineaSOB", "LineaNT", "LineaBI", "LineaSU"}) {
        const auto* l = p1.find<Report::Line>(name);
        QVERIFY(l);
        // The lines grow 0,7 cm for each group row plus one, so three groups give 0,7 * 4 = 2,8
        // cm.
        QVERIFY(near(l->to.y() - l->from.y(), 0.7 * 4 * kPerPoint));
    }

    // Group pages: one block per group, in the same order; the observations
    // box carries its label only.
    const Page p2 = doc.page(1);
    QCOMPARE(textsNamed(p2, "NivelGrupo"),
             (QStringList{"Nivel alcanzado por el alumnado del GRUPO  6A  en las competencias "
                          "evaluadas.",
                          "Nivel alcanzado por el alumnado del GRUPO  6B  en las competencias "
                          "evaluadas.",
                          "Nivel alcanzado por el alumnado del GRUPO  6C  en las competencias "
                          "evaluadas."}));
    QCOMPARE(textsNamed(p2, "CLGLOBAL"), (QStringList{"7,5", "---", "---"}));
    QCOMPARE(textsNamed(p2, "CMAT"), (QStringList{"5", "2,9", "---"}));
    QCOMPARE(textsNamed(p2, "CCT"), (QStringList{"6,2", "---", "---"}));
    QVERIFY(near(barOf(p2, "x5")->rect.width(), 6.2 * kPerPoint));
    QCOMPARE(textOf(p2, "deno"), QStringLiteral("C.E.I.P. Los Almendros"));
    QCOMPARE(textOf(p2, "Resultados"), QStringLiteral("RESULTADOS  DE  LA  EVALUACIÓN"));
    QCOMPARE(textOf(p2, "Observaciones"), QStringLiteral("OBSERVACIONES:"));
    QCOMPARE(PageText::outlineOf(doc),
             (QStringList{"Resumen del centro@1", "Grupo 6A@2", "Grupo 6B@2", "Grupo 6C@2"}));
    // Every text box must end at least 10 mm above the bottom of its page, with 0.01 allowed for
    // rounding.
    for (const Page& p : doc.pages)
        for (const auto* t : p.all<Report::TextBox>())
            QVERIFY2(t->rect.bottom() <= p.size().height() - ReportUnits::mm(10) + 0.01,
                     qPrintable(t->text));
}

void TestInformeCentro::noGroups() {
    // Neither the school nor any pupil is added here, so the school name prints empty and every
    // figure is "---".
    TestEnv env;
    auto f = openForm();
    QVERIFY(f);
    const Document doc = runReport(*f);
    QCOMPARE(doc.pages.size(), size_t(2));
    const Page p1 = doc.page(0);
    for (const char* field : {"CLGLOBAL", "CCLCOM", "CCLEXP", "CMAT", "CCT", "GC"})
        QCOMPARE(textOf(p1, field), QStringLiteral("---"));
    QCOMPARE(textOf(p1, "deno"), QString());
    for (int k = 1; k <= 8; ++k)
        QCOMPARE(p1.find<Report::TextBox>(QStringLiteral("Lite%1").arg(k))->font.color,
                 QColor(Qt::white));
    const auto* l = p1.find<Report::Line>("LineaSU");
    // With no group at all the lines take a fixed 6,2 cm.
    QVERIFY(near(l->to.y() - l->from.y(), ReportUnits::cm(6.2)));
    // Page 2: its header and the observations box only.
    QVERIFY(textsNamed(doc.page(1), "NivelGrupo").isEmpty());
    QCOMPARE(textOf(doc.page(1), "Observaciones"), QStringLiteral("OBSERVACIONES:"));
    QCOMPARE(DMdatos->CDScentrogrupo->recordCount(), 0);
}

void TestInformeCentro::tenGroups() {
    TestEnv env;
    SchoolFixture::school();
    realisticGroups(10, 2);
    auto f = openForm();
    QVERIFY(f);
    const Document doc = runReport(*f);
    // Four blocks to a group page: 4 + 4 + 2, the observations after them.
    QCOMPARE(doc.pages.size(), size_t(4));
    const Page p1 = doc.page(0);
    for (int k = 1; k <= 8; ++k) {
        QCOMPARE(textOf(p1, QStringLiteral("Lite%1").arg(k)),
                 QStringLiteral("Resultados del Grupo 6") + QChar('A' + k - 1));
        QCOMPARE(p1.find<Report::TextBox>(QStringLiteral("Lite%1").arg(k))->font.color,
                 QColor(Qt::black));
    }
    const auto* l = p1.find<Report::Line>("lineaSOB");
    // Only eight rows fit on the summary page, so the lines span 0,7 * 9 cm and 6I and 6J appear
    // on the group pages only.
    QVERIFY(near(l->to.y() - l->from.y(), 0.7 * 9 * kPerPoint));
    QVERIFY(!p1.texts().join('\n').contains("6I"));
    QStringList blocks;
    for (size_t i = 1; i < doc.pages.size(); ++i) blocks += textsNamed(doc.page(i), "NivelGrupo");
    QCOMPARE(blocks.size(), 10);
    QVERIFY(blocks[8].contains("GRUPO  6I  "));
    QVERIFY(blocks[9].contains("GRUPO  6J  "));
    QCOMPARE(textOf(doc.page(3), "Observaciones"), QStringLiteral("OBSERVACIONES:"));
    // Every group page has its header.
    for (size_t i = 1; i < doc.pages.size(); ++i)
        QCOMPARE(textOf(doc.page(i), "Titulo"), QStringLiteral("INFORME  FINAL  DEL  CENTRO"));
}

void TestInformeCentro::secondRunSameReport() {
    TestEnv env;
    SchoolFixture::school();
    SchoolFixture::groups();
    auto f = openForm();
    QVERIFY(f);
    // Running twice must refill the memory tables, not add to them: the counts below stay at one
    // school row and three group rows.
    const Document first = runReport(*f);
    const Document second = runReport(*f);
    QCOMPARE(second.pages.size(), first.pages.size());
    for (size_t i = 0; i < first.pages.size(); ++i)
        QCOMPARE(second.page(i).texts(), first.page(i).texts());
    QCOMPARE(DMdatos->CDScentro->recordCount(), 1);
    QCOMPARE(DMdatos->CDScentrogrupo->recordCount(), 3);
}

// A school report form that cannot load closes itself: the run that opened it
// ends and the error shows, also while the error box lets the message loop
// turn.
void TestInformeCentro::loadingErrorReturnsToTheMainWindow() {
    TestEnv env;
    // With Observacentro gone the form cannot load; the helper returns an empty string when the
    // run ends with an error that names that table.
    DMdatos->BDID->exec(QStringLiteral("DROP TABLE Observacentro"));
    const QString wrong = FormRun::endsWithItsLoadingError(std::make_unique<TFrmInformeCentro>(),
                                                           QStringLiteral("Observacentro"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestInformeCentro::noCourseChosen() {
    TestEnv env;
    auto f = openForm();
    QVERIFY(f);
    // Index -1 leaves no course chosen: a "Falta el curso" message appears, nothing is recorded
    // and the shield stays closed.
    f->setRGcursosItemIndex(-1);
    QCOMPARE(f->RGcursosItemIndex(), -1);
    f->BtnInfocentro->click();
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("Falta el curso"));
    QVERIFY(ReportPreview::takeRecorded().isEmpty());
    QVERIFY(!DMdatos->Tescudo->active());
    // The 3rd year prints the same 6th-year report.
    f->setRGcursosItemIndex(0);
    QCOMPARE(runReport(*f).pages.size(), size_t(2));
}

void TestInformeCentro::errorLeavesNoLabel() {
    TestEnv env;
    SchoolFixture::groups();
    // A non-numeric point of a pupil who counts makes the figures fail; its text "?" reaches the
    // single message shown.
    DMdatos->BDID->exec(QStringLiteral("UPDATE Puntuacion SET ma12='?' WHERE numero='600001'"));
    auto f = openForm();
    QVERIFY(f);
    f->BtnInfocentro->click();
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().text.contains("?"));
    QVERIFY(ReportPreview::takeRecorded().isEmpty());
    // After the error the notice is hidden again, the shield is closed and the form stays open.
    QVERIFY(f->lavisox->isHidden());
    QVERIFY(!DMdatos->Tescudo->active());
    QVERIFY(f->isVisible());
}

// Each course has its own observations; GRABAR keeps them, SALIR drops what
// was not saved.
void TestInformeCentro::observationsPerCourse() {
    TestEnv env;
    {
        auto f = openForm();
        QVERIFY(f);
        // The observation row follows the chosen course: id 6 for sixth year, id 3 for third year.
        QCOMPARE(f->TObservacentro->text("id"), QStringLiteral("6"));
        f->RzDBMemo1->setFocus();
        QTest::keyClicks(f->RzDBMemo1, "Buen curso");
        // RzButton2 is GRABAR, which stores the memo for the current course.
        f->RzButton2->click();
        QCOMPARE(observation("6"), QStringLiteral("Buen curso"));
        QCOMPARE(observation("3"), QString());

        // The click lands at (8, 15) inside the radio item, which both switches the course and
        // repaints it yellow.
        QTest::mouseClick(f->RGcursosItems[0], Qt::LeftButton, {}, QPoint(8, 15));
        QCOMPARE(f->RGcursosItemIndex(), 0);
        QCOMPARE(f->TObservacentro->text("id"), QStringLiteral("3"));
        QCOMPARE(f->RzDBMemo1->toPlainText(), QString());
        QCOMPARE(f->RGcursosItems[0]->palette().color(QPalette::Window), QColor(Qt::yellow));
        QCOMPARE(f->RGcursosItems[1]->palette().color(QPalette::Window), winColor(14021330));
        f->RzDBMemo1->setFocus();
        QTest::keyClicks(f->RzDBMemo1, "Tercero");
        f->RzButton2->click();
        QCOMPARE(observation("3"), QStringLiteral("Tercero"));
        QCOMPARE(observation("6"), QStringLiteral("Buen curso"));

        QTest::mouseClick(f->RGcursosItems[1], Qt::LeftButton, {}, QPoint(8, 15));
        QCOMPARE(f->RzDBMemo1->toPlainText(), QStringLiteral("Buen curso"));
        // Typed and left without GRABAR: lost.
        QTest::keyClicks(f->RzDBMemo1, " y algo mas");
        // Text typed after the last GRABAR is dropped when SALIR closes the form.
        f->BtnSalir->click();
        QCOMPARE(observation("6"), QStringLiteral("Buen curso"));
    }
    // At most 400 characters typed.
    auto f = openForm();
    QVERIFY(f);
    QCOMPARE(f->RzDBMemo1->toPlainText(), QStringLiteral("Buen curso"));
    f->RzDBMemo1->moveCursor(QTextCursor::End);
    // After "Buen curso" (10 characters), 400 more are typed but only 390 are taken, so the memo
    // stops at 400.
    QTest::keyClicks(f->RzDBMemo1, QString(400, QLatin1Char('x')));
    QCOMPARE(f->RzDBMemo1->toPlainText().size(), 400);
    f->RzButton2->click();
    QCOMPARE(observation("6").size(), 400);
    // The observations are not printed.
    const Document doc = runReport(*f);
    // The stored observation appears on no page of the report.
    for (const Page& p : doc.pages) QVERIFY(!p.texts().join('\n').contains("Buen curso"));
}

// Another program holds the file: the typed observation cannot be stored,
// neither by a change of course nor by GRABAR; the school reads so, the
// course and its text stay, and GRABAR stores it once the file is free.
void TestInformeCentro::heldUpObservationKeepsItsCourse() {
    TestEnv env;
    // A short busy timeout makes writes fail quickly while another connection holds the database.
    DMdatos->BDID->setBusyTimeout(20);
    auto f = openForm();
    QVERIFY(f);
    f->RzDBMemo1->setFocus();
    QTest::keyClicks(f->RzDBMemo1, "Sexto");
    // The reading program keeps the database busy until it is reset below.
    auto reader = std::make_unique<ReadingProgram>(env.databasePath(), env.key());
    QVERIFY2(reader->ok(), qPrintable(reader->why()));
    // Checks after each failed write: one message about unsaved changes, sixth year still checked
    // and yellow, the memo text kept and nothing stored.
    const auto heldUp = [&](const char* what) {
        const auto shown = ScriptedDialogs::takeShown();
        QVERIFY2(shown.size() == 1, what);
        QVERIFY2(shown.at(0).text.startsWith("No se han guardado los cambios: la base de datos"),
                 qPrintable(shown.at(0).text));
        QCOMPARE(f->RGcursosItemIndex(), 1);
        QVERIFY(f->RGcursosItems[1]->isChecked() && !f->RGcursosItems[0]->isChecked());
        QCOMPARE(f->RGcursosItems[1]->palette().color(QPalette::Window), QColor(Qt::yellow));
        QCOMPARE(f->RGcursosItems[0]->palette().color(QPalette::Window), winColor(14021330));
        QCOMPARE(f->TObservacentro->text("id"), QStringLiteral("6"));
        QCOMPARE(f->RzDBMemo1->toPlainText(), QStringLiteral("Sexto"));
        QCOMPARE(observation("6"), QString());
    };
    QTest::mouseClick(f->RGcursosItems[0], Qt::LeftButton, {}, QPoint(8, 15));
    heldUp("another course");
    // A failed QVERIFY inside the lambda returns only from the lambda, so the test checks for
    // failure and stops here itself.
    if (QTest::currentTestFailed()) return;
    f->RzButton2->click();
    heldUp("GRABAR");
    if (QTest::currentTestFailed()) return;

    // Once the reader is gone the file is free, and GRABAR stores "Sexto" with no message.
    reader.reset();
    f->RzButton2->click();
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    QCOMPARE(observation("6"), QStringLiteral("Sexto"));
    QCOMPARE(observation("3"), QString());
}

// A realistic report written to PDF (into the folder TOLVANER_SHOTS names,
// to be looked at, else the test's own): every text of each page reaches the
// same page of the file.
void TestInformeCentro::exportedPdf() {
    TestEnv env;
    SchoolFixture::school();
    // Five groups of 18 give three pages: the summary, four blocks, then one block with the
    // observations.
    realisticGroups(5, 18);
    auto f = openForm();
    QVERIFY(f);
    const Document doc = runReport(*f);
    QCOMPARE(doc.pages.size(), size_t(3));
    // Without TOLVANER_SHOTS the PDF goes to the test's own root folder.
    const QString path = qEnvironmentVariable("TOLVANER_SHOTS", env.root()) + "/informecentro.pdf";
    Report::exportPdf(doc, path);
    const QString missing = PageText::missingFromPdf(doc, path);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

// The school's data as long as the fields allow stay in their boxes on both
// pages, drawn smaller; the name the school form takes keeps every word.
void TestInformeCentro::longValuesDrawnInTheirBoxes_data() {
    using namespace TextInk::Long;
    TextInk::addColumns();
    // Each row gives the field to override, its long value, the box it must print in and whether
    // every word must remain; only the name the school form takes must keep every word.
    QTest::newRow("school name the form takes") << "deno" << kDeno50 << "deno" << true;
    QTest::newRow("school name an import brings") << "deno" << kDeno << "deno" << false;
    QTest::newRow("locality") << "loca" << kLoca << "loca" << false;
    QTest::newRow("group on the summary page") << "grupo" << kGrupo << "Lite1" << true;
    QTest::newRow("group on its page") << "grupo" << kGrupo << "NivelGrupo" << true;
}

void TestInformeCentro::longValuesDrawnInTheirBoxes() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, box);
    QFETCH(bool, mustBeWhole);
    // Only the one field is overridden and every other value keeps reportWith's default; an empty
    // answer from printedByTheRule means the value was drawn in its box as required.
    const Document doc = reportWith({{field, value}});
    QCOMPARE(doc.pages.size(), size_t(2));
    const QString wrong = TextInk::printedByTheRule(doc, box, value, mustBeWhole);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

QTEST_MAIN(TestInformeCentro)
#include "test_informecentro.moc"
