/*
 * Drives the pupil list form TFrmCali00 through its three setups (marking 3rd year, marking 6th
 * year, 6th-year reports) against a fresh TestEnv per test. Helpers in the anonymous namespace
 * seed pupils and observations straight through DMdatos->BDID, open the form through the matching
 * setup function, and act on it as a user would: picking or dismissing groups in Cbgruposx,
 * clicking grid rows or header ticks, typing into MEMO6. Checks then read back the grid model, the
 * current record of DMdatos->Q3 or Q6, the Observa6 rows, the messages captured by ScriptedDialogs
 * and the recorded report documents. Each test builds its TestEnv first, then seeds data, then
 * opens the form.
 */
#include <QAbstractItemView>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <memory>

#include "data/Datos.h"
#include "grading/Cali00.h"
#include "grading/Cali00Setup.h"
#include "grading/Calificar3.h"
#include "grading/Calificar6.h"
#include "report/Preview.h"
#include "support/Faults.h"
#include "support/FormRun.h"
#include "support/PageText.h"
#include "support/Pixels.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

namespace {

// Selects which of the three setup functions prepares the form; test data carry it as an int
// column and tests cast it back with Mode(mode).
enum class Mode { Calificar3, Calificar6, Informes6 };

// Must run before the form is shown or run, as openList and loadingErrorReturnsToTheMainWindow do
// it; each of the three modes has its own setup call.
void setUp(TFrmCali00* form, Mode mode) {
    switch (mode) {
        case Mode::Calificar3:
            setUpCalificar3(form);
            break;
        case Mode::Calificar6:
            setUpCalificar6(form);
            break;
        case Mode::Informes6:
            setUpInformes6(form);
            break;
    }
}

// The year's pupils, stored out of their order so that the list must sort
// them; 3rd-year pupils share groups' names to show they stay apart.
void addPupils(TestEnv& env) {
    // Arguments are numero, year, group and order number; 600004's group holds an apostrophe so
    // the filter is checked with a quote in its text, and 600005's group is the empty text.
    env.addPupil("600003", "6", "6B", 3);
    env.addPupil("600001", "6", "6A", 1);
    env.addPupil("600002", "6", "6A", 2);
    env.addPupil("600004", "6", "O'B", 4);
    env.addPupil("600005", "6", "", 5);
    env.addPupil("600006", "6", "6B", 6);
    // Turns 600006's group into NULL, unlike 600005's empty text: closing the group list without a
    // choice lists only 600005, and neither pupil adds an item to the group list.
    DMdatos->BDID->exec(QStringLiteral("UPDATE alumnos SET grupo=NULL WHERE numero='600006'"));
    env.addPupil("300002", "3", "3A", 2);
    env.addPupil("300001", "3", "3B", 1);
    // 300003 sits in group 6A, a 6th-year name, so the 3rd-year filter on 6A must still return
    // only 300003.
    env.addPupil("300003", "3", "6A", 3);
}

// Stores one observation row directly with bound placeholders; nothing here stops a second row for
// the same numero, which observations() would then expose.
void addObservation(const QString& numero, const QString& text) {
    DMdatos->BDID->exec(QStringLiteral("INSERT INTO Observa6 (numero, observa) VALUES (?,?)"),
                        {numero, text});
}

// numero -> observa of every stored observation row (a second row for one
// pupil shows as a count above one).
QList<QVariantList> observations() {
    // rowid as the second key keeps the rows of one pupil in insertion order, so the list
    // comparisons in the tests are stable.
    return DMdatos->BDID->select(
        QStringLiteral("SELECT numero, observa FROM Observa6 ORDER BY numero, rowid"));
}

std::unique_ptr<TFrmCali00> openList(Mode mode) {
    auto form = std::make_unique<TFrmCali00>();
    setUp(form.get(), mode);
    form->show();
    // Returns nullptr when the window is not exposed within Waits::kHangMs, so each caller follows
    // with QVERIFY instead of using a form that never appeared.
    if (!QTest::qWaitForWindowExposed(form.get(), Waits::kHangMs)) return nullptr;
    return form;
}

// Reads one model column of every row in model order, which is what the grid lists after sorting
// and filtering; column 0 holds numero although the grid hides it.
QStringList column(TFrmCali00& f, int col) {
    QStringList out;
    auto* m = f.Galu->model();
    for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, col)).toString();
    return out;
}
QStringList numeros(TFrmCali00& f) { return column(f, 0); }

// Items of the group combo box in its own order, e.g. {"6A", "6B", "O'B"} for the 6th year with
// addPupils' data.
QStringList groupItems(TFrmCali00& f) {
    QStringList out;
    for (int i = 0; i < f.Cbgruposx->count(); ++i) out << f.Cbgruposx->itemText(i);
    return out;
}

// Opens the group list, picks the group with the keyboard and lets the list
// close as a user's choice does.
void chooseGroup(TFrmCali00& f, const QString& group) {
    CloseUpComboBox* cb = f.Cbgruposx;
    // The spy exists before the popup opens so the closedUp caused by the Return key is counted;
    // the final wait demands exactly one.
    QSignalSpy closed(cb, &CloseUpComboBox::closedUp);
    cb->showPopup();
    QAbstractItemView* view = cb->view();
    // The popup can become visible after showPopup returns, so keys are only sent once its view
    // shows.
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), Waits::kHangMs);
    const int at = cb->findText(group);
    // A group missing from the list fails the test with the group's name as the message.
    QVERIFY2(at >= 0, qPrintable(group));
    // Setting the view's current index and pressing Return picks the item as the keyboard would,
    // which ends in the form's close-up handling.
    view->setCurrentIndex(cb->model()->index(at, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, Waits::kHangMs);
}

