/*
 * Tests the school-data form TFrmcentro against the centro table using real key and mouse events.
 * Each test builds a TestEnv, may seed rows with addSchool, and opens the form with openForm. It
 * then checks the widgets, the dialogs recorded by ScriptedDialogs and the rows read back through
 * schools(). The helpers build on each other: fill types each Entry field through typeInto and
 * picks the province with chooseProvince, which waits for the popup list and then calls
 * reactivate. The tests cover layout and tab order, loading a stored row, the validation messages
 * and their order, per-field limits, trimming on save, and leaving through SALIR.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QtTest>
#include <memory>

#include "data/Datos.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "school/Centro.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

namespace {

// The form's messages are compared by exact text, so any change to their wording must be made here
// as well.
const QString kFaltanDatos =
    QStringLiteral("No hay datos del código oficial/denominación/localidad/provincia.");
const QString kFaltaContacto = QStringLiteral("No hay datos del Teléfono/correo electrónico.");
const QString kCodigoCorto = QStringLiteral("El código del centro debe tener 8 números.");
const QString kCodigoAjeno =
    QStringLiteral("El código de centro no se corresponde con un centro de Valdemora.");
const QString kGrabados = QStringLiteral("Datos grabados");

// Expected combo items in this exact order; provinceLoaded checks the saved text by indexing this
// list, so index 5 must stay VALDEMORA and index 3 PEÑAVERA.
const QStringList kProvincias = {"ALBARCA",  "CASTRELO",   "MONTEARCO",
                                 "PEÑAVERA", "SOTORRIBAS", "VALDEMORA"};

// Background of a field that does not have the focus; the focus tests compare against it and
// against white for the focused field.
const QColor kFieldColor = winColor(14805757);

// Binds the values by position, so row must hold seven values in the column order codigo, deno,
// loca, provi, domi, telefono, correo.
void addSchool(const QVariantList& row) {
    DMdatos->BDID->exec(QStringLiteral("INSERT INTO centro (codigo, deno, loca, provi, domi, "
                                       "telefono, correo) VALUES (?,?,?,?,?,?,?)"),
                        row);
}

// ORDER BY rowid returns rows in insertion order, so rows[0] is the first addSchool row. Indices
// follow this SELECT: 0 code, 1 name, 3 province, 4 address, 5 telephone.
QList<QVariantList> schools() {
    return DMdatos->BDID->select(QStringLiteral(
        "SELECT codigo, deno, loca, provi, domi, telefono, correo FROM centro ORDER BY rowid"));
}

// Waits for activation because the focus checks read QApplication::focusWidget, which only follows
// the active window. A form that never activates is reported as a failure.
std::unique_ptr<TFrmcentro> openForm() {
    auto form = std::make_unique<TFrmcentro>();
    form->show();
    if (!QTest::qWaitForWindowActive(form.get(), Waits::kHangMs))
        QTest::qFail("the form did not become active", __FILE__, __LINE__);
    return form;
}

// Key by key; characters beyond ASCII come as the text of a key event.
void typeKeys(QWidget* widget, const QString& text) {
    // ASCII characters go through keyClick, which maps them to key codes. Anything else, such as
    // the Ñ in "Colegio Ñandú", is sent as Key_unknown carrying the character as its text.
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Types at the end of the field's text, as a user who clicked into it.
void typeInto(QLineEdit* edit, const QString& text) {
    // The click gives the field focus and End moves the caret past any loaded text, so typing "
    // bis" after "Primero" gives "Primero bis".
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_End);
    typeKeys(edit, text);
}

// The offscreen platform leaves the closed list as the active window, where a
// window manager gives the activation back to the form.
void reactivate(QWidget* form) {
    form->activateWindow();
    // Activation arrives asynchronously, so this polls until the form is active again or the
    // timeout fails the test.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), form, Waits::kHangMs);
}

// Opens the list, moves onto the item and takes it with Enter.
void chooseProvince(TFrmcentro* form, const QString& name) {
    QComboBox* combo = form->cbprov;
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), Waits::kHangMs);
    // findText must match an item exactly; callers pass names taken from kProvincias.
    view->setCurrentIndex(combo->model()->index(combo->findText(name), 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), Waits::kHangMs);
    // Once the list closes the form moves its focus to p1. The check reads form->focusWidget
    // because the application focus stays with the list until reactivate runs.
    QTRY_COMPARE_WITH_TIMEOUT(form->focusWidget(), form->p1, Waits::kHangMs);
    reactivate(form);
    QCOMPARE(QApplication::focusWidget(), form->p1);
}

struct Entry {
    QString codigo, deno, loca, provincia, direc, telefono, correo;
};

// Fields are typed in tab order. An empty provincia skips the list entirely, leaving currentIndex
// at -1 as the "no province" rows need, while empty texts only click into the field.
void fill(TFrmcentro* form, const Entry& e) {
    typeInto(form->codigo, e.codigo);
    typeInto(form->deno, e.deno);
    typeInto(form->loca, e.loca);
    if (!e.provincia.isEmpty()) chooseProvince(form, e.provincia);
    typeInto(form->Direc, e.direc);
    typeInto(form->Telefono, e.telefono);
    typeInto(form->correo, e.correo);
}

// A complete entry that passes every check; its code prefix 42 is one of the accepted prefixes in
// checks_data.
const Entry kComplete = {"42001234",      "CEIP Río Claro", "Villaseca",         "VALDEMORA",
                         "Calle Mayor 3", "987112233",      "ceip@valdemora.edu"};

}  // namespace

// Each private slot is one test; a slot with a _data partner runs once per row that QFETCH reads.
class TestCentro : public QObject {
    Q_OBJECT
private slots:
    void formAsDesigned();
    void emptyTableInsertsFirstRow();
    void provinceLoaded_data();
    void provinceLoaded();
    void checks_data();
    void checks();
    void foreignProvinceNumberLeavesCaretAtStart();
    void typingIsLimited_data();
    void typingIsLimited();
    void pasteIsCutToFit();
    void longLoadedValuesSurviveLoadAndSave();
    void enteringByTabSelectsNothing();
    void savedValuesAreTrimmed();
    void twoRowsFirstShownAndOverwritten();
    void salirLeavesWithoutSaving();
    void provinceListClosingMovesFocusAway();
};

void TestCentro::formAsDesigned() {
    TestEnv env;
    auto form = openForm();
    QCOMPARE(form->windowTitle(), QString("DATOS  DEL  CENTRO"));
    QCOMPARE(form->size(), QSize(801, 303));
    QVERIFY(!(form->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(form->palette().color(QPalette::Window), winColor(15131871));

    // The trailing blanks are part of each label's text and are compared exactly.
    const QList<QPair<FieldEdit*, QString>> captions = {
        {form->codigo, "Código oficial   "}, {form->deno, "Denominación  "},
        {form->loca, "Localidad  "},         {form->Direc, "Dirección  "},
        {form->Telefono, "Teléfono  "},      {form->correo, "Correo electrónico  "}};
    for (const auto& [edit, caption] : captions) {
        QCOMPARE(edit->captionLabel()->text(), caption);
        // The caption label must lie wholly to the left of its field.
        QVERIFY(edit->captionLabel()->geometry().right() < edit->geometry().left());
        QCOMPARE(edit->palette().color(QPalette::Base), kFieldColor);
    }
    QCOMPARE(form->RzLabel1->text(), QString("Provincia"));
    QCOMPARE(form->BtnSalir->text(), QString("SALIR"));
    QCOMPARE(form->Btnacceder->text(), QString("GRABAR"));

    QStringList items;
    for (int i = 0; i < form->cbprov->count(); ++i) items << form->cbprov->itemText(i);
    QCOMPARE(items, kProvincias);
    QCOMPARE(form->cbprov->currentIndex(), -1);

    // SALIR comes first; Tab walks the fields in order.
    QCOMPARE(QApplication::focusWidget(), form->BtnSalir);
    // Starting from SALIR, each Tab must land on the next widget. The final Tab wraps from p1 back
    // to SALIR, which shows the chain closes, with p1 sitting between GRABAR and SALIR.
    const QList<QWidget*> order = {form->codigo, form->deno,     form->loca,   form->cbprov,
                                   form->Direc,  form->Telefono, form->correo, form->Btnacceder,
                                   form->p1,     form->BtnSalir};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    // A picture of it for a person to look at, where TOLVANER_SHOTS names a
    // folder (its colours are read from its pixels in test_school_look).
    const QString shots = qEnvironmentVariable("TOLVANER_SHOTS");
    // The picture is saved only when the variable is set, so ordinary runs write nothing.
    if (!shots.isEmpty()) QVERIFY(form->grab().save(shots + "/centro.png"));
}

void TestCentro::emptyTableInsertsFirstRow() {
    TestEnv env;
    auto form = openForm();
    for (QLineEdit* e :
         {static_cast<QLineEdit*>(form->codigo), static_cast<QLineEdit*>(form->deno),
          static_cast<QLineEdit*>(form->loca), static_cast<QLineEdit*>(form->Direc),
          static_cast<QLineEdit*>(form->Telefono), static_cast<QLineEdit*>(form->correo)})
        QVERIFY(e->text().isEmpty());
    QCOMPARE(form->cbprov->currentIndex(), -1);
    // Opening on an empty table leaves Tcentro inactive.
    QVERIFY(!DMdatos->Tcentro->active());

    fill(form.get(), kComplete);
    QTest::mouseClick(form->Btnacceder, Qt::LeftButton);

    const auto shown = ScriptedDialogs::takeShown();
    // A successful save shows exactly one dialog, captioned with the program name rather than the
    // form's own caption.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, kGrabados);
    QCOMPARE(shown[0].caption, Dialogs::programName());
    const auto rows = schools();
    QCOMPARE(rows.size(), 1);
    // The stored province is the list text VALDEMORA, picked through the combo.
    QCOMPARE(rows[0], (QVariantList{"42001234", "CEIP Río Claro", "Villaseca", "VALDEMORA",
                                    "Calle Mayor 3", "987112233", "ceip@valdemora.edu"}));

    // Pressed again: still the one row.
    QTest::mouseClick(form->Btnacceder, Qt::LeftButton);
    // A second save on the same form updates the row instead of inserting another.
    QCOMPARE(schools().size(), 1);
}

// chosen is the expected index into kProvincias, or -1 for none. The match ignores case
// ("valdemora" gives 5, "Peñavera" gives 3) but not accents or blanks, so "PENAVERA" and "ALBARCA
// " both give -1.
void TestCentro::provinceLoaded_data() {
    QTest::addColumn<QString>("provi");
    QTest::addColumn<int>("chosen");
    QTest::newRow("same") << "VALDEMORA" << 5;
    QTest::newRow("lower case") << "valdemora" << 5;
    QTest::newRow("mixed case") << "Castrelo" << 1;
    QTest::newRow("accented, other case") << "Peñavera" << 3;
    QTest::newRow("accent missing") << "PENAVERA" << -1;
    QTest::newRow("trailing blank") << "ALBARCA " << -1;
    QTest::newRow("unknown") << "MADRID" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestCentro::provinceLoaded() {
    QFETCH(QString, provi);
    QFETCH(int, chosen);
    TestEnv env;
    addSchool({"42001234", "CEIP", "Villaseca", provi, "", "987112233", "a@b.es"});
    auto form = openForm();
    QCOMPARE(form->cbprov->currentIndex(), chosen);
    QCOMPARE(form->codigo->text(), QString("42001234"));
    QVERIFY(!DMdatos->Tcentro->active());

    QTest::mouseClick(form->Btnacceder, Qt::LeftButton);
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    // With no match, saving is refused with kFaltanDatos and the loaded province stays as stored.
    // With a match, the list text replaces it, so "valdemora" is saved as "VALDEMORA".
    if (chosen < 0) {
        // The user must choose one before saving.
        QCOMPARE(shown[0].text, kFaltanDatos);
        QCOMPARE(schools()[0][3].toString(), provi);
    } else {
        QCOMPARE(shown[0].text, kGrabados);
        QCOMPARE(schools()[0][3].toString(), kProvincias[chosen]);
    }
}

// An empty message means the save must succeed, and stored is then the code expected in the table.
// The rows fix the order of the checks: missing data, then contact, then code length, then code
// prefix.
void TestCentro::checks_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("deno");
    QTest::addColumn<QString>("loca");
    QTest::addColumn<QString>("provincia");
    QTest::addColumn<QString>("telefono");
    QTest::addColumn<QString>("correo");
    QTest::addColumn<QString>("message");  // empty: saved
    QTest::addColumn<QString>("stored");   // the code stored when saved

    const QString name = "CEIP", town = "Villaseca", tel = "987112233", mail = "a@b.es";
    QTest::newRow("no code") << "" << name << town << "ALBARCA" << tel << mail << kFaltanDatos
                             << "";
    QTest::newRow("name of blanks")
        << "03001234"
        << "   " << town << "ALBARCA" << tel << mail << kFaltanDatos << "";
    QTest::newRow("no locality") << "03001234" << name << ""
                                 << "ALBARCA" << tel << mail << kFaltanDatos << "";
    QTest::newRow("no province") << "03001234" << name << town << "" << tel << mail << kFaltanDatos
                                 << "";
    // This row lacks both the code and the contact fields, yet only the first check's message
    // appears.
    QTest::newRow("first check before second") << "" << name << town << "ALBARCA"
                                               << ""
                                               << "" << kFaltanDatos << "";
    QTest::newRow("telephone of blanks") << "03001234" << name << town << "ALBARCA"
                                         << "   " << mail << kFaltaContacto << "";
    QTest::newRow("no e-mail") << "03001234" << name << town << "ALBARCA" << tel << ""
                               << kFaltaContacto << "";
    // Eight characters typed, but two are blanks, and it still gets the short-code message.
    QTest::newRow("two leading blanks")
        << "  123456" << name << town << "ALBARCA" << tel << mail << kCodigoCorto << "";
    QTest::newRow("seven characters")
        << "0300123" << name << town << "ALBARCA" << tel << mail << kCodigoCorto << "";
    // "9900" has an unknown prefix, but the length check comes first, so it gets kCodigoCorto.
    QTest::newRow("length before prefix")
        << "9900" << name << town << "ALBARCA" << tel << mail << kCodigoCorto << "";
    QTest::newRow("no province number")
        << "99001234" << name << town << "ALBARCA" << tel << mail << kCodigoAjeno << "";
    // A prefix of a digit and a blank is refused like an unknown number.
    QTest::newRow("prefix of one digit")
        << "3 001234" << name << town << "ALBARCA" << tel << mail << kCodigoAjeno << "";
    // Letters after an accepted prefix pass, and the field upper-cases them as they are typed, so
    // "42abcdef" is stored as "42ABCDEF".
    QTest::newRow("letters after the prefix")
        << "42abcdef" << name << town << "VALDEMORA" << tel << mail << ""
        << "42ABCDEF";
    // The prefix does not need to match the chosen province.
    QTest::newRow("another province's number")
        << "03001234" << name << town << "VALDEMORA" << tel << mail << ""
        << "03001234";
    // The accepted prefixes; each row builds an eight-character code, for example "03" + "000111"
    // gives "03000111".
    const QStringList numbers = {"03", "11", "24", "37", "40", "42"};
    for (const QString& n : numbers)
        QTest::addRow("province number %s", qPrintable(n))
            << n + "000111" << name << town << "ALBARCA" << tel << mail << "" << n + "000111";
}

void TestCentro::checks() {
    QFETCH(QString, codigo);
    QFETCH(QString, deno);
    QFETCH(QString, loca);
    QFETCH(QString, provincia);
    QFETCH(QString, telefono);
    QFETCH(QString, correo);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    TestEnv env;
    auto form = openForm();
    // The address is left empty because no check looks at it.
    fill(form.get(), {codigo, deno, loca, provincia, "", telefono, correo});
    QTest::mouseClick(form->Btnacceder, Qt::LeftButton);

    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    if (message.isEmpty()) {
        QCOMPARE(shown[0].text, kGrabados);
        QCOMPARE(schools().size(), 1);
        QCOMPARE(schools()[0][0].toString(), stored);
        return;
    }
    QCOMPARE(shown[0].text, message);
    // Refusals use the caption "Datos del centro", unlike the save confirmation.
    QCOMPARE(shown[0].caption, QString("Datos del centro"));
    QCOMPARE(shown[0].icon, QMessageBox::Information);
    QCOMPARE(shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(schools().isEmpty());
    // The form stays open with the texts as typed.
    QVERIFY(form->isVisible());
    // toUpper because the code field upper-cases letters as they are typed.
    QCOMPARE(form->codigo->text(), codigo.toUpper());
}

// Even with all text selected before saving, a kCodigoAjeno refusal returns focus to the code with
// the caret at 0 and no selection.
void TestCentro::foreignProvinceNumberLeavesCaretAtStart() {
    TestEnv env;
    addSchool({"99001234", "CEIP", "Villaseca", "ALBARCA", "", "987112233", "a@b.es"});
    auto form = openForm();
    form->codigo->setFocus();
    form->codigo->selectAll();
    QTest::mouseClick(form->Btnacceder, Qt::LeftButton);
    QCOMPARE(ScriptedDialogs::takeShown().value(0).text, kCodigoAjeno);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), form->codigo, Waits::kHangMs);
    QCOMPARE(form->codigo->cursorPosition(), 0);
    QVERIFY(!form->codigo->hasSelectedText());
    // Typing now goes before the old code, which the full field refuses.
    QTest::keyClick(form->codigo, Qt::Key_4);
    QCOMPARE(form->codigo->text(), QString("99001234"));
}

// shown is what the field keeps. The code is capped at 8 characters and upper-cased ("42ab12cd99"
// becomes "42AB12CD"), and the telephone at 9 ("TEL 987 1"). The name is capped at 50, the
// locality at 40, and the address and e-mail at 60. The name keeps its case, including non-ASCII
// letters.
void TestCentro::typingIsLimited_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("code") << "codigo"
                          << "42ab12cd99"
                          << "42AB12CD";
    QTest::newRow("telephone") << "Telefono"
                               << "tel 987 112 233"
                               << "TEL 987 1";
    QTest::newRow("name") << "deno" << QString(55, 'n') << QString(50, 'n');
    QTest::newRow("locality") << "loca" << QString(45, 'l') << QString(40, 'l');
    QTest::newRow("address") << "Direc" << QString(65, 'd') << QString(60, 'd');
    QTest::newRow("e-mail") << "correo" << QString(65, 'c') << QString(60, 'c');
    QTest::newRow("name keeps its case") << "deno"
                                         << "Colegio Ñandú"
                                         << "Colegio Ñandú";
}

void TestCentro::typingIsLimited() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TestEnv env;
    auto form = openForm();
    // The lookup is by object name, so the field column must equal the widget's objectName; an
    // unknown name stops the row at the QVERIFY.
    auto* edit = form->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    typeInto(edit, typed);
    QCOMPARE(edit->text(), shown);
}

// The pasted text is upper-cased and cut to the six characters still free after "42":
// "abc123456789" gives "ABC123", and the caret ends at 8.
void TestCentro::pasteIsCutToFit() {
    TestEnv env;
    auto form = openForm();
    typeInto(form->codigo, "42");
    QApplication::clipboard()->setText("abc123456789");
    QTest::keyClick(form->codigo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form->codigo->text(), QString("42ABC123"));
    QCOMPARE(form->codigo->cursorPosition(), 8);
}

// Loaded values may exceed the typing limits: a 60-character name (16 + 44) against a limit of 50,
// a 15-character telephone against 9, and a lower-case code. All are shown and saved unchanged.
void TestCentro::longLoadedValuesSurviveLoadAndSave() {
    TestEnv env;
    const QString name = QString("Colegio Público ") + QString(44, 'x');  // 60 characters
    const QString phone = "+34 987 112 233";
    const QString code = "42ab1234";  // lower case from the import
    addSchool({code, name, "Villaseca", "VALDEMORA", "", phone, "a@b.es"});
    auto form = openForm();
    QCOMPARE(form->deno->text(), name);
    QCOMPARE(form->Telefono->text(), phone);
    QCOMPARE(form->codigo->text(), code);

    QTest::mouseClick(form->Btnacceder, Qt::LeftButton);
    QCOMPARE(ScriptedDialogs::takeShown().value(0).text, kGrabados);
    const auto row = schools().value(0);
    QCOMPARE(row[0].toString(), code);
    QCOMPARE(row[1].toString(), name);
    QCOMPARE(row[5].toString(), phone);

    // Over its limit the name can be shortened but not lengthened.
    typeInto(form->deno, "yz");
    QCOMPARE(form->deno->text(), name);
    QTest::keyClick(form->deno, Qt::Key_Backspace);
    QCOMPARE(form->deno->text(), name.chopped(1));
    typeKeys(form->deno, "y");
    QCOMPARE(form->deno->text(), name.chopped(1));
    QTest::keyClick(form->deno, Qt::Key_Left, Qt::ShiftModifier);
    typeKeys(form->deno, "z");
    QCOMPARE(form->deno->text(), name.chopped(2) + "z");
}

// Entering a field by Tab must select nothing, although a QLineEdit normally selects all its text
// on Tab focus. The focused field turns white and the field it leaves goes back to kFieldColor.
void TestCentro::enteringByTabSelectsNothing() {
    TestEnv env;
    addSchool({"42001234", "CEIP", "Villaseca", "VALDEMORA", "", "987112233", "a@b.es"});
    auto form = openForm();
    QCOMPARE(QApplication::focusWidget(), form->BtnSalir);
    QTest::keyClick(form->BtnSalir, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->codigo);
    QVERIFY(!form->codigo->hasSelectedText());
    QCOMPARE(form->codigo->palette().color(QPalette::Base), QColor(Qt::white));
    // The full code takes no further character.
    QTest::keyClick(form->codigo, Qt::Key_5);
    QCOMPARE(form->codigo->text(), QString("42001234"));

    QTest::keyClick(form->codigo, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->deno);
    QCOMPARE(form->codigo->palette().color(QPalette::Base), kFieldColor);
    QVERIFY(!form->deno->hasSelectedText());
    // With nothing selected and the caret at the end, typing appends, so "CEIP" becomes "CEIP
    // Sur".
    typeKeys(form->deno, " Sur");
    QCOMPARE(form->deno->text(), QString("CEIP Sur"));

    QTest::keyClick(form->deno, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form->codigo);
    QVERIFY(!form->codigo->hasSelectedText());
}

void TestCentro::savedValuesAreTrimmed() {
    TestEnv env;
    // The literal is split after "\x01" because a hex escape would otherwise also swallow the hex
    // digits a and b. Blanks, tabs, CR/LF and that control character are all removed on save, and
    // "valdemora" becomes the list text.
    addSchool({" 42001234\t", "\t CEIP Río Claro  ", " Villaseca\r\n", "valdemora", "",
               " 987112233 ",
               "\x01"
               "a@b.es "});
    auto form = openForm();
    QTest::mouseClick(form->Btnacceder, Qt::LeftButton);
    QCOMPARE(ScriptedDialogs::takeShown().value(0).text, kGrabados);
    const auto row = schools().value(0);
    QCOMPARE(row, (QVariantList{"42001234", "CEIP Río Claro", "Villaseca", "VALDEMORA", "",
                                "987112233", "a@b.es"}));
    // The empty address is an empty text, not a Null.
    QVERIFY(!row[4].isNull());
}

// The form loads the first row by rowid and saving overwrites only that row; the second row comes
// back exactly as inserted.
void TestCentro::twoRowsFirstShownAndOverwritten() {
    TestEnv env;
    addSchool({"42001234", "Primero", "Villaseca", "VALDEMORA", "", "987112233", "a@b.es"});
    const QVariantList second = {"03009999", "Segundo",   "Albarca", "ALBARCA",
                                 "Plaza 1",  "987000000", "c@d.es"};
    addSchool(second);
    auto form = openForm();
    QCOMPARE(form->deno->text(), QString("Primero"));
    typeInto(form->deno, " bis");
    QTest::mouseClick(form->Btnacceder, Qt::LeftButton);
    QCOMPARE(ScriptedDialogs::takeShown().value(0).text, kGrabados);
    const auto rows = schools();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][1].toString(), QString("Primero bis"));
    QCOMPARE(rows[1], second);
}

// A QDialog normally rejects on Escape; here neither Escape nor Return closes the form or shows a
// dialog. SALIR hides it with Rejected and leaves the stored name unchanged.
void TestCentro::salirLeavesWithoutSaving() {
    TestEnv env;
    addSchool({"42001234", "CEIP", "Villaseca", "VALDEMORA", "", "987112233", "a@b.es"});
    auto form = openForm();
    typeInto(form->deno, " cambiado");
    // Neither Escape nor Enter closes or saves.
    QTest::keyClick(form->deno, Qt::Key_Escape);
    QTest::keyClick(form->deno, Qt::Key_Return);
    QVERIFY(form->isVisible());
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());

    QTest::mouseClick(form->BtnSalir, Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), int(QDialog::Rejected));
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    QCOMPARE(schools().value(0).value(1).toString(), QString("CEIP"));
}

// Opening the list turns the combo's Button colour white. Closing it with Escape still moves focus
// to p1, keeps index -1 and restores kFieldColor. A normal choice afterwards behaves the same way.
void TestCentro::provinceListClosingMovesFocusAway() {
    TestEnv env;
    auto form = openForm();
    QComboBox* combo = form->cbprov;
    QTest::mouseClick(combo, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(combo->view()->isVisible(), Waits::kHangMs);
    QCOMPARE(combo->palette().color(QPalette::Button), QColor(Qt::white));
    // Closed without a choice: nothing chosen, the focus still leaves.
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(form->focusWidget(), form->p1, Waits::kHangMs);
    reactivate(form.get());
    QCOMPARE(QApplication::focusWidget(), form->p1);
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(combo->palette().color(QPalette::Button), kFieldColor);
    QVERIFY(form->isVisible());

    chooseProvince(form.get(), "SOTORRIBAS");
    QCOMPARE(combo->currentText(), QString("SOTORRIBAS"));
    QCOMPARE(combo->palette().color(QPalette::Button), kFieldColor);
}

// QTEST_MAIN creates the QApplication and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCentro)
#include "test_centro.moc"
