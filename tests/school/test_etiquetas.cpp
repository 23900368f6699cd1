/*
 * Tests the school labels report and the pupil list report. Each test seeds a test database with
 * schools and pupils, opens the form and picks a scope and group, then clicks the labels button
 * (RzButton1) or the list button (BtnListado) with the preview recorded. It then checks the
 * recorded Document: the text and position of each box, the page breaks and outline, what the
 * "temporal" work table holds during and after the run, and which dialogs were shown. The helpers
 * in the anonymous namespace read Documents back into plain values: labels, labelValue, listPages
 * and headerOf. run wraps one click in recording and expects exactly one preview from it. The last
 * test skips the form and builds both reports from one in-memory row.
 */
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QtTest>
#include <algorithm>

#include "AlumnosForm.h"
#include "data/Datos.h"
#include "report/PagePainter.h"
#include "report/Preview.h"
#include "school/Etiquetas.h"
#include "support/Faults.h"
#include "support/PageText.h"
#include "support/ReportFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/TextInk.h"

namespace {

using Report::Document;
using Report::TextBox;
using ReportUnits::mm;

// Inserts one row into centro with the given code; labelsPerSchoolRow shows that the labels repeat
// once for each centro row, so the number of schools multiplies the label count.
void addSchool(const QString& codigo) {
    DMdatos->BDID->exec(QStringLiteral("INSERT INTO centro (codigo, deno, loca, provi) VALUES "
                                       "(?, 'Colegio', 'Sotoclaro', 'VALDEMORA')"),
                        {codigo});
}

// Two groups of the 6th year (one with a quote in its name), one of the
// 3rd, and pupils without a year or a group, who are never printed.
void addPupils(TestEnv& env) {
    // 600002 is added before 600001 so that the expected orders, which put 600001 first, depend on
    // the report sorting by order number and not on insertion order.
    env.addPupil("600002", "6", "A", 2, "C6002", "Eva", "Sanz", "Mora");
    env.addPupil("600001", "6", "A", 1, "C6001", "Luis", "Pérez", "Gil");
    env.addPupil("600003", "6", "O'B", 1, "C6003", "Pío", "Lago", "Paz");
    env.addPupil("300001", "3", "A", 1, "C3001", "Inés", "Mar", "Río");
    env.addPupil("300009", "3", "", 9, "C3009", "Sin", "Grupo", "Vacío");
    env.addPupil("300008", "3", "A", 8, "C3008", "Sin", "Grupo", "Nulo");
    env.addPupil("000007", "", "A", 7, "C0007", "Sin", "Curso", "Vacío");
    auto* db = DMdatos->BDID;
    // The group becomes SQL NULL here, unlike the empty string of 300009, so both kinds of missing
    // group are covered.
    db->exec(QStringLiteral("UPDATE alumnos SET grupo=NULL WHERE numero='300008'"));
    // No order number, no second surname.
    db->exec(QStringLiteral("UPDATE alumnos SET norden=NULL, ape2=NULL WHERE numero='300001'"));
}

// Collects every box named "etiqueta" as a copy, page by page in draw order, so index i in
// labelsOfSelection is copy i % 4 + 1 of pupil i / 4.
QList<TextBox> labels(const Document& doc) {
    QList<TextBox> out;
    for (const auto& page : doc.pages)
        for (const TextBox* t : page.all<TextBox>())
            if (t->name == QLatin1String("etiqueta")) out << *t;
    return out;
}

// The value after "label" on a label's text ("Nº int:" -> the number).
QString labelValue(const TextBox* t, const QString& label) {
    // The value must start right after the label and ends at the next space: "Nº int:300001  "
    // with label "Nº int:" gives "300001", and "Etiqueta nº: 3 de 4" with "Etiqueta nº: " gives
    // "3". A space between the label and the value yields an empty string.
    const QString text = t->text;
    const int at = int(text.indexOf(label));
    // Only the first occurrence of the label counts, and an absent label gives an empty string.
    if (at < 0) return {};
    return text.mid(at + label.size()).section(QLatin1Char(' '), 0, 0).trimmed();
}

// Counts the rows of the work table, reading the first column of the first result row.
int temporalRows() {
    return DMdatos->BDID->select(QStringLiteral("SELECT count(*) FROM temporal"))
        .value(0)
        .value(0)
        .toInt();
}

// One row of the list: the texts of its cells by field name.
struct ListRow {
    // Cell texts stay empty when no box with that name shares the row's top.
    QString norden, numero, alumno, cie;
    // Vertical position of the row's "norden" cell, which the other cells of the row are matched
    // against.
    double top;
};

// Each "norden" box starts a row, and the row's other cells are the boxes with the same top. A
// page without rows still adds an empty list, so the outer size equals the page count.
QList<QList<ListRow>> listPages(const Document& doc) {
    QList<QList<ListRow>> pages;
    for (const auto& page : doc.pages) {
        QList<ListRow> rows;
        for (const TextBox* t : page.all<TextBox>()) {
            if (t->name != QLatin1String("norden")) continue;
            ListRow r;
            r.top = t->rect.top();
            for (const TextBox* u : page.all<TextBox>()) {
                if (!qFuzzyCompare(u->rect.top(), r.top)) continue;
                if (u->name == QLatin1String("norden")) r.norden = u->text;
                if (u->name == QLatin1String("numero")) r.numero = u->text;
                if (u->name == QLatin1String("alumno")) r.alumno = u->text;
                if (u->name == QLatin1String("cie")) r.cie = u->text;
            }
            rows << r;
        }
        pages << rows;
    }
    return pages;
}

// Joins the texts of the "Curso" and "Grupo" boxes with '|', leaving a side empty when its box is
// missing, e.g. "6º de PRIMARIA|A".
QString headerOf(const Report::Page& page) {
    const TextBox* curso = page.find<TextBox>(QStringLiteral("Curso"));
    const TextBox* grupo = page.find<TextBox>(QStringLiteral("Grupo"));
    return (curso ? curso->text : QString()) + QLatin1Char('|') + (grupo ? grupo->text : QString());
}

// Runs a button with the preview recorded; what "temporal" holds while the
// preview is open goes to `during`.
Document run(QPushButton* button, int* during = nullptr) {
    // The callback runs while the preview is open, so `during` records how many rows "temporal"
    // held at that moment.
    ReportPreview::setRecording(true, [during](const Document&) {
        if (during) *during = temporalRows();
    });
    button->click();
    const auto docs = ReportPreview::takeRecorded();
    // Recording is switched off before the count is checked, so a failed test does not leave later
    // clicks recorded.
    ReportPreview::setRecording(false);
    // qFail records the failure but does not leave the caller, so an empty Document is returned
    // and the caller's own checks fail on it too.
    if (docs.size() != 1) {
        QTest::qFail(qPrintable(QStringLiteral("expected one preview, got %1").arg(docs.size())),
                     __FILE__, __LINE__);
        return {};
    }
    return docs.first();
}

// One pupil's row of "temporal" in memory, with `values` in place of the
// usual ones.
Report::ListRows pupilRowWith(const QHash<QString, QString>& values) {
    // Defaults for one labels or list row; v.insert(values) overwrites the keys given, so a row
    // differs from these in just one field.
    QHash<QString, QString> v{{"norden", "1"},  {"numero", "600001"},   {"alumno", "Ruiz Gil, Ana"},
                              {"cie", "C6001"}, {"curso", "6"},         {"grupo", "A"},
                              {"control", "1"}, {"codigo", "42000123"}, {"Prueba", "1 de 4"}};
    v.insert(values);
    return Report::ListRows({v});
}

}  // namespace