// Escape closes the popup with no item picked; the tests expect the form then to filter on the
// empty group text, e.g. only 600005 with addPupils' data.
void closeGroupListUnchosen(TFrmCali00& f) {
    CloseUpComboBox* cb = f.Cbgruposx;
    QSignalSpy closed(cb, &CloseUpComboBox::closedUp);
    cb->showPopup();
    QTRY_VERIFY_WITH_TIMEOUT(cb->view()->isVisible(), Waits::kHangMs);
    QTest::keyClick(cb->view(), Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, Waits::kHangMs);
}

void clickRow(TFrmCali00& f, int row, Qt::KeyboardModifiers mods = {}) {
    // Aims at the centre of column 2, a visible column 300 pixels wide, so the click lands on a
    // cell; mods lets Ctrl-click add to the selection.
    const QRect r = f.Galu->visualRect(f.Galu->model()->index(row, 2));
    QTest::mouseClick(f.Galu->viewport(), Qt::LeftButton, mods, r.center());
}

void clickTick(TFrmCali00& f, int row) {
    QHeaderView* h = f.Galu->verticalHeader();
    // Clicks 8 pixels in from the vertical header's right edge, halfway down the row's section,
    // where the tests expect the row's tick; a second click there clears it.
    const int y = h->sectionViewportPosition(row) + h->sectionSize(row) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->width() - 8, y));
}

void typeInMemo(TFrmCali00& f, const QString& text) {
    // Focusing and moving to the end makes typing append, so two calls give first + second and an
    // existing text such as "antes" gains the suffix; on a read-only memo the keys change nothing.
    f.MEMO6->setFocus();
    f.MEMO6->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.MEMO6, text);
}

// Current record of the 6th-year query only; 3rd-year tests read DMdatos->Q3 themselves.
QString currentNumero() { return DMdatos->Q6->text(QStringLiteral("numero")); }

}  // namespace

// Each private slot is one test, and each *_data slot feeds rows to the slot of the same name;
// every test builds its own TestEnv, so no data pass from one test to the next.
class TestCali00 : public QObject {
    Q_OBJECT
private slots:
    void modes_data();
    void modes();
    void listAndGroups_data();
    void listAndGroups();
    void datePickerShowsToday();
    void groupFilter_data();
    void groupFilter();
    void closeUpWithoutChoiceFiltersEmptyGroup();
    void salirLeavesNextOpeningUnfiltered();
    void grabarCreatesThenUpdates_data();
    void grabarCreatesThenUpdates();
    void memoFollowsRowAndFilter();
    void pendingMemoStaysWithItsPupil_data();
    void pendingMemoStaysWithItsPupil();
    void unsavedMemoStaysUntilItIsStored();
    void memoTakesAtMost400();
    void thirdYearHasNoObservations();
    void memoReadOnlyWithoutPupil_data();
    void memoReadOnlyWithoutPupil();
    void onlySalirCloses_data();
    void onlySalirCloses();
    void emptyListDoesNothing_data();
    void emptyListDoesNothing();
    void answerFormGetsCurrentPupil();
    void thirdYearAnswerFormGetsCurrentPupil();
    void ticksAreTheSelection();
    void selectedRowsAreYellow();
    void movedCurrentRowShowsAsAFullRepaintWould();
    void reportButtonsAskForWhatTheListShows();
    void loadingErrorReturnsToTheMainWindow();
};

void TestCali00::modes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("curso");
    QTest::addColumn<bool>("calificar");
    QTest::addColumn<bool>("observa");
    QTest::addColumn<bool>("reports");  // BtnInforme, BtnActa, DTPFechaB, Label4
    QTest::addColumn<bool>("ticks");
    // Expected grid width in pixels: the reports layout, which has ticks, expects the wider grid.
    QTest::addColumn<int>("width");
    // Row counts follow addPupils: three 3rd-year and six 6th-year pupils.
    QTest::addColumn<int>("rows");
    QTest::newRow("CALIFICAR 3") << int(Mode::Calificar3) << "ALUMNADO DE 3º DE PRIMARIA"
                                 << "3" << true << true << true << false << 456 << 3;
    QTest::newRow("CALIFICAR 6") << int(Mode::Calificar6) << "ALUMNADO DE 6º DE PRIMARIA"
                                 << "6" << true << true << false << false << 456 << 6;
    QTest::newRow("Informes 6") << int(Mode::Informes6) << "ALUMNADO DE 6º DE PRIMARIA"
                                << "6" << false << false << true << true << 470 << 6;
}

