/*
 * Tests the pupils form (TFrmalumnos) by driving it as a user would and then checking both its
 * widgets and the rows read back through DMdatos->BDID. Each test builds its own TestEnv and opens
 * the form with openForm; most first fill the pupils table with addPupils. The grid Galu and the
 * dataset DMdatos->Talu stand on one current pupil, so many checks compare the grid's current
 * index, the yellow highlight read back from pixels, the name panel and Talu's fields with one
 * another. Message boxes are answered ahead of time with ScriptedDialogs::queueAnswer and read
 * back with takeShown. An Orden typed or picked through the "OrdenEditor" combo box is only
 * written into Talu's row (Edit state) until a move, a filter, a button or a close stores it.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "AlumnosForm.h"
#include "data/Datos.h"
#include "platform/Colors.h"
#include "report/Preview.h"
#include "school/Alumnos.h"
#include "school/Tutores.h"
#include "support/Faults.h"
#include "support/FormRun.h"
#include "support/Pixels.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/UserInput.h"
#include "support/Waits.h"

namespace {

// The school: pupils of both years stored out of their order; a group with
// a quote in its name; pupils with no group or an empty group.
void addPupils(TestEnv& env) {
    // The pupils are added out of year and group order, so the grid's ordering is tested rather
    // than the insert order. The last arguments are the sex and the measure code: "H" and "M" map
    // to sex items 0 and 1, while "X", "RE", "ACS" and none map to measure items 0, 1, 2 and -1,
    // as radioGroupsShowRow checks.
    env.addPupil("600003", "6", "B", 3, "C6003", "Ana", "Zamora", "Ruiz", "M", "X");
    env.addPupil("600001", "6", "A", 1, "C6001", "Luis", "Pérez", "Gil", "H", "RE");
    env.addPupil("600002", "6", "A", 2, "C6002", "Eva", "Sanz", "Mora", "M");
    // A group name with a quote must still reach 6th year's group list and filter to its one
    // pupil, as the "6º Primaria" row of yearAndGroups checks.
    env.addPupil("600004", "6", "O'B", 1, "C6004", "Pío", "Lago", "Paz", "H", "ACS");
    env.addPupil("300002", "3", "B", 2, "C3002", "Raúl", "Vega", "Sol", "H");
    env.addPupil("300001", "3", "A", 1, "C3001", "Inés", "Mar", "Río", "M");
    // Two kinds of pupil without a group: 300003 has an empty group and 300004 a NULL one (set
    // just below). Neither shows in 3rd year's group list, which stays {"A", "B"}, yet both stay
    // among the year's pupils.
    env.addPupil("300003", "3", "", 3, "C3003", "Sin", "Grupo", "Vacío", "H");
    env.addPupil("300004", "3", "C", 4, "C3004", "Sin", "Grupo", "Nulo", "H");
    // Set in the table after insertion. opensWithEveryPupil takes 300004 out before it compares
    // the order, because where a NULL group sorts is left to the data layer.
    DMdatos->BDID->exec(QStringLiteral("UPDATE alumnos SET grupo=NULL WHERE numero='300004'"));
}

// visualRect is in viewport coordinates, so every click built from this point goes to
// Galu->viewport(), not to Galu itself.
QPoint cellCentre(TFrmalumnos& f, int row, int col) {
    return f.Galu->visualRect(f.Galu->model()->index(row, col)).center();
}

// A QTest click sent straight to the viewport. userClickCell below goes through UserInput instead,
// and the tests that check the highlight or a list opened by the click use that path.
void clickCell(TFrmalumnos& f, int row, int col) {
    QTest::mouseClick(f.Galu->viewport(), Qt::LeftButton, {}, cellCentre(f, row, col));
}

// Looks the pupil up in the hidden column 0 of the current view and gives -1 when the view does
// not show it. The int cast narrows the qsizetype that indexOf returns.
int rowOf(TFrmalumnos& f, const QString& numero) { return int(numeros(f).indexOf(numero)); }

void userClickCell(TFrmalumnos& f, int row, int col) {
    UserInput::click(f.Galu->viewport(), cellCentre(f, row, col));
}

// The grid's cells drawn in the highlight's yellow, as (column, row).
QList<QPoint> yellowCells(TFrmalumnos& f) {
    // One shot of the grid serves every cell. Column 0 is hidden, so the loop starts at 1, and
    // each cell is sampled 3 pixels in from its top-left corner, clear of the grid line. Points
    // come out as (column, row), so a CIE highlight on row 2 is QPoint(1, 2). An empty list means
    // nothing is yellow.
    const WindowShot shot(f.Galu);
    QList<QPoint> out;
    for (int r = 0; r < f.Galu->model()->rowCount(); ++r)
        for (int c = 1; c < f.Galu->model()->columnCount(); ++c) {
            const QRect cell = f.Galu->visualRect(f.Galu->model()->index(r, c));
            if (shot.at(f.Galu->viewport(), cell.topLeft() + QPoint(3, 3)) == QColor(Qt::yellow))
                out << QPoint(c, r);
        }
    return out;
}

// The highlight, the grid's current cell, the table's current row, the name
// panel and BORRAR are all on the pupil, in the column given.
void allOnOnePupil(TFrmalumnos& f, const QString& numero, int col) {
    // A failed check here returns from this helper only. The calling test goes on, but QTest has
    // already recorded the failure.
    const int row = rowOf(f, numero);
    QVERIFY(row >= 0);
    QCOMPARE(f.Galu->currentIndex(), f.Galu->model()->index(row, col));
    QCOMPARE(yellowCells(f), QList<QPoint>{QPoint(col, row)});
    // Exactly one index may be selected, the current one, so a whole-row selection would fail
    // here.
    QCOMPARE(f.Galu->selectionModel()->selectedIndexes(), QModelIndexList{f.Galu->currentIndex()});
    QCOMPARE(DMdatos->Talu->text("numero"), numero);
    QCOMPARE(f.nombre->text(), DMdatos->Talu->text("nomb"));
    // Cancel is queued before the click, so the confirmation box answers itself and nothing is
    // deleted. The box must then name the surnames Talu holds, which shows that BORRAR acts on the
    // pupil the grid stands on.
    ScriptedDialogs::queueAnswer(QMessageBox::Cancel);
    f.BtnBorrar->click();
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.at(0).text.contains(DMdatos->Talu->text("ape1") + QLatin1Char(' ') +
                                       DMdatos->Talu->text("ape2")),
             qPrintable(shown.at(0).text));
}

// Types a value into the Orden cell of the pupil, as a user does: a click
// on the cell, the keys, then the key that leaves the cell (Enter unless
// told).
void typeOrden(TFrmalumnos& f, const QString& numero, const QString& text,
               Qt::Key leave = Qt::Key_Return) {
    // With "17", the '1' goes to the grid itself and must leave an OrdenEditor behind. The '7' and
    // the leaving key then go to whatever has focus, which is the editor.
    const int row = rowOf(f, numero);
    QVERIFY(row >= 0);
    clickCell(f, row, AluGrid::kOrdenColumn);
    QCOMPARE(f.Galu->currentIndex().column(), AluGrid::kOrdenColumn);
    QTest::keyClicks(f.Galu, text.left(1));
    auto* editor = f.Galu->findChild<QComboBox*>(QStringLiteral("OrdenEditor"));
    QVERIFY(editor);
    QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    QTest::keyClick(QApplication::focusWidget(), leave);
    // Once the cell is left, the editor may be deleted or only hidden, so either state counts as
    // closed.
    QTRY_VERIFY_WITH_TIMEOUT(
        !f.Galu->findChild<QComboBox*>(QStringLiteral("OrdenEditor")) ||
            !f.Galu->findChild<QComboBox*>(QStringLiteral("OrdenEditor"))->isVisible(),
        Waits::kHangMs);
}

// Reads the table directly, bypassing Talu, so a value only written into Talu's row is not seen.
// QList::value gives an empty row and then an invalid QVariant when no pupil matches.
QVariant storedNorden(const QString& numero) {
    return DMdatos->BDID
        ->select(QStringLiteral("SELECT norden FROM alumnos WHERE numero=?"), {numero})
        .value(0)
        .value(0);
}

// First column of the first row as an int, and 0 when the query returns no rows.
int count(const QString& sql, const QVariantList& params = {}) {
    return DMdatos->BDID->select(sql, params).value(0).value(0).toInt();
}

// Gives the pupil exactly one row in each results table, so the deletion tests expect a count of 1
// (kept) or 0 (deleted). The table name is spliced in with %1 because a bound parameter cannot
// stand for a table name.
void addResults(const QString& numero) {
    auto* db = DMdatos->BDID;
    for (const char* table : {"Respuestas", "Puntuacion", "Respu3", "Puntu3"})
        db->exec(QStringLiteral("INSERT INTO %1 (numero, cie) VALUES (?, ?)")
                     .arg(QString::fromLatin1(table)),
                 {numero, QStringLiteral("C") + numero});
    db->exec(QStringLiteral("INSERT INTO Observa6 (numero, observa) VALUES (?, 'obs')"), {numero});
}

int results(const QString& table, const QString& numero) {
    return count(QStringLiteral("SELECT count(*) FROM %1 WHERE numero=?").arg(table), {numero});
}

// Dark pixels in a grid cell: its text shows.
int inkIn(TFrmalumnos& f, int row, int col) {
    // Each side of the cell is shrunk by 2 pixels to leave out its border. A pixel counts as ink
    // when its gray level is under 100 of 255, so 0 means the cell's text cannot be seen.
    const QImage img = f.Galu->viewport()->grab().toImage();
    const QRect r = f.Galu->visualRect(f.Galu->model()->index(row, col)).adjusted(2, 2, -2, -2);
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 100) ++ink;
    return ink;
}

}  // namespace

// Each slot below is one QTest case. A slot whose name ends in _data feeds rows to the slot of the
// same name without it.
class TestAlumnos : public QObject {
    Q_OBJECT
private slots:
    // ReportPreview recording is turned on for each test and off after it, so takeRecorded sees
    // only the previews that test opened.
    void init() { ReportPreview::setRecording(true); }
    void cleanup() { ReportPreview::setRecording(false); }

    void opensWithEveryPupil();
    void emptyTableDoesNothing();
    void yearAndGroups_data();
    void yearAndGroups();
    void todosEmptiesGroupList();
    void emptyViewKeepsLastNames();
    void selectionRestsOnCieOrOrden();
    void highlightFollowsThePupil_data();
    void highlightFollowsThePupil();
    void ordenPendingUntilStored_data();
    void ordenPendingUntilStored();
    void ordenHeldUpStaysWithItsPupil();
    void ordenTypedThenArrowKey_data();
    void ordenTypedThenArrowKey();
    void ordenFromPickList();
    void ordenArrowOpensItsList_data();
    void ordenArrowOpensItsList();
    void ordenArrowAfterEscapeOpensItsList();
    void ordenRefusesNonNumbers_data();
    void ordenRefusesNonNumbers();
    void grabarKeepsNames();
    void samePupilNumberShowsOwnNames();
    void radioGroupsShowRow();
    void noMeasureDoesNotShow();
    void borrarQuestionAndCancel();
    void borrarByYear_data();
    void borrarByYear();
    void borrarIsOneTransaction_data();
    void borrarIsOneTransaction();
    void closingLeavesTaluClosed_data();
    void closingLeavesTaluClosed();
    void escapeDoesNotClose();
    void loadingErrorReturnsToTheMainWindow();
    void tutores();
    void lookOfForms();
    void onlySeleccionarIsUnderlined();
};

void TestAlumnos::opensWithEveryPupil() {
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    QCOMPARE(f->windowTitle(), QStringLiteral("ALUMNADO"));
    QCOMPARE(f->size(), QSize(1015, 748));
    QVERIFY(f->windowFlags() & Qt::WindowCloseButtonHint);
    // Ordered by year, group and order number (the index "alux").
    QStringList shown = numeros(*f);
    QVERIFY(shown.removeOne("300004"));  // no group: where the data layer sorts a Null
    // The order traced: year 3 gives group "" (300003), then "A" (300001), then "B" (300002). Year
    // 6 gives A with order 1 (600001), A with order 2 (600002), then B (600003) and O'B (600004).
    QCOMPARE(shown,
             QStringList({"300003", "300001", "300002", "600001", "600002", "600003", "600004"}));
    // Column 0 holds numero and stays hidden. The nine titles are therefore columns 1 to 9, which
    // puts Orden at column 9, the column the Orden tests use.
    QVERIFY(f->Galu->isColumnHidden(0));
    QStringList titles;
    for (int c = 1; c < f->Galu->model()->columnCount(); ++c)
        titles << f->Galu->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, QStringList({"CIE", "1º Apellido", "2º Apellido", "Nombre", "Sexo", "Curso",
                                  "Grupo", "M.A.", "Orden"}));
    QCOMPARE(f->Galu->columnWidth(2), 205);
    QCOMPARE(f->Galu->columnWidth(9), 45);
    QVERIFY(f->RGselItems.at(0)->isChecked());
    QCOMPARE(f->RGselItems.at(0)->palette().color(QPalette::Window), QColor(Qt::yellow));
    QCOMPARE(f->RGselItems.at(1)->palette().color(QPalette::Window),
             winColor(TFrmalumnos::kRGselColor));
    // No year is chosen yet, so the group list stays disabled.
    QVERIFY(!f->Cbgrupos->isEnabled());
    // The panel shows the first pupil, its edits and radio groups stay disabled.
    QVERIFY(f->Datosalu->isEnabled());
    // Which of 300003 and 300004 comes first depends on the NULL sort. Both share ape1 "Grupo", so
    // ape2 is compared with Talu and not with a fixed name.
    QCOMPARE(f->ape2->text(), DMdatos->Talu->text("ape2"));
    QCOMPARE(f->ape1->text(), QStringLiteral("Grupo"));
    QVERIFY(!f->ape1->isEnabled() && !f->nombre->isEnabled() && !f->RGMedidas->isEnabled() &&
            !f->RzDBRadioGroup1->isEnabled());
}

void TestAlumnos::emptyTableDoesNothing() {
    TestEnv env;
    // Only a centro row is inserted, so the pupils table is empty.
    DMdatos->BDID->exec(QStringLiteral(
        "INSERT INTO centro (codigo, deno, loca, provi) VALUES ('42000001','C','L','P')"));
    auto f = openForm();
    QCOMPARE(f->Galu->model()->rowCount(), 0);
    QVERIFY(!f->Datosalu->isEnabled());
    // "NO HAY DATOS" in grey across the grid.
    const QImage img = f->Galu->viewport()->grab().toImage();
    int grey = 0;
    // Only exact Qt::gray pixels are counted. Smoothed text edges miss that colour, so the
    // threshold of 100 is kept low.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)) == QColor(Qt::gray)) ++grey;
    QVERIFY(grey > 100);
    // Every action button is pressed on an empty grid. None may open a box, show a preview or
    // delete anything.
    for (QPushButton* b : {f->Btnacceder, f->BtnBorrar, f->RzButton1, f->BtnListado}) b->click();
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    QVERIFY(ReportPreview::takeRecorded().isEmpty());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM alumnos")), 0);
}

void TestAlumnos::yearAndGroups_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("year");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("inGroup");
    // Item 1 is 3rd year and item 2 is 6th year. 3rd year's list has no entry for the empty or
    // NULL group, and "C" is absent because 300004's group was set to NULL.
    QTest::newRow("3º primaria") << 1 << QStringList{"A", "B"}
                                 << QStringList{"300001", "300002", "300003", "300004"} << "B"
                                 << QStringList{"300002"};
    QTest::newRow("6º Primaria") << 2 << QStringList{"A", "B", "O'B"}
                                 << QStringList{"600001", "600002", "600003", "600004"} << "O'B"
                                 << QStringList{"600004"};
}

void TestAlumnos::yearAndGroups() {
    QFETCH(int, item);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, year);
    QFETCH(QString, group);
    QFETCH(QStringList, inGroup);
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    chooseScope(*f, item);
    QCOMPARE(f->RGselItems.at(item)->palette().color(QPalette::Window), QColor(Qt::yellow));
    QCOMPARE(f->RGselItems.at(0)->palette().color(QPalette::Window),
             winColor(TFrmalumnos::kRGselColor));
    QVERIFY(f->Cbgrupos->isEnabled());
    QCOMPARE(groupItems(*f), groups);
    // Choosing a year fills the group list but selects no group.
    QCOMPARE(f->Cbgrupos->currentIndex(), -1);
    QStringList inYear = numeros(*f);
    // Sorted before the comparison, because the order inside the year depends on where the NULL
    // group sorts.
    std::sort(inYear.begin(), inYear.end());
    QCOMPARE(inYear, year);
    QCOMPARE(f->Galu->currentIndex().row(), 0);

    chooseGroup(*f, group);
    QCOMPARE(numeros(*f), inGroup);
    // After a group is taken, focus goes to P4 and the name panel follows Talu's new pupil.
    QCOMPARE(f->focusWidget(), f->P4);
    QCOMPARE(f->ape1->text(), DMdatos->Talu->text("ape1"));

    // Clearing the group keeps the year, so the view holds every pupil of that year again.
    f->BtnBorrargrupo->click();
    QCOMPARE(f->Cbgrupos->currentIndex(), -1);
    QCOMPARE(numeros(*f).size(), year.size());
}

void TestAlumnos::todosEmptiesGroupList() {
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    // 6th year, group A, leaves 600001 and 600002. Going back to item 0 must empty and disable the
    // list, show all eight pupils again and drop Talu's filter.
    chooseScope(*f, 2);
    chooseGroup(*f, "A");
    QCOMPARE(numeros(*f).size(), 2);
    chooseScope(*f, 0);
    QCOMPARE(f->Cbgrupos->count(), 0);
    QVERIFY(!f->Cbgrupos->isEnabled());
    QCOMPARE(numeros(*f).size(), 8);
    QVERIFY(!DMdatos->Talu->filtered());
}

void TestAlumnos::emptyViewKeepsLastNames() {
    TestEnv env;
    // The only pupil is in 6th year, so choosing 3rd year below leaves the view empty.
    env.addPupil("600001", "6", "A", 1, "C1", "Luis", "Pérez", "Gil");
    auto f = openForm();
    QCOMPARE(f->nombre->text(), QStringLiteral("Luis"));
    chooseScope(*f, 1);  // no 3rd-year pupil
    QCOMPARE(f->Galu->model()->rowCount(), 0);
    QVERIFY(!f->Datosalu->isEnabled());
    QCOMPARE(f->ape1->text(), QStringLiteral("Pérez"));
    QCOMPARE(f->nombre->text(), QStringLiteral("Luis"));
    // An empty view: nothing to store or delete, nothing to print.
    ScriptedDialogs::queueAnswer(QMessageBox::Ok);
    for (QPushButton* b : {f->Btnacceder, f->BtnBorrar, f->RzButton1, f->BtnListado}) b->click();
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    QVERIFY(ReportPreview::takeRecorded().isEmpty());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM alumnos")), 1);
}

void TestAlumnos::selectionRestsOnCieOrOrden() {
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    const int row = rowOf(*f, "300001");
    for (int col = 1; col <= 9; ++col) {
        userClickCell(*f, row, col);
        // Any click outside Orden lands on CIE. For example, a click on Nombre (column 4) leaves
        // the current column at 1, and only column 9 keeps its own column.
        const int expected = col == 9 ? 9 : 1;
        QCOMPARE(f->Galu->currentIndex().column(), expected);
        QCOMPARE(f->Galu->currentIndex().row(), row);
        // The highlight is where the selection rests, not where the click was.
        QCOMPARE(yellowCells(*f), QList<QPoint>{QPoint(expected, row)});
        UserInput::key(f->Galu, Qt::Key_Escape);  // an Orden list opened by the click
    }
    // Tabbing on from CIE comes back to CIE.
    userClickCell(*f, row, 1);
    UserInput::key(f->Galu, Qt::Key_Tab);
    QCOMPARE(f->Galu->currentIndex().column(), 1);
    QCOMPARE(yellowCells(*f), QList<QPoint>{QPoint(1, row)});
    QCOMPARE(DMdatos->Talu->text("numero"), QStringLiteral("300001"));
}

void TestAlumnos::highlightFollowsThePupil_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("clicked");
    // 600001 goes from the first row to the second once its Orden 8 is
    // stored: the pupil clicked is then on another row than the click.
    QTest::newRow("next row, CIE") << 1 << 1 << "600002";
    QTest::newRow("next row, Nombre") << 1 << 4 << "600002";
    QTest::newRow("next row, Orden") << 1 << 9 << "600002";
    // 600003 is in group B, so the swap of the two A rows leaves row 2 unchanged.
    QTest::newRow("a row the move leaves alone") << 2 << 1 << "600003";
}

void TestAlumnos::highlightFollowsThePupil() {
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, clicked);
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    chooseScope(*f, 2);
    QCOMPARE(numeros(*f), QStringList({"600001", "600002", "600003", "600004"}));
    // The 8 is only pending here. allOnOnePupil must still find everything on 600001, at CIE,
    // before any store.
    typeOrden(*f, "600001", "8");
    QTRY_COMPARE_WITH_TIMEOUT(f->focusWidget(), f->P4, Waits::kHangMs);
    allOnOnePupil(*f, "600001", 1);

    // This click is what stores the pending Orden, so the table holds 8 afterwards and the rows
    // have swapped.
    userClickCell(*f, row, col);
    QCOMPARE(storedNorden("600001").toInt(), 8);
    QCOMPARE(numeros(*f), QStringList({"600002", "600001", "600003", "600004"}));
    UserInput::key(f->Galu, Qt::Key_Escape);  // an Orden list opened by the click
    allOnOnePupil(*f, clicked, col == 9 ? 9 : 1);
}
// How a pending Orden gets stored.
enum class Store { MoveRow, Filter, Grabar, Salir, CloseBox };

void TestAlumnos::ordenPendingUntilStored_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("another pupil") << int(Store::MoveRow);
    QTest::newRow("filter") << int(Store::Filter);
    QTest::newRow("GRABAR MODIFICACIONES") << int(Store::Grabar);
    QTest::newRow("SALIR") << int(Store::Salir);
    QTest::newRow("close box") << int(Store::CloseBox);
}

void TestAlumnos::ordenPendingUntilStored() {
    QFETCH(int, how);
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    // 600002 is stored with Orden 2. The 17 stays in Talu and in the grid cell until one of the
    // five ways below stores it.
    typeOrden(*f, "600002", "17");
    // Written into the row, not yet stored; the selection goes back to CIE.
    QCOMPARE(DMdatos->Talu->state(), Dataset::State::Edit);
    QCOMPARE(DMdatos->Talu->text("norden"), QStringLiteral("17"));
    QCOMPARE(storedNorden("600002").toInt(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(f->Galu->currentIndex().column(), 1, Waits::kHangMs);
    QCOMPARE(f->focusWidget(), f->P4);
    QCOMPARE(column(*f, 9).at(rowOf(*f, "600002")), QStringLiteral("17"));

    // Every way must store 17 with no box. SALIR and the close box store it as the form closes,
    // which is why the table is read after the close.
    switch (Store(how)) {
        case Store::MoveRow:
            clickCell(*f, rowOf(*f, "300001"), 1);
            // The grid stands on the pupil clicked, whatever the new order.
            QCOMPARE(DMdatos->Talu->text("numero"), QStringLiteral("300001"));
            break;
        case Store::Filter:
            chooseScope(*f, 2);
            break;
        case Store::Grabar:
            f->Btnacceder->click();
            break;
        case Store::Salir:
            f->BtnSalir->click();
            break;
        case Store::CloseBox:
            QVERIFY(f->close());
            break;
    }
    // Checked in the table itself, whichever way stored it.
    QCOMPARE(storedNorden("600002").toInt(), 17);
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    // Nothing else moved.
    QCOMPARE(storedNorden("600001").toInt(), 1);
    QCOMPARE(count("SELECT count(*) FROM alumnos"), 8);
}

// Another program holds the file: storing the pending Orden on a move to
// another pupil, or on SALIR, says that nothing was saved and leaves the grid
// and the table on the pupil whose Orden it is; once that program lets go,
// the next move stores it.
void TestAlumnos::ordenHeldUpStaysWithItsPupil() {
    TestEnv env;
    addPupils(env);
    // A busy timeout of 20 keeps each write that the reader blocks short.
    DMdatos->BDID->setBusyTimeout(20);
    auto f = openForm();
    typeOrden(*f, "600002", "17");
    QTRY_COMPARE_WITH_TIMEOUT(f->Galu->currentIndex().column(), 1, Waits::kHangMs);
    auto reader = std::make_unique<ReadingProgram>(env.databasePath(), env.key());
    QVERIFY2(reader->ok(), qPrintable(reader->why()));
    // QVERIFY inside this lambda returns from the lambda only, so the test checks
    // currentTestFailed after each call and stops there.
    const auto heldUp = [&](const char* what) {
        const auto shown = ScriptedDialogs::takeShown();
        QVERIFY2(shown.size() == 1, what);
        QVERIFY2(shown.at(0).text.startsWith("No se han guardado los cambios: la base de datos"),
                 qPrintable(shown.at(0).text));
        QVERIFY2(f->isVisible(), what);
        QCOMPARE(f->Galu->currentIndex().row(), rowOf(*f, "600002"));
        QCOMPARE(DMdatos->Talu->text("numero"), QStringLiteral("600002"));
        QCOMPARE(DMdatos->Talu->state(), Dataset::State::Edit);
        QCOMPARE(storedNorden("600002").toInt(), 2);
    };
    // The move to another pupil must fail and keep everything on 600002 with 17 still pending.
    clickCell(*f, rowOf(*f, "300001"), 1);
    heldUp("another pupil");
    if (QTest::currentTestFailed()) return;
    f->BtnSalir->click();
    heldUp("SALIR");
    if (QTest::currentTestFailed()) return;

    // With the reader gone, the same click must store 17 with no box and move to 300001.
    reader.reset();
    clickCell(*f, rowOf(*f, "300001"), 1);
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    QCOMPARE(DMdatos->Talu->text("numero"), QStringLiteral("300001"));
    QCOMPARE(storedNorden("600002").toInt(), 17);
}

void TestAlumnos::ordenTypedThenArrowKey_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("step");
    // Down steps to the next row and Up to the one before. Around 600002 in the full view these
    // are 600003 and 600001, both in 6th year, so the NULL group's place does not matter.
    QTest::newRow("Down") << int(Qt::Key_Down) << 1;
    QTest::newRow("Up") << int(Qt::Key_Up) << -1;
}

// An arrow key after a typed Orden moves to the pupil above or below, and
// the number typed (not the list's item next to the stored one) is what is
// stored, as with a click on that pupil.
void TestAlumnos::ordenTypedThenArrowKey() {
    QFETCH(int, key);
    QFETCH(int, step);
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    const QString next = numeros(*f).value(rowOf(*f, "600002") + step);
    const QVariant nextOrden = storedNorden(next);
    QVERIFY(!next.isEmpty());
    // The arrow key itself stores 28 at once: Talu is back in Browse and the table holds 28 before
    // SALIR is pressed.
    typeOrden(*f, "600002", "28", Qt::Key(key));
    QTRY_COMPARE_WITH_TIMEOUT(f->Galu->currentIndex().column(), 1, Waits::kHangMs);
    QCOMPARE(DMdatos->Talu->text("numero"), next);
    QCOMPARE(f->Galu->currentIndex().row(), rowOf(*f, next));
    QCOMPARE(yellowCells(*f), QList<QPoint>{QPoint(1, rowOf(*f, next))});
    QCOMPARE(column(*f, AluGrid::kOrdenColumn).at(rowOf(*f, "600002")), QStringLiteral("28"));
    QCOMPARE(DMdatos->Talu->state(), Dataset::State::Browse);
    QCOMPARE(storedNorden("600002").toInt(), 28);
    f->BtnSalir->click();
    QCOMPARE(storedNorden("600002").toInt(), 28);
    // The neighbour's Orden, read before typing, must be unchanged. So the arrow moved to the
    // pupil and did not step through the pick list.
    QCOMPARE(storedNorden(next), nextOrden);
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
}

void TestAlumnos::ordenFromPickList() {
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    const int row = rowOf(*f, "600003");
    // The first click makes the cell current. The second click, 6 pixels in from its right edge,
    // hits the drop-down button.
    clickCell(*f, row, AluGrid::kOrdenColumn);
    // The cell's drop-down button opens the list of "1" to "35".
    const QRect cell = f->Galu->visualRect(f->Galu->model()->index(row, AluGrid::kOrdenColumn));
    QTest::mouseClick(f->Galu->viewport(), Qt::LeftButton, {},
                      QPoint(cell.right() - 6, cell.center().y()));
    auto* editor = f->Galu->findChild<QComboBox*>(QStringLiteral("OrdenEditor"));
    QVERIFY(editor);
    QTRY_VERIFY_WITH_TIMEOUT(editor->view()->isVisible(), Waits::kHangMs);
    QCOMPARE(editor->count(), 35);
    QCOMPARE(editor->itemText(34), QStringLiteral("35"));
    // Item 4 of the list "1" to "35" is "5".
    editor->view()->setCurrentIndex(editor->model()->index(4, 0));
    QTest::keyClick(editor->view(), Qt::Key_Return);
    // Taken at once, without a further key.
    QTRY_COMPARE_WITH_TIMEOUT(DMdatos->Talu->state(), Dataset::State::Edit, Waits::kHangMs);
    QCOMPARE(DMdatos->Talu->text("norden"), QStringLiteral("5"));
    // Return on the list only writes the value into Talu; SALIR stores it.
    f->BtnSalir->click();
    QCOMPARE(storedNorden("600003").toInt(), 5);
}

void TestAlumnos::ordenArrowOpensItsList_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("typedBefore");
    // from is the row clicked first, on its CIE: 1 is the row whose arrow is clicked next, 0
    // another row. typedBefore types 600001's own Orden 1 instead of clicking, which leaves an
    // edit just finished.
    QTest::newRow("its own row") << 1 << false;
    QTest::newRow("another row") << 0 << false;
    QTest::newRow("just after an Orden typed") << 0 << true;
}

void TestAlumnos::ordenArrowOpensItsList() {
    QFETCH(int, from);
    QFETCH(bool, typedBefore);
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    // In the 6th-year view, row 1 is 600002, the pupil whose arrow is clicked below.
    chooseScope(*f, 2);
    if (typedBefore) {
        typeOrden(*f, "600001", "1");
        QTRY_COMPARE_WITH_TIMEOUT(f->focusWidget(), f->P4, Waits::kHangMs);
    } else {
        userClickCell(*f, from, 1);
    }
    // One click on the arrow of the second row's Orden cell.
    const QRect cell = f->Galu->visualRect(f->Galu->model()->index(1, AluGrid::kOrdenColumn));
    UserInput::click(f->Galu->viewport(), QPoint(cell.right() - 6, cell.center().y()));
    QComboBox* editor = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (editor = f->Galu->findChild<QComboBox*>(QStringLiteral("OrdenEditor"))) &&
            editor->view()->isVisible(),
        Waits::kHangMs);
    // A single click must open row 1's list whatever came before, and leave Talu on 600002 in
    // Browse state until something is picked.
    QCOMPARE(f->Galu->currentIndex(), f->Galu->model()->index(1, AluGrid::kOrdenColumn));
    QCOMPARE(f->Galu->selectionModel()->selectedIndexes(),
             QModelIndexList{f->Galu->currentIndex()});
    QCOMPARE(DMdatos->Talu->text("numero"), QStringLiteral("600002"));
    QCOMPARE(DMdatos->Talu->state(), Dataset::State::Browse);
    // What is picked is written into that pupil's row.
    editor->view()->setCurrentIndex(editor->model()->index(6, 0));
    UserInput::key(editor->view(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(DMdatos->Talu->state(), Dataset::State::Edit, Waits::kHangMs);
    QCOMPARE(DMdatos->Talu->text("numero"), QStringLiteral("600002"));
    QCOMPARE(DMdatos->Talu->text("norden"), QStringLiteral("7"));
    QTRY_COMPARE_WITH_TIMEOUT(yellowCells(*f), QList<QPoint>{QPoint(1, 1)}, Waits::kHangMs);
}

// A list closed with Escape leaves nothing to write: one click on another
// row's arrow opens that row's list, where the current cell now is.
void TestAlumnos::ordenArrowAfterEscapeOpensItsList() {
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    chooseScope(*f, 2);
    const auto arrow = [&](int row) {
        const QRect cell = f->Galu->visualRect(f->Galu->model()->index(row, AluGrid::kOrdenColumn));
        return QPoint(cell.right() - 6, cell.center().y());
    };
    const auto openList = [&]() -> QComboBox* {
        auto* editor = f->Galu->findChild<QComboBox*>(QStringLiteral("OrdenEditor"));
        return editor && editor->isVisible() && editor->view()->isVisible() ? editor : nullptr;
    };

    // Row 0's list is opened and closed with Escape, so nothing gets written into 600001.
    UserInput::click(f->Galu->viewport(), arrow(0));
    QTRY_VERIFY_WITH_TIMEOUT(openList(), Waits::kHangMs);
    UserInput::key(openList()->view(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!openList(), Waits::kHangMs);

    UserInput::click(f->Galu->viewport(), arrow(1));
    QTRY_VERIFY_WITH_TIMEOUT(openList(), Waits::kHangMs);
    QCOMPARE(f->Galu->currentIndex(), f->Galu->model()->index(1, AluGrid::kOrdenColumn));
    // The highlighted cell is the one under the open list; no CIE is yellow.
    QCOMPARE(f->Galu->selectionModel()->selectedIndexes(),
             QModelIndexList{f->Galu->currentIndex()});
    QCOMPARE(yellowCells(*f), QList<QPoint>{});
    QCOMPARE(DMdatos->Talu->text("numero"), QStringLiteral("600002"));
    QCOMPARE(DMdatos->Talu->state(), Dataset::State::Browse);
}

void TestAlumnos::ordenRefusesNonNumbers_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("refused");
    // The list ends at 35, yet 40 typed by hand is still stored. Letters, 40000 and a decimal
    // comma each open one box naming the text typed, and the table keeps 600002's order 2.
    QTest::newRow("pick list") << "35" << QVariant(35) << false;
    QTest::newRow("beyond the list") << "40" << QVariant(40) << false;
    QTest::newRow("letters") << "7a" << QVariant(2) << true;
    QTest::newRow("too big") << "40000" << QVariant(2) << true;
    QTest::newRow("decimal") << "2,5" << QVariant(2) << true;
}

void TestAlumnos::ordenRefusesNonNumbers() {
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(bool, refused);
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    typeOrden(*f, "600002", typed);
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), refused ? 1 : 0);
    if (refused) QVERIFY(shown.at(0).text.contains(typed));
    // GRABAR stores whatever is pending, so a refused value must have left nothing pending.
    f->Btnacceder->click();
    QCOMPARE(storedNorden("600002"), stored);
}

void TestAlumnos::grabarKeepsNames() {
    TestEnv env;
    env.addPupil("600001", "6", "A", 1, "C1", "Luis", "Pérez", "Gil");
    // ape2 is set to NULL and the name given spaces on both sides before the form opens, so GRABAR
    // must write back exactly what it loaded.
    DMdatos->BDID->exec("UPDATE alumnos SET ape2=NULL, nomb=' Luis ' WHERE numero='600001'");
    auto f = openForm();
    f->Btnacceder->click();
    const auto row = DMdatos->BDID->select("SELECT ape1, ape2, nomb FROM alumnos").value(0);
    QCOMPARE(row.at(0).toString(), QStringLiteral("Pérez"));
    QVERIFY(row.at(1).isNull());                               // an empty edit writes nothing
    QCOMPARE(row.at(2).toString(), QStringLiteral(" Luis "));  // written untrimmed
}

void TestAlumnos::samePupilNumberShowsOwnNames() {
    TestEnv env;
    // Two pupils share numero "1". Orders 1 and 2 put Luis on row 0 and Eva on row 1.
    env.addPupil("1", "6", "A", 1, "C1", "Luis", "Pérez", "Gil");
    env.addPupil("1", "6", "A", 2, "C2", "Eva", "Sanz", "Mora");
    auto f = openForm();
    clickCell(*f, 1, 1);
    QCOMPARE(f->nombre->text(), QStringLiteral("Eva"));
    f->Btnacceder->click();
    // One row of each name proves that GRABAR wrote neither pupil's names over the other's.
    QCOMPARE(count("SELECT count(*) FROM alumnos WHERE nomb='Eva' AND ape1='Sanz'"), 1);
    QCOMPARE(count("SELECT count(*) FROM alumnos WHERE nomb='Luis' AND ape1='Pérez'"), 1);
}

void TestAlumnos::radioGroupsShowRow() {
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    const struct {
        const char* numero;
        int medidas;
        int sexo;
    } cases[] = {{"600001", 1, 0}, {"600003", 0, 1}, {"600004", 2, 0}, {"600002", -1, 1}};
    for (const auto& c : cases) {
        clickCell(*f, rowOf(*f, c.numero), 1);
        QCOMPARE(f->RGMedidas->itemIndex(), c.medidas);
        QCOMPARE(f->RzDBRadioGroup1->itemIndex(), c.sexo);
    }
    QStringList captions;
    for (auto* b : f->RGMedidas->buttons()) captions << b->text();
    QCOMPARE(captions, QStringList({"SIN medidas", "Refuerzo educativo",
                                    "Adaptación curricular significativa",
                                    "Desconocimiento de la Lengua castellana",
                                    "Adaptación de acceso", "Programa de ampliación"}));
}

void TestAlumnos::noMeasureDoesNotShow() {
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    // 300001 is made current, so none of the measure cells checked below is drawn in the
    // selection's yellow.
    clickCell(*f, rowOf(*f, "300001"), 1);
    // "X" is drawn in its background's colour; "RE" and "ACS" show.
    QCOMPARE(inkIn(*f, rowOf(*f, "600003"), 8), 0);
    QVERIFY(inkIn(*f, rowOf(*f, "600001"), 8) > 0);
    QVERIFY(inkIn(*f, rowOf(*f, "600004"), 8) > 0);
    // The selected cell is yellow.
    const QImage img = f->Galu->viewport()->grab().toImage();
    const QRect r = f->Galu->visualRect(f->Galu->currentIndex());
    QCOMPARE(QColor(img.pixel(r.left() + 3, r.top() + 3)), QColor(Qt::yellow));
}

void TestAlumnos::borrarQuestionAndCancel() {
    TestEnv env;
    addPupils(env);
    addResults("600001");
    auto f = openForm();
    // 600001 has results, so the counts below show that Cancel deleted nothing.
    clickCell(*f, rowOf(*f, "600001"), 1);
    ScriptedDialogs::queueAnswer(QMessageBox::Cancel);
    f->BtnBorrar->click();
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).caption, QStringLiteral("Borrar profesor/a"));
    QCOMPARE(shown.at(0).icon, QMessageBox::Warning);
    QCOMPARE(shown.at(0).buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(shown.at(0).text,
             QStringLiteral("¿Quiere BORRAR todos los datos del alumno/a  Pérez Gil,Luis ?"));
    QCOMPARE(count("SELECT count(*) FROM alumnos"), 8);
    QCOMPARE(results("Respuestas", "600001"), 1);
}

void TestAlumnos::borrarByYear_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QStringList>("emptied");
    QTest::addColumn<QStringList>("kept");
    // A 6th-year pupil loses Respuestas, Puntuacion and Observa6 but keeps Respu3 and Puntu3, and
    // a 3rd-year pupil the reverse. 600002 also gets results as a bystander, and all of them must
    // stay.
    QTest::newRow("6th year") << "600001" << QStringList{"Respuestas", "Puntuacion", "Observa6"}
                              << QStringList{"Respu3", "Puntu3"};
    QTest::newRow("3rd year") << "300001" << QStringList{"Respu3", "Puntu3"}
                              << QStringList{"Respuestas", "Puntuacion", "Observa6"};
}

void TestAlumnos::borrarByYear() {
    QFETCH(QString, numero);
    QFETCH(QStringList, emptied);
    QFETCH(QStringList, kept);
    TestEnv env;
    addPupils(env);
    addResults(numero);
    addResults("600002");
    auto f = openForm();
    chooseScope(*f, 2);  // also from a filtered view
    chooseScope(*f, 0);
    clickCell(*f, rowOf(*f, numero), 1);
    ScriptedDialogs::queueAnswer(QMessageBox::Ok);
    f->BtnBorrar->click();
    const auto shown = ScriptedDialogs::takeShown();
    // The confirmation comes first and the done message second.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(1).text, QStringLiteral("Datos borrados"));
    QCOMPARE(count("SELECT count(*) FROM alumnos WHERE numero=?", {numero}), 0);
    // Eight pupils before, seven after.
    QCOMPARE(count("SELECT count(*) FROM alumnos"), 7);
    QVERIFY(!numeros(*f).contains(numero));
    for (const QString& t : emptied) QCOMPARE(results(t, numero), 0);
    for (const QString& t : kept) QCOMPARE(results(t, numero), 1);
    for (const QString& t : emptied + kept) QCOMPARE(results(t, "600002"), 1);
}

void TestAlumnos::borrarIsOneTransaction_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("says");
    // The pupil's own row refuses to go: none of his results may go either.
    QTest::newRow("pupil's row refused") << "trigger"
                                         << "bloqueado";
    // Another program reads the file through the commit of all of it.
    QTest::newRow("reader through the commit") << "reader"
                                               << "No se han guardado los cambios: la base de "
                                                  "datos";
}

void TestAlumnos::borrarIsOneTransaction() {
    QFETCH(QString, fault);
    QFETCH(QString, says);
    TestEnv env;
    addPupils(env);
    addResults("600001");
    std::unique_ptr<ReadingProgram> reader;
    if (fault == "reader") {
        // Short busy timeout, as in ordenHeldUpStaysWithItsPupil, while the reader holds the file
        // through the commit.
        DMdatos->BDID->setBusyTimeout(20);
        reader = std::make_unique<ReadingProgram>(env.databasePath(), env.key());
        QVERIFY2(reader->ok(), qPrintable(reader->why()));
    } else {
        // A trigger that aborts every DELETE on alumnos with the text 'bloqueado', which the error
        // box must then contain.
        DMdatos->BDID->exec(
            "CREATE TRIGGER keep BEFORE DELETE ON alumnos BEGIN SELECT RAISE(ABORT, "
            "'bloqueado'); END");
    }
    auto f = openForm();
    clickCell(*f, rowOf(*f, "600001"), 1);
    ScriptedDialogs::queueAnswer(QMessageBox::Ok);
    f->BtnBorrar->click();
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 2);
    // The error box, not "Datos borrados".
    QVERIFY2(shown.at(1).text.contains(says), qPrintable(shown.at(1).text));
    // The failure may not leave a transaction open, or the retry below would run inside it.
    QVERIFY(!DMdatos->BDID->inTransaction());
    for (const char* t : {"Respuestas", "Puntuacion", "Observa6"})
        QCOMPARE(results(QString::fromLatin1(t), "600001"), 1);
    // Grid, Talu and form all stay on the pupil, so the same BORRAR press can be repeated.
    QVERIFY(numeros(*f).contains("600001"));
    QCOMPARE(DMdatos->Talu->text("numero"), QStringLiteral("600001"));
    QVERIFY(f->isVisible());
    // Once the fault is gone, a second press completes it.
    if (reader)
        reader.reset();
    else
        DMdatos->BDID->exec("DROP TRIGGER keep");
    ScriptedDialogs::queueAnswer(QMessageBox::Ok);
    f->BtnBorrar->click();
    QCOMPARE(ScriptedDialogs::takeShown().last().text, QStringLiteral("Datos borrados"));
    QCOMPARE(results("Respuestas", "600001"), 0);
    QCOMPARE(count("SELECT count(*) FROM alumnos WHERE numero='600001'"), 0);
}

void TestAlumnos::closingLeavesTaluClosed_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("SALIR") << false;
    QTest::newRow("close box") << true;
}

void TestAlumnos::closingLeavesTaluClosed() {
    QFETCH(bool, closeBox);
    TestEnv env;
    addPupils(env);
    {
        auto f = openForm();
        // 3rd year, group A: the filter that closing must drop.
        chooseScope(*f, 1);
        chooseGroup(*f, "A");
        QVERIFY(DMdatos->Talu->filtered());
        if (closeBox) {
            QVERIFY(f->close());
        } else {
            f->BtnSalir->click();
        }
        QVERIFY(!f->isVisible());
        QVERIFY(!DMdatos->Talu->active());
        QVERIFY(!DMdatos->Talu->filtered());
    }
    // The next opening shows every pupil.
    auto again = openForm();
    QCOMPARE(numeros(*again).size(), 8);
    QVERIFY(again->RGselItems.at(0)->isChecked());
}

void TestAlumnos::escapeDoesNotClose() {
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    // Escape is sent both to the form and to the grid; neither may close the form or deactivate
    // Talu.
    QTest::keyClick(f.get(), Qt::Key_Escape);
    QTest::keyClick(f->Galu, Qt::Key_Escape);
    QVERIFY(f->isVisible());
    QVERIFY(DMdatos->Talu->active());
}

// A pupils form that cannot load closes itself: the run that opened it ends
// and the error shows, also while the error box lets the message loop turn.
void TestAlumnos::loadingErrorReturnsToTheMainWindow() {
    TestEnv env;
    // Without the pupils table the form cannot load. FormRun gives an empty string when the run
    // ended with that loading error, and otherwise says what went wrong.
    DMdatos->BDID->exec(QStringLiteral("DROP TABLE alumnos"));
    const QString wrong = FormRun::endsWithItsLoadingError(std::make_unique<TFrmalumnos>(),
                                                           QStringLiteral("alumnos"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QVERIFY(!DMdatos->Talu->active());
}

void TestAlumnos::tutores() {
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    bool seen = false;
    // The zero timer fires inside the modal loop that the RzButton2 click starts, so the checks
    // run while TFrmTutores is the active modal widget. A QVERIFY that fails here returns from the
    // lambda only, which leaves seen false for the check after the click.
    QTimer::singleShot(0, [&] {
        auto* t = qobject_cast<TFrmTutores*>(QApplication::activeModalWidget());
        QVERIFY(t);
        seen = true;
        QCOMPARE(t->windowTitle(), QStringLiteral("Tutores de los grupos"));
        QCOMPARE(t->size(), QSize(1016, 675));
        QVERIFY(!(t->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(t->palette().color(QPalette::Window), winColor(16508618));
        // Only SALIR closes it.
        QTest::keyClick(t, Qt::Key_Escape);
        QVERIFY(t->isVisible());
        // SALIR ends the modal loop, so the click on RzButton2 can return.
        t->BtnSalir->click();
    });
    f->RzButton2->click();
    QVERIFY(seen);
    QVERIFY(f->findChildren<TFrmTutores*>().isEmpty());  // freed after its use
    QVERIFY(f->isVisible());
}

void TestAlumnos::lookOfForms() {
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    chooseScope(*f, 2);
    clickCell(*f, 1, 1);
    // Screenshots are saved only when TOLVANER_SHOTS names a folder; the colour and caption checks
    // run every time.
    const QString dir = qEnvironmentVariable("TOLVANER_SHOTS");
    if (!dir.isEmpty()) {
        f->grab().save(dir + "/alumnos.png");
        TFrmTutores t;
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t, Waits::kHangMs));
        t.grab().save(dir + "/tutores.png");
    }
    QCOMPARE(f->palette().color(QPalette::Window), winColor(15719891));
    QCOMPARE(f->Datosalu->palette().color(QPalette::Window), winColor(10482173));
    // The caption includes its trailing space.
    QCOMPARE(f->RzButton1->text(), QStringLiteral("IMPRIMIR ETIQUETAS "));
}

// "SELECCIONAR" alone is underlined: nothing inside its group takes the
// style, the open group list included.
void TestAlumnos::onlySeleccionarIsUnderlined() {
    TestEnv env;
    addPupils(env);
    auto f = openForm();
    chooseScope(*f, 2);
    // The popup is opened so that its view and viewport, added by hand below, are checked along
    // with RGsel's children.
    f->Cbgrupos->showPopup();
    QTRY_VERIFY_WITH_TIMEOUT(f->Cbgrupos->view()->isVisible(), Waits::kHangMs);
    QList<QWidget*> inside = f->RGsel->findChildren<QWidget*>();
    inside << f->Cbgrupos->view() << f->Cbgrupos->view()->viewport();
    for (QWidget* w : inside)
        QVERIFY2(!w->font().underline(),
                 qPrintable(w->objectName() + " " + w->metaObject()->className()));
    f->Cbgrupos->hidePopup();
    // The caption is: a row of dark pixels under its whole word.
    const QImage img = WindowShot(f->RGsel).of(f->RGsel);
    int longest = 0;
    // Only rows above the first radio item are scanned, which is where the group's caption is
    // drawn. run restarts at each row and at each light pixel, so longest is the widest horizontal
    // run of dark pixels; over 60 means a line under the whole word.
    for (int y = 0; y < f->RGselItems.at(0)->y(); ++y) {
        int run = 0;
        for (int x = 0; x < img.width(); ++x) {
            run = qGray(img.pixel(x, y)) < 100 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    QVERIFY2(longest > 60, qPrintable(QString::number(longest)));
}

// QTEST_MAIN builds the application and runs the slots. The moc include is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestAlumnos)
#include "test_alumnos.moc"