// QTest runs each private slot as a test, and a slot named x_data fills the table that slot x
// reads with QFETCH.
class TestEtiquetas : public QObject {
    Q_OBJECT
private slots:
    void scope_data();
    void scope();
    void labelsOfSelection_data();
    void labelsOfSelection();
    void labelText();
    void labelsPerSchoolRow_data();
    void labelsPerSchoolRow();
    void listOfSelection_data();
    void listOfSelection();
    void longGroupContinuesUnderHeader();
    void groupBeyond255();
    void failedRowIsReported();
    void heldUpFillShowsNothing_data();
    void heldUpFillShowsNothing();
    void longValuesDrawnInTheirBoxes_data();
    void longValuesDrawnInTheirBoxes();
    void exportsToPdf();
};

void TestEtiquetas::scope_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("scope");
    // Rows feed selectionScope an item, a group index and a group text: item 0 gives "1" even with
    // a group chosen, item 1 gives "2", and item 2 gives "3" with index 1 and text "B" but "2"
    // with index 0 and empty text.
    QTest::newRow("Todos") << 0 << -1 << ""
                           << "1";
    QTest::newRow("Todos, a group left chosen") << 0 << 1 << "B"
                                                << "1";
    QTest::newRow("year") << 1 << -1 << ""
                          << "2";
    QTest::newRow("empty group text") << 2 << 0 << ""
                                      << "2";
    QTest::newRow("group") << 2 << 1 << "B"
                           << "3";
}