void TestCali00::modes() {
    QFETCH(int, mode);
    QFETCH(QString, caption);
    QFETCH(QString, curso);
    QFETCH(bool, calificar);
    QFETCH(bool, observa);
    QFETCH(bool, reports);
    QFETCH(bool, ticks);
    QFETCH(int, width);
    QFETCH(int, rows);
    TestEnv env;
    addPupils(env);
    // A previous use in another mode leaves nothing behind.
    {
        // The other mode is CALIFICAR 6 for Informes 6 and Informes 6 for both CALIFICAR modes;
        // that form is destroyed at the block's end, before the tested one opens.
        auto other = openList(mode == int(Mode::Informes6) ? Mode::Calificar6 : Mode::Informes6);
        QVERIFY(other);
        other->BtnSalir->click();
    }
    auto f = openList(Mode(mode));
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), caption);
    QCOMPARE(f->size(), QSize(1023, 734));
    // No close button in the title bar; onlySalirCloses checks that the window system cannot close
    // the form either.
    QVERIFY(!(f->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(f->Lcurso->text(), curso);
    // Lcurso carries the year for the form but is never shown.
    QVERIFY(!f->Lcurso->isVisible());
    QCOMPARE(f->BtnCalificar->isVisible(), calificar);
    QCOMPARE(f->BtnCalificar->isEnabled(), calificar);
    QCOMPARE(f->RGobserva->isVisible(), observa);
    for (QWidget* w : {static_cast<QWidget*>(f->BtnInforme), static_cast<QWidget*>(f->BtnActa),
                       static_cast<QWidget*>(f->DTPFechaB)}) {
        QCOMPARE(w->isVisible(), reports);
        QCOMPARE(w->isEnabled(), reports);
    }
    QCOMPARE(f->Label4->isVisible(), reports);
    QCOMPARE(f->rowCheckBoxes(), ticks);
    QCOMPARE(f->Galu->width(), width);
    // The grid uses the 3rd-year dataset for curso 3 and the 6th-year one otherwise.
    QCOMPARE(f->Galu->model(), curso == "3" ? static_cast<QAbstractItemModel*>(DMdatos->DSQ3)
                                            : static_cast<QAbstractItemModel*>(DMdatos->DSQ6));
    QCOMPARE(f->Galu->model()->rowCount(), rows);
    // Grid columns: numero hidden, then the three shown with their titles.
    QVERIFY(f->Galu->isColumnHidden(0));
    QStringList titles;
    for (int c = 1; c < 4; ++c)
        titles << f->Galu->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, QStringList({"Nº. Orden", "CIE  alumnado", "Grupo"}));
    QCOMPARE(f->Galu->columnWidth(2), 300);
    QCOMPARE(f->BtnCalificar->text(), QStringLiteral("CALIFICAR\nALUMNO"));
    QCOMPARE(f->BtnInforme->text(), QStringLiteral("INFORME\nALUMNOS"));
    QCOMPARE(f->BtnActa->text(), QStringLiteral("IMPRIMIR\nACTA"));
    f->BtnSalir->click();
    // SALIR only hides the form; the unique_ptr still owns it until the test ends.
    QVERIFY(!f->isVisible());
}

void TestCali00::listAndGroups_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("groups");
    QTest::newRow("6") << int(Mode::Calificar6)
                       << QStringList{"600001", "600002", "600003", "600004", "600005", "600006"}
                       << QStringList{"6A", "6B", "O'B"};
    QTest::newRow("3") << int(Mode::Calificar3) << QStringList{"300001", "300002", "300003"}
                       << QStringList{"3A", "3B", "6A"};
}

void TestCali00::listAndGroups() {
    QFETCH(int, mode);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, groups);
    TestEnv env;
    addPupils(env);
    auto f = openList(Mode(mode));
    QVERIFY(f);
    QCOMPARE(numeros(*f), rows);
    // Groups come once each and without the empty or NULL group; the 3rd-year list holds 6A
    // because 300003 is in it.
    QCOMPARE(groupItems(*f), groups);
    // Opening chooses no group and puts the current row on the first pupil.
    QCOMPARE(f->Cbgruposx->currentIndex(), -1);
    QCOMPARE(f->Cbgruposx->currentText(), QString());
    QCOMPARE(f->Galu->currentIndex().row(), 0);
}

void TestCali00::datePickerShowsToday() {
    TestEnv env;
    auto f = openList(Mode::Informes6);
    QVERIFY(f);
    QCOMPARE(f->DTPFechaB->date(), QDate::currentDate());
    QVERIFY(f->DTPFechaB->calendarPopup());
}

void TestCali00::groupFilter_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("6A") << int(Mode::Calificar6) << "6A" << QStringList{"600001", "600002"};
    QTest::newRow("quote") << int(Mode::Informes6) << "O'B" << QStringList{"600004"};
    QTest::newRow("3rd year 6A") << int(Mode::Calificar3) << "6A" << QStringList{"300003"};
}

void TestCali00::groupFilter() {
    QFETCH(int, mode);
    QFETCH(QString, group);
    QFETCH(QStringList, rows);
    TestEnv env;
    addPupils(env);
    auto f = openList(Mode(mode));
    QVERIFY(f);
    // Kept so the clear-group button can be checked to restore the whole year.
    const int all = f->Galu->model()->rowCount();
    chooseGroup(*f, group);
    QCOMPARE(numeros(*f), rows);
    QCOMPARE(f->Cbgruposx->currentText(), group);
    // The same group again keeps the same list.
    chooseGroup(*f, group);
    QCOMPARE(numeros(*f), rows);
    // A repeated choice refilters, which puts the current row back on 0 and the course query on
    // the first listed pupil.
    QCOMPARE(f->Galu->currentIndex().row(), 0);
    QCOMPARE(f->courseQuery()->text("numero"), rows.first());

    // Clearing drops the filter and leaves no item chosen.
    f->BtnBorrargrupo->click();
    QCOMPARE(f->Galu->model()->rowCount(), all);
    QCOMPARE(f->Cbgruposx->currentIndex(), -1);
    QCOMPARE(f->Cbgruposx->currentText(), QString());
}