void TestEtiquetas::scope() {
    QFETCH(int, item);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, scope);
    QCOMPARE(Etiquetas::selectionScope(item, index, text), scope);
}

void TestEtiquetas::labelsOfSelection_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("pupils");
    // By year, group and order number; group "C" has enough pupils for a
    // second sheet.
    const QStringList sixth{"600001", "600002", "61000", "61001", "61002", "61003", "600003"};
    QTest::newRow("Todos") << 0 << "" << QStringList{"300001"} + sixth;
    QTest::newRow("6º Primaria") << 2 << "" << sixth;
    QTest::newRow("group with a quote") << 2 << "O'B" << QStringList{"600003"};
    QTest::newRow("3º group") << 1 << "A" << QStringList{"300001"};
}

void TestEtiquetas::labelsOfSelection() {
    QFETCH(int, item);
    QFETCH(QString, group);
    QFETCH(QStringList, pupils);
    TestEnv env;
    addSchool("42000123");
    addPupils(env);
    // Adds 61003 with order number 4 first, down to 61000 with order number 1, so group C comes
    // out reversed against insertion.
    for (int i = 3; i >= 0; --i) env.addPupil(QStringLiteral("6100%1").arg(i), "6", "C", i + 1);
    auto f = openForm();
    if (item) chooseScope(*f, item);
    if (!group.isEmpty()) chooseGroup(*f, group);
    // The rows of an earlier run do not come back.
    DMdatos->BDID->exec("INSERT INTO temporal (numero, Prueba) VALUES ('999999', '1 de 4')");

    int during = -1;
    const Document doc = run(f->RzButton1, &during);
    const auto all = labels(doc);
    QCOMPARE(all.size(), pupils.size() * 4);
    // While the preview is open "temporal" holds one row per label and nothing else, so the stale
    // row was removed.
    QCOMPARE(during, all.size());
    for (int i = 0; i < all.size(); ++i) {
        const TextBox* t = &all.at(i);
        QCOMPARE(labelValue(t, "Nº int:"), pupils.at(i / 4));
        QCOMPARE(labelValue(t, "Etiqueta nº: ") + " de 4", QString::number(i % 4 + 1) + " de 4");
        QCOMPARE(labelValue(t, "Centro: "), QStringLiteral("42000123"));
        // Two across, eight down a sheet, from the top margin of 4 mm.
        const int onPage = i % 16;
        QVERIFY(qAbs(t->rect.left() - (onPage % 2) * mm(105)) < 0.01);
        QVERIFY(qAbs(t->rect.top() - (mm(4) + (onPage / 2) * mm(36))) < 0.01);
        QCOMPARE(t->rect.size(), QSizeF(mm(105), mm(36)));
    }
    // Rounds up to whole sheets: 32 labels give 2 pages and 4 labels give 1.
    QCOMPARE(int(doc.pages.size()), (all.size() + 15) / 16);
    // Afterwards the work table is empty again and its table component open,
    // keeping again what is posted through it.
    QCOMPARE(temporalRows(), 0);
    QVERIFY(DMdatos->TTemporal->active());
    QVERIFY(!DMdatos->TTemporal->writeOnly());
    QVERIFY(!f->Qetiqueta->active() && f->Qetiqueta->sql().isEmpty());
    QVERIFY(!DMdatos->Qtemporal->active() && DMdatos->Qtemporal->sql().isEmpty());
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
}

void TestEtiquetas::labelText() {
    TestEnv env;
    addSchool("42000123");
    addPupils(env);
    auto f = openForm();
    chooseScope(*f, 1);
    const Document doc = run(f->RzButton1);
    const auto all = labels(doc);
    // Scope 1 prints only 300001, since the other pupil of that year has no group.
    QCOMPARE(all.size(), 4);
    const QString expected =
        QString(60, ' ') + "Etiqueta nº: 3 de 4 \n" + "    Centro: 42000123" + QString(31, ' ') +
        "\n    C.I.E.: C3001  Nº int:300001  \n    Curso:  3º Primaria   Grupo: A   Número: 0 ";
    QCOMPARE(all.at(2).text, expected);  // no order number prints as 0
    const TextBox* t = &all.at(0);
    QCOMPARE(t->font.family, QStringLiteral("Times New Roman"));
    QVERIFY(t->font.bold);
    QCOMPARE(t->font.size, ReportUnits::points(12));
    QCOMPARE(t->frame.sides, unsigned(Report::Left | Report::Right | Report::Top));
    QCOMPARE(t->frame.style, Report::LineStyle::Dot);
    QCOMPARE(t->align, Qt::AlignLeft | Qt::AlignVCenter);
}

void TestEtiquetas::labelsPerSchoolRow_data() {
    QTest::addColumn<QStringList>("schools");
    QTest::newRow("no school") << QStringList{};
    QTest::newRow("two schools") << QStringList{"42000001", "42000002"};
}

void TestEtiquetas::labelsPerSchoolRow() {
    QFETCH(QStringList, schools);
    TestEnv env;
    for (const QString& s : schools) addSchool(s);
    addPupils(env);
    auto f = openForm();
    chooseScope(*f, 2);
    chooseGroup(*f, "A");
    const Document doc = run(f->RzButton1);
    const auto all = labels(doc);
    // Two pupils in group A, four copies each, for each school; with no school there are no
    // labels, but run still expects one preview.
    QCOMPARE(all.size(), 2 * 4 * int(schools.size()));
    for (const QString& s : schools) {
        for (const char* numero : {"600001", "600002"}) {
            QStringList numbers;
            for (const TextBox& t : all)
                if (labelValue(&t, "Centro: ") == s && labelValue(&t, "Nº int:") == numero)
                    numbers << labelValue(&t, "Etiqueta nº: ");
            // For each school and each pupil, the copies are numbered 1 to 4 in draw order.
            QCOMPARE(numbers, QStringList({"1", "2", "3", "4"}));
        }
    }
}

void TestEtiquetas::listOfSelection_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("headers");  // one per page
    QTest::addColumn<QStringList>("pages");    // the pupils' numbers of each page
    QTest::newRow("Todos") << 0 << ""
                           << QStringList{"3º de PRIMARIA|A", "6º de PRIMARIA|A",
                                          "6º de PRIMARIA|O'B"}
                           << QStringList{"300001", "600001 600002", "600003"};
    QTest::newRow("6º Primaria") << 2 << "" << QStringList{"6º de PRIMARIA|A", "6º de PRIMARIA|O'B"}
                                 << QStringList{"600001 600002", "600003"};
    QTest::newRow("one group") << 2 << "A" << QStringList{"6º de PRIMARIA|A"}
                               << QStringList{"600001 600002"};
}