void TestCali00::closeUpWithoutChoiceFiltersEmptyGroup() {
    TestEnv env;
    addPupils(env);
    auto f = openList(Mode::Calificar6);
    QVERIFY(f);
    closeGroupListUnchosen(*f);
    // Only the empty group text: the pupil without a group (Null) is not it.
    QCOMPARE(numeros(*f), QStringList{"600005"});
    QCOMPARE(f->Cbgruposx->currentIndex(), -1);
}

void TestCali00::salirLeavesNextOpeningUnfiltered() {
    TestEnv env;
    addPupils(env);
    {
        auto f = openList(Mode::Calificar6);
        QVERIFY(f);
        chooseGroup(*f, "6B");
        QCOMPARE(numeros(*f), QStringList{"600003"});
        // Escape does not leave the list.
        QTest::keyClick(f.get(), Qt::Key_Escape);
        QVERIFY(f->isVisible());
        f->BtnSalir->click();
        QVERIFY(!f->isVisible());
        // SALIR ends the form as Accepted, closes both year queries and the observation table and
        // drops their filters, so the next opening below lists all six pupils rather than the one
        // in 6B.
        QCOMPARE(f->result(), int(QDialog::Accepted));
        for (Query* q : {DMdatos->Q3, DMdatos->Q6}) {
            QVERIFY(!q->active());
            QVERIFY(!q->filtered());
        }
        QVERIFY(!DMdatos->Observaciones6->active());
    }
    auto again = openList(Mode::Calificar6);
    QVERIFY(again);
    QCOMPARE(again->Galu->model()->rowCount(), 6);
}

void TestCali00::grabarCreatesThenUpdates_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("text") << "Buen trabajo"
                          << " y constancia";
    // With empty text GRABAR still creates a row for the pupil, and the second press must update
    // that row, not add another.
    QTest::newRow("empty memo") << ""
                                << "";
}

void TestCali00::grabarCreatesThenUpdates() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    TestEnv env;
    addPupils(env);
    // Another pupil's row must stay as it is through both saves.
    addObservation("600001", "del primero");
    auto f = openList(Mode::Calificar6);
    QVERIFY(f);
    // Row 1 is 600002, since the grid is sorted by numero.
    clickRow(*f, 1);
    QCOMPARE(currentNumero(), QStringLiteral("600002"));
    QCOMPARE(f->MEMO6->toPlainText(), QString());
    typeInMemo(*f, first);
    f->RzButton1->click();
    QCOMPARE(observations(), (QList<QVariantList>{{"600001", "del primero"}, {"600002", first}}));
    typeInMemo(*f, second);
    // The second GRABAR finds the pupil's row and updates it to the appended text; a second insert
    // would show as another 600002 entry.
    f->RzButton1->click();
    QCOMPARE(observations(),
             (QList<QVariantList>{{"600001", "del primero"}, {"600002", first + second}}));
    QCOMPARE(currentNumero(), QStringLiteral("600002"));
    QCOMPARE(f->MEMO6->toPlainText(), first + second);
}

void TestCali00::memoFollowsRowAndFilter() {
    TestEnv env;
    addPupils(env);
    addObservation("600001", "uno");
    addObservation("600002", "dos");
    addObservation("600003", "tres");
    auto f = openList(Mode::Calificar6);
    QVERIFY(f);
    QCOMPARE(f->MEMO6->toPlainText(), QStringLiteral("uno"));
    clickRow(*f, 1);
    QCOMPARE(f->MEMO6->toPlainText(), QStringLiteral("dos"));
    f->Galu->setFocus();
    QTest::keyClick(f->Galu, Qt::Key_Down);
    QCOMPARE(currentNumero(), QStringLiteral("600003"));
    QCOMPARE(f->MEMO6->toPlainText(), QStringLiteral("tres"));
    // Row 3 is 600004, who has no observation, so the memo clears.
    QTest::keyClick(f->Galu, Qt::Key_Down);
    QCOMPARE(f->MEMO6->toPlainText(), QString());
    // The filter moves the list to another pupil: the memo goes with it.
    chooseGroup(*f, "6A");
    QCOMPARE(currentNumero(), QStringLiteral("600001"));
    QCOMPARE(f->MEMO6->toPlainText(), QStringLiteral("uno"));
    chooseGroup(*f, "6B");
    // 6B lists only 600003, since 600006's group is NULL.
    QCOMPARE(f->MEMO6->toPlainText(), QStringLiteral("tres"));
    // Clearing the filter keeps the current pupil, so the memo keeps his text.
    f->BtnBorrargrupo->click();
    QCOMPARE(f->MEMO6->toPlainText(), QStringLiteral("tres"));
    // A list emptied by the filter shows no observation.
    closeGroupListUnchosen(*f);
    chooseGroup(*f, "O'B");
    QCOMPARE(f->MEMO6->toPlainText(), QString());
    // Moving and filtering stored nothing: the three seeded rows remain.
    QVERIFY(observations().size() == 3);
}