void TestEtiquetas::listOfSelection() {
    QFETCH(int, item);
    QFETCH(QString, group);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, pages);
    TestEnv env;
    addSchool("42000123");
    addPupils(env);
    auto f = openForm();
    if (item) chooseScope(*f, item);
    if (!group.isEmpty()) chooseGroup(*f, group);

    const Document doc = run(f->BtnListado);
    const auto rows = listPages(doc);
    // One page per group, with no trailing empty page.
    QCOMPARE(int(rows.size()), int(pages.size()));  // no empty page after the last group
    // Each group begins a page and has its outline entry there.
    QStringList outline;
    // Builds the expected outline from each header, e.g. "6º de PRIMARIA|O'B" on page 3 gives "6º
    // Primaria, grupo O'B@3".
    for (int p = 0; p < headers.size(); ++p)
        outline << QStringLiteral("%1º Primaria, grupo %2@%3")
                       .arg(headers[p].left(1), headers[p].section('|', 1))
                       .arg(p + 1);
    QCOMPARE(PageText::outlineOf(doc), outline);
    for (int p = 0; p < rows.size(); ++p) {
        QCOMPARE(headerOf(doc.page(p)), headers.at(p));
        QStringList numbers;
        for (const ListRow& r : rows.at(p)) numbers << r.numero;
        QCOMPARE(numbers.join(' '), pages.at(p));
    }
    for (const auto& page : rows)
        for (const ListRow& r : page) {
            if (r.numero == "600001") {
                QCOMPARE(r.alumno, QStringLiteral("Pérez Gil, Luis"));
                QCOMPARE(r.cie, QStringLiteral("C6001"));
                QCOMPARE(r.norden, QStringLiteral("1"));
            }
            if (r.numero == "300001") {
                // Names print as "ape1 ape2, nombre", so a NULL second surname leaves a space
                // before the comma, and a NULL order number prints as "0".
                QCOMPARE(r.alumno, QStringLiteral("Mar , Inés"));  // no second surname
                QCOMPARE(r.norden, QStringLiteral("0"));
            }
        }
    // The list's rows stay in "temporal", each group's last one flagged.
    const auto flags =
        DMdatos->BDID->select("SELECT numero, control FROM temporal ORDER BY curso, grupo, rowid");
    QStringList flagged;
    for (const auto& r : flags)
        if (r.at(1).toString() == "1") flagged << r.at(0).toString();
    QCOMPARE(flagged.size(), pages.size());
    for (const QString& p : pages) QVERIFY(flagged.contains(p.section(' ', -1)));
    // After the list, TTemporal is left inactive, unlike after the labels.
    QVERIFY(!DMdatos->TTemporal->active());
    QVERIFY(!DMdatos->TTemporal->writeOnly());
    for (Query* q : {DMdatos->Qayu, DMdatos->Qayu2, DMdatos->Qtemporal})
        QVERIFY(!q->active() && q->sql().isEmpty());
}

void TestEtiquetas::longGroupContinuesUnderHeader() {
    TestEnv env;
    // Sixty pupils 600001 to 600060 in group A spill onto a second page, and the one pupil of
    // group B starts a third.
    for (int i = 1; i <= 60; ++i)
        env.addPupil(QStringLiteral("6%1").arg(i, 5, 10, QChar('0')), "6", "A", i);
    env.addPupil("699999", "6", "B", 1);
    auto f = openForm();
    const Document doc = run(f->BtnListado);
    const auto rows = listPages(doc);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).size() + rows.at(1).size(), 60);
    // The continuation page repeats the header of the group it continues.
    QCOMPARE(headerOf(doc.page(1)), QStringLiteral("6º de PRIMARIA|A"));
    QCOMPARE(headerOf(doc.page(2)), QStringLiteral("6º de PRIMARIA|B"));
    // The page that continues a group has no entry of its own.
    QCOMPARE(PageText::outlineOf(doc),
             (QStringList{"6º Primaria, grupo A@1", "6º Primaria, grupo B@3"}));
    // Rows follow each other 6 mm apart, below the 15 mm header.
    QVERIFY(qAbs(rows.at(0).at(0).top - mm(25)) < 0.01);
    QVERIFY(qAbs(rows.at(0).at(1).top - mm(31)) < 0.01);
    QVERIFY(qAbs(rows.at(1).at(0).top - mm(25)) < 0.01);
}

void TestEtiquetas::groupBeyond255() {
    TestEnv env;
    // The 300 inserts run in one transaction.
    DMdatos->BDID->exec("BEGIN");
    for (int i = 1; i <= 300; ++i) env.addPupil(QString::number(100000 + i), "6", "A", i);
    DMdatos->BDID->exec("COMMIT");
    auto f = openForm();
    const auto rows = listPages(run(f->BtnListado));
    int printed = 0;
    for (const auto& p : rows) printed += int(p.size());
    // All 300 rows are printed across however many pages they take.
    QCOMPARE(printed, 300);
    // Only the group's last row closes it.
    const auto flagged = DMdatos->BDID->select("SELECT numero FROM temporal WHERE control='1'");
    QCOMPARE(flagged.size(), 1);
    // 100300 is the group's highest order number, so it is the last row.
    QCOMPARE(flagged.at(0).at(0).toString(), QStringLiteral("100300"));
}

void TestEtiquetas::failedRowIsReported() {
    TestEnv env;
    addSchool("42000123");
    addPupils(env);
    // The trigger aborts every insert into "temporal" for pupil 600001 (cie C6001).
    DMdatos->BDID->exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON temporal WHEN NEW.cie='C6001' "
        "BEGIN SELECT RAISE(ABORT, 'rechazada'); END");
    auto f = openForm();
    chooseScope(*f, 2);
    chooseGroup(*f, "A");
    // Each refused row says "error" once; the others print.
    const Document doc = run(f->RzButton1);
    const auto all = labels(doc);
    // Only 600002's four copies print; each of 600001's four refused copies shows one "error".
    QCOMPARE(all.size(), 4);
    for (const TextBox& t : all) QCOMPARE(labelValue(&t, "Nº int:"), QStringLiteral("600002"));
    auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 4);
    for (const auto& s : shown) QCOMPARE(s.text, QStringLiteral("error"));

    // The list has one row per pupil, so only one refusal and one dialog.
    const auto rows = listPages(run(f->BtnListado));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).size(), 1);
    shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).text, QStringLiteral("error"));
}

void TestEtiquetas::heldUpFillShowsNothing_data() {
    QTest::addColumn<bool>("list");
    QTest::newRow("labels") << false;
    QTest::newRow("list") << true;
}