void TestCali00::pendingMemoStaysWithItsPupil_data() {
    QTest::addColumn<bool>("hasRow");  // the typing pupil already has an observation
    QTest::addColumn<bool>("byFilter");
    QTest::newRow("new row, row move") << false << false;
    QTest::newRow("own row, row move") << true << false;
    QTest::newRow("new row, filter") << false << true;
    QTest::newRow("own row, filter") << true << true;
}

void TestCali00::pendingMemoStaysWithItsPupil() {
    QFETCH(bool, hasRow);
    QFETCH(bool, byFilter);
    TestEnv env;
    addPupils(env);
    if (hasRow) addObservation("600003", "antes");
    addObservation("600001", "uno");
    auto f = openList(Mode::Calificar6);
    QVERIFY(f);
    clickRow(*f, 2);
    QCOMPARE(currentNumero(), QStringLiteral("600003"));
    typeInMemo(*f, "X");
    // Leaving the pupil by either route stores the typed text for 600003 before the list moves to
    // 600001.
    if (byFilter)
        chooseGroup(*f, "6A");
    else
        clickRow(*f, 0);
    QCOMPARE(currentNumero(), QStringLiteral("600001"));
    QCOMPARE(f->MEMO6->toPlainText(), QStringLiteral("uno"));
    // Typing appends at the memo's end, so an existing observation becomes "antesX"; without one,
    // a new row holds just "X".
    const QString typed = hasRow ? QStringLiteral("antesX") : QStringLiteral("X");
    // 600001's row is unchanged and 600003 still has a single row.
    QCOMPARE(observations(), (QList<QVariantList>{{"600001", "uno"}, {"600003", typed}}));
    // Back on the pupil, the memo shows what was typed for him.
    f->BtnBorrargrupo->click();
    clickRow(*f, 2);
    QCOMPARE(f->MEMO6->toPlainText(), typed);
}

// Another program holds the file: each try to store the typed observation
// (GRABAR, a move to another pupil or group, SALIR) says that nothing was
// saved and leaves the list on the pupil, with his text; once the program
// lets go, the next try stores it for him.
void TestCali00::unsavedMemoStaysUntilItIsStored() {
    TestEnv env;
    addPupils(env);
    addObservation("600002", "dos");
    // Keeps each refused write short while the reader holds the file.
    DMdatos->BDID->setBusyTimeout(20);
    auto f = openList(Mode::Calificar6);
    QVERIFY(f);
    QCOMPARE(currentNumero(), QStringLiteral("600001"));
    // Opens the same database file with env's key from outside the form to keep it busy; if that
    // fails, the test stops with the reason.
    auto reader = std::make_unique<ReadingProgram>(env.databasePath(), env.key());
    QVERIFY2(reader->ok(), qPrintable(reader->why()));
    typeInMemo(*f, "lee bien");

    // Expected start of the message, with the path in native separators; any text after it is not
    // checked.
    const QString busy = "No se han guardado los cambios: la base de datos " +
                         QDir::toNativeSeparators(env.databasePath()) + " está ocupada";
    // QVERIFY and QCOMPARE inside the lambda return only from the lambda, so each call below is
    // followed by a currentTestFailed check that ends the test.
    const auto refused = [&](const char* what) {
        const auto shown = ScriptedDialogs::takeShown();
        QVERIFY2(shown.size() == 1, what);
        QCOMPARE(shown.at(0).icon, QMessageBox::Critical);
        QVERIFY2(shown.at(0).text.startsWith(busy), qPrintable(shown.at(0).text));
        QVERIFY2(f->isVisible(), what);
        QCOMPARE(currentNumero(), QStringLiteral("600001"));
        QCOMPARE(f->Galu->currentIndex().row(), 0);
        QCOMPARE(f->MEMO6->toPlainText(), QStringLiteral("lee bien"));
        QCOMPARE(f->Cbgruposx->currentIndex(), -1);
        QCOMPARE(f->Galu->model()->rowCount(), 6);
        QCOMPARE(observations(), (QList<QVariantList>{{"600002", "dos"}}));
    };
    f->RzButton1->click();
    refused("GRABAR");
    if (QTest::currentTestFailed()) return;
    clickRow(*f, 1);
    refused("another pupil");
    if (QTest::currentTestFailed()) return;
    chooseGroup(*f, "6B");
    refused("a group");
    if (QTest::currentTestFailed()) return;
    f->BtnSalir->click();
    refused("SALIR");
    if (QTest::currentTestFailed()) return;

    // Releasing the file lets the next GRABAR store the pending text for 600001 without a message.
    reader.reset();
    f->RzButton1->click();
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    QCOMPARE(observations(), (QList<QVariantList>{{"600001", "lee bien"}, {"600002", "dos"}}));
    // Moving now shows 600002's own text; nothing pending is left to store.
    clickRow(*f, 1);
    QCOMPARE(f->MEMO6->toPlainText(), QStringLiteral("dos"));
    // SALIR closes without a message because the text is already stored.
    f->BtnSalir->click();
    QVERIFY(!f->isVisible());
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
}

void TestCali00::memoTakesAtMost400() {
    TestEnv env;
    addPupils(env);
    auto f = openList(Mode::Calificar6);
    QVERIFY(f);
    typeInMemo(*f, QString(398, QLatin1Char('a')));
    // Only two of the four typed characters fit: 398 + 2 = 400.
    typeInMemo(*f, QStringLiteral("bcde"));
    QCOMPARE(f->MEMO6->toPlainText(), QString(398, QLatin1Char('a')) + QStringLiteral("bc"));
    f->RzButton1->click();
    // The one stored row keeps all 400 characters.
    QCOMPARE(observations().value(0).value(1).toString().size(), 400);
}