// Another program reads the file through the commit of the work table: the
// school reads that it was not written, nothing is shown, and the rows in
// memory go with the rollback; once that program lets go, the run shows.
void TestEtiquetas::heldUpFillShowsNothing() {
    QFETCH(bool, list);
    TestEnv env;
    addSchool("42000123");
    addPupils(env);
    // A short busy timeout makes the commit give up quickly while the reader holds the file.
    DMdatos->BDID->setBusyTimeout(20);
    auto f = openForm();
    QPushButton* button = list ? f->BtnListado : f->RzButton1;
    auto reader = std::make_unique<ReadingProgram>(env.databasePath(), env.key());
    QVERIFY2(reader->ok(), qPrintable(reader->why()));
    ReportPreview::setRecording(true);
    button->click();
    // Nothing is previewed when the commit fails.
    QVERIFY(ReportPreview::takeRecorded().isEmpty());
    ReportPreview::setRecording(false);
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.at(0).text.startsWith("No se han guardado los cambios: la base de datos"),
             qPrintable(shown.at(0).text));
    // The failed run rolls back: no open transaction, an empty "temporal", and TTemporal inactive
    // and not write-only.
    QVERIFY(!DMdatos->TTemporal->active());
    QVERIFY(!DMdatos->TTemporal->writeOnly());
    QVERIFY(!DMdatos->BDID->inTransaction());
    QCOMPARE(temporalRows(), 0);

    // Releasing the reader lets the same button produce a preview with no dialog.
    reader.reset();
    QVERIFY(!run(button).pages.empty());
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
}

void TestEtiquetas::exportsToPdf() {
    TestEnv env;
    addSchool("42000123");
    addPupils(env);
    // Forty more pupils, 620000 to 620039, in group A with order numbers 3 to 42, so both reports
    // run over several pages.
    for (int i = 0; i < 40; ++i)
        env.addPupil(QStringLiteral("6200%1").arg(i, 2, 10, QChar('0')), "6", "A", i + 3);
    auto f = openForm();
    // Writes the files under the directory named by TOLVANER_SHOTS when it is set, and under the
    // test root otherwise.
    const QString dir = qEnvironmentVariable("TOLVANER_SHOTS", env.root());
    for (auto [button, name] : {std::pair{f->RzButton1, "etiquetas"}, {f->BtnListado, "listado"}}) {
        const Document doc = run(button);
        const QString path = dir + "/" + name + ".pdf";
        Report::exportPdf(doc, path);
        // An empty result means every text of the Document was found in the PDF.
        const QString missing = PageText::missingFromPdf(doc, path);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        // Every pupil of the list is in the file.
        const QString words = ReportFiles::pdfWords(path).join(' ');
        for (int i = 0; i < 40; ++i)
            QVERIFY2(words.contains(QStringLiteral("6200%1").arg(i, 2, 10, QChar('0'))), name);
    }
}

// Values as long as the fields allow stay in their cells and on their
// lines, drawn smaller; a name of 50 characters keeps every word.
void TestEtiquetas::longValuesDrawnInTheirBoxes_data() {
    using namespace TextInk::Long;
    // Each row gives, in order, the field to overwrite, its long value, the box it lands in,
    // whether it must print whole, and whether to build labels instead of the list.
    TextInk::addColumns();
    QTest::addColumn<bool>("labels");
    QTest::newRow("list: name of 50") << "alumno" << kName50 << "alumno" << true << false;
    // The longest list name does not have to keep every word, unlike the 50-character name.
    QTest::newRow("list: longest name") << "alumno" << kListName << "alumno" << false << false;
    QTest::newRow("list: identification code") << "cie" << kCie << "cie" << true << false;
    QTest::newRow("list: number") << "numero" << kNumero << "numero" << true << false;
    QTest::newRow("list: group") << "grupo" << kGrupo << "Grupo" << true << false;
    QTest::newRow("label: identification code") << "cie" << kCie << "etiqueta" << true << true;
    QTest::newRow("label: group") << "grupo" << kGrupo << "etiqueta" << true << true;
}

void TestEtiquetas::longValuesDrawnInTheirBoxes() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, box);
    QFETCH(bool, mustBeWhole);
    QFETCH(bool, labels);
    // Builds the report straight from one in-memory row, with no form or database involved.
    Report::ListRows rows = pupilRowWith({{field, value}});
    const Document doc = labels ? Etiquetas::frxETIQUETA(rows) : Etiquetas::frxlistado(rows);
    const QString wrong = TextInk::printedByTheRule(doc, box, value, mustBeWhole);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

QTEST_MAIN(TestEtiquetas)
#include "test_etiquetas.moc"