void TestCali00::thirdYearHasNoObservations() {
    TestEnv env;
    addPupils(env);
    // A 6th-year observation must not show on the 3rd-year list.
    addObservation("600001", "uno");
    auto f = openList(Mode::Calificar3);
    QVERIFY(f);
    // The observation box shows, but its memo is read-only and empty although 600001 has a
    // 6th-year row.
    QVERIFY(f->RGobserva->isVisible());
    QCOMPARE(f->MEMO6->toPlainText(), QString());
    QVERIFY(f->MEMO6->isReadOnly());
    clickRow(*f, 1);
    QCOMPARE(f->MEMO6->toPlainText(), QString());
    // GRABAR on the 3rd year neither writes nor shows a message.
    f->RzButton1->click();
    QCOMPARE(observations(), (QList<QVariantList>{{"600001", "uno"}}));
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
}

// The memo takes typing only while there is a pupil to store it for, and
// looks it: white while it takes typing, the colour beneath it otherwise.
void TestCali00::memoReadOnlyWithoutPupil_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("pupils");
    QTest::addColumn<QString>("group");  // chosen, "" for none; "-" leaves the list alone
    // Presses the clear-group button after the choice.
    QTest::addColumn<bool>("clearGroup");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("6, a pupil") << int(Mode::Calificar6) << true << "-" << false << false;
    QTest::newRow("6, no pupils") << int(Mode::Calificar6) << false << "-" << false << true;
    QTest::newRow("6, a group") << int(Mode::Calificar6) << true << "6A" << false << false;
    QTest::newRow("6, emptied by the filter")
        << int(Mode::Calificar6) << true << "" << false << true;
    QTest::newRow("6, filled again by B") << int(Mode::Calificar6) << true << "" << true << false;
    QTest::newRow("3") << int(Mode::Calificar3) << true << "-" << false << true;
    // On the 3rd year the memo stays read-only even with pupils listed again.
    QTest::newRow("3, filled again by B") << int(Mode::Calificar3) << true << "" << true << true;
}

void TestCali00::memoReadOnlyWithoutPupil() {
    QFETCH(int, mode);
    QFETCH(bool, pupils);
    QFETCH(QString, group);
    QFETCH(bool, clearGroup);
    QFETCH(bool, readOnly);
    TestEnv env;
    if (pupils) {
        // None with the empty group text.
        env.addPupil("600001", "6", "6A", 1);
        env.addPupil("600002", "6", "6A", 2);
        env.addPupil("300001", "3", "3A", 1);
    }
    auto f = openList(Mode(mode));
    QVERIFY(f);
    // Empty group text means closing the list unchosen, which with these pupils empties it.
    if (group.isEmpty())
        closeGroupListUnchosen(*f);
    else if (group != QLatin1String("-"))
        chooseGroup(*f, group);
    if (clearGroup) f->BtnBorrargrupo->click();
    QCOMPARE(f->MEMO6->isReadOnly(), readOnly);
    // Typing into a read-only memo must leave it empty.
    typeInMemo(*f, QStringLiteral("x"));
    QCOMPARE(f->MEMO6->toPlainText(), readOnly ? QString() : QStringLiteral("x"));
    // Samples a point well inside the memo's viewport from a shot of the window and compares it
    // with the colour inside RGobserva when read-only, or plain white otherwise.
    const WindowShot shot(f->MEMO6);
    const QColor memo = shot.at(f->MEMO6->viewport(), QPoint(20, 200));
    QCOMPARE(memo, readOnly ? shot.inside(f->RGobserva) : QColor(Qt::white));
    f->BtnSalir->click();
}

// Neither the close box nor Alt+F4 ends the list: only SALIR does.
void TestCali00::onlySalirCloses_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("CALIFICAR 3") << int(Mode::Calificar3);
    QTest::newRow("CALIFICAR 6") << int(Mode::Calificar6);
    QTest::newRow("Informes 6") << int(Mode::Informes6);
}

void TestCali00::onlySalirCloses() {
    QFETCH(int, mode);
    TestEnv env;
    addPupils(env);
    auto f = openList(Mode(mode));
    QVERIFY(f);
    // Asks the window system to close the form and expects a refusal, with the form still visible.
    QVERIFY(!FormRun::closesAtWindowSystemRequest(f.get()));
    QVERIFY(f->isVisible());
    f->BtnSalir->click();
    QVERIFY(!f->isVisible());
}

void TestCali00::emptyListDoesNothing_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("filtered");  // emptied by the filter, else a year without pupils
    QTest::newRow("6, no pupils") << int(Mode::Calificar6) << false;
    QTest::newRow("6, filtered") << int(Mode::Calificar6) << true;
    QTest::newRow("3, filtered") << int(Mode::Calificar3) << true;
}

void TestCali00::emptyListDoesNothing() {
    QFETCH(int, mode);
    QFETCH(bool, filtered);
    TestEnv env;
    // With pupils but none in the empty group, closing the group list unchosen empties the list.
    if (filtered) {
        env.addPupil("600001", "6", "6A", 1);
        env.addPupil("300001", "3", "3A", 1);
    }
    auto f = openList(Mode(mode));
    QVERIFY(f);
    // No pupil has the empty group text.
    if (filtered) closeGroupListUnchosen(*f);
    QCOMPARE(f->Galu->model()->rowCount(), 0);
    // Runs once the event loop turns, which happens inside any modal form that CALIFICAR opens; an
    // active modal other than the list itself fails the test.
    QTimer::singleShot(0, [] {
        QWidget* modal = qApp->activeModalWidget();
        if (modal && !qobject_cast<TFrmCali00*>(modal)) {
            QFAIL("a form was opened");
            modal->close();
        }
    });
    // CALIFICAR, typing and GRABAR on an empty list must open nothing, store nothing and show no
    // message.
    f->BtnCalificar->click();
    typeInMemo(*f, "nadie");
    f->RzButton1->click();
    QVERIFY(observations().isEmpty());
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
}

void TestCali00::answerFormGetsCurrentPupil() {
    TestEnv env;
    addPupils(env);
    auto f = openList(Mode::Calificar6);
    QVERIFY(f);
    // Choosing and then clearing a group first checks that the form still follows the current
    // pupil after a filter is undone.
    chooseGroup(*f, "6B");
    f->BtnBorrargrupo->click();
    // Row 3 of the sorted list is 600004, who was added with order number 4.
    clickRow(*f, 3);
    QCOMPARE(currentNumero(), QStringLiteral("600004"));
    QStringList seen;
    // Fires inside the answer form's modal loop, reads its three labels and closes it with its own
    // SALIR; if no such form is active, seen stays empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        auto* answer = qobject_cast<TFrmcalificar6*>(qApp->activeModalWidget());
        if (!answer) return;
        seen << answer->Lalu6->text() << answer->Lorden6->text() << answer->Lnumero6->text();
        answer->BtnSalir->click();
    });
    f->BtnCalificar->click();
    QCOMPARE(seen, (QStringList{"CIE600004", "4", "600004"}));
    // The answer form does not remain as a child of the list.
    QVERIFY(f->findChildren<TFrmcalificar6*>().isEmpty());
    QCOMPARE(currentNumero(), QStringLiteral("600004"));
    // Back from it, the list is on the same record and row.
    QCOMPARE(f->Galu->currentIndex().row(), 3);
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
}

void TestCali00::thirdYearAnswerFormGetsCurrentPupil() {
    TestEnv env;
    addPupils(env);
    auto f = openList(Mode::Calificar3);
    QVERIFY(f);
    clickRow(*f, 1);
    // Row 1 is 300002 with order number 2, which is why the last digit of numero stands for the
    // order below.
    const QString numero = DMdatos->Q3->text(QStringLiteral("numero"));
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto* answer = qobject_cast<TFrmcalificar3*>(qApp->activeModalWidget());
        if (!answer) return;
        seen << answer->Lalu3->text() << answer->Lorden3->text() << answer->Lnumero3->text();
        answer->BtnSalir->click();
    });
    f->BtnCalificar->click();
    QCOMPARE(seen, (QStringList{"CIE" + numero, numero.right(1), numero}));
    QVERIFY(f->findChildren<TFrmcalificar3*>().isEmpty());
    QCOMPARE(DMdatos->Q3->text(QStringLiteral("numero")), numero);
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
}

void TestCali00::ticksAreTheSelection() {
    TestEnv env;
    addPupils(env);
    auto f = openList(Mode::Informes6);
    QVERIFY(f);
    // Nothing is ticked at opening.
    QVERIFY(f->selectedRows().isEmpty());
    clickTick(*f, 3);
    clickTick(*f, 1);
    // Ticks come back in row order, not click order.
    QCOMPARE(f->selectedRows(), (QList<int>{1, 3}));
    // A second click on a tick clears it.
    clickTick(*f, 3);
    QCOMPARE(f->selectedRows(), QList<int>{1});
    // Ctrl-click in the rows adds to the same list.
    clickRow(*f, 4, Qt::ControlModifier);
    clickTick(*f, 0);
    QCOMPARE(f->selectedRows(), (QList<int>{0, 1, 4}));
    // Row 4 of the sorted list is 600005, the pupil with the empty group.
    QCOMPARE(f->Galu->model()->data(f->Galu->model()->index(4, 0)).toString(),
             QStringLiteral("600005"));
    // A new filter is a new list: nothing is ticked in it.
    chooseGroup(*f, "6A");
    QVERIFY(f->selectedRows().isEmpty());
}

void TestCali00::selectedRowsAreYellow() {
    TestEnv env;
    addPupils(env);
    auto f = openList(Mode::Calificar6);
    QVERIFY(f);
    clickRow(*f, 1);
    clickRow(*f, 3, Qt::ControlModifier);
    QCOMPARE(f->selectedRows(), (QList<int>{1, 3}));
    const QImage img = f->Galu->viewport()->grab().toImage();
    auto cellColour = [&](int row, int col) {
        const QRect r = f->Galu->visualRect(f->Galu->model()->index(row, col));
        // Samples 3 pixels inside the cell's right edge at mid height, away from the text.
        return img.pixelColor(r.right() - 3, r.center().y());
    };
    auto hasBlackText = [&](int row, int col) {
        const QRect r = f->Galu->visualRect(f->Galu->model()->index(row, col));
        // Looks for any dark pixel (lightness under 60), skipping two pixel rows at the top of the
        // cell and one at the bottom.
        for (int x = r.left(); x < r.right(); ++x)
            for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
                if (img.pixelColor(x, y).lightness() < 60) return true;
        return false;
    };
    // Row 1 is also the current row and must still show yellow.
    for (int row : {1, 3})
        for (int col = 1; col < 4; ++col) {
            QCOMPARE(cellColour(row, col), QColor(Qt::yellow));
            QVERIFY(hasBlackText(row, col));
        }
    // Unselected rows keep another colour.
    QVERIFY(cellColour(0, 2) != QColor(Qt::yellow));
    QVERIFY(cellColour(2, 2) != QColor(Qt::yellow));
}

// When the list's current row moves, the grid repaints the rows left and
// reached only: what is on the screen then is what a repaint of the whole
// grid shows.
void TestCali00::movedCurrentRowShowsAsAFullRepaintWould() {
    TestEnv env;
    addPupils(env);
    auto f = openList(Mode::Calificar6);
    QVERIFY(f);
    auto onScreen = [&] {
        // Lets pending paints run, then grabs the grid's area of the form from the screen itself,
        // so whatever is actually painted is compared.
        QCoreApplication::processEvents();
        const QRect grid(f->Galu->mapTo(f.get(), QPoint(0, 0)), f->Galu->size());
        return f->screen()->grabWindow(f->winId(), grid.x(), grid.y(), grid.width(), grid.height());
    };
    const QPixmap before = onScreen();
    for (int row : {3, 1, 5, 0}) {
        // Moves the 6th-year query directly, not through the grid.
        DMdatos->Q6->moveTo(row);
        const QPixmap moved = onScreen();
        // Each move changes the picture, except the move back to row 0, which may match the
        // opening picture.
        QVERIFY(moved.toImage() != before.toImage() || row == 0);
        // Forces a full repaint of cells and header; the screen must not change.
        f->Galu->viewport()->update();
        f->Galu->verticalHeader()->viewport()->update();
        QCOMPARE(onScreen().toImage(), moved.toImage());
    }
}

// The report buttons ask their runs for what the list shows: its date, its
// chosen group and its ticked pupils in the list's order; while the pupils
// are written the list starts no other work.
void TestCali00::reportButtonsAskForWhatTheListShows() {
    TestEnv env;
    addPupils(env);
    // Recording makes the preview keep documents for takeRecorded.
    ReportPreview::setRecording(true);
    auto f = openList(Mode::Informes6);
    QVERIFY(f);
    // A fixed date lets the page text be compared.
    f->DTPFechaB->setDate(QDate(2016, 5, 20));
    // Ticking row 2 before row 0 checks that pages come out in list order, 600001 then 600003.
    clickTick(*f, 2);
    clickTick(*f, 0);
    QList<bool> enabledWhileWriting;
    // With the form as context, this runs when the writing turns the event loop and records
    // whether the group box, grid and SALIR were enabled then.
    QTimer::singleShot(0, f.get(), [&] {
        for (QWidget* w : {static_cast<QWidget*>(f->RzGroupBox1), static_cast<QWidget*>(f->Galu),
                           static_cast<QWidget*>(f->BtnSalir)})
            enabledWhileWriting << w->isEnabled();
    });
    f->BtnInforme->click();
    QList<Report::Document> docs = ReportPreview::takeRecorded();
    QCOMPARE(docs.size(), 1);
    // One page for each ticked pupil.
    QCOMPARE(docs.first().pages.size(), size_t(2));
    QCOMPARE(PageText::textOf(docs.first().page(0), "cie"), QStringLiteral("CIE600001"));
    QCOMPARE(PageText::textOf(docs.first().page(1), "cie"), QStringLiteral("CIE600003"));
    // Only the end of the date line is compared, with its double spaces.
    QVERIFY(PageText::textOf(docs.first().page(0), "fecha").endsWith("a 20  de  mayo  de  2016"));
    QCOMPARE(enabledWhileWriting, (QList<bool>{false, false, false}));
    // After writing, the form is no longer busy and the controls are enabled again.
    QVERIFY(!f->busy());
    QVERIFY(f->RzGroupBox1->isEnabled() && f->Galu->isEnabled() && f->BtnSalir->isEnabled());

    // The record asks for the chosen group, and says when there is none.
    f->BtnActa->click();
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("Falta el grupo"));
    chooseGroup(*f, "6B");
    // With 6B chosen, the record is written and names the group.
    f->BtnActa->click();
    docs = ReportPreview::takeRecorded();
    QCOMPARE(docs.size(), 1);
    QCOMPARE(PageText::textOf(docs.first().page(0), "Grupo"), QStringLiteral("Grupo: 6B"));
    ReportPreview::setRecording(false);
}

// The pupil list of a damaged file closes itself: the run that opened it ends
// and the error shows, also while the error box lets the message loop turn.
void TestCali00::loadingErrorReturnsToTheMainWindow() {
    TestEnv env;
    // Without the alumnos table the list cannot load.
    DMdatos->BDID->exec(QStringLiteral("DROP TABLE alumnos"));
    auto f = std::make_unique<TFrmCali00>();
    setUp(f.get(), Mode::Informes6);
    const QString wrong =
        FormRun::endsWithItsLoadingError(std::move(f), QStringLiteral("no such table"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// Creates the application object and runs every private slot of TestCali00; the moc include is
// needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestCali00)
#include "test_cali00.moc"
