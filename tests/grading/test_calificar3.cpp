// The 3rd-year answer form through the real widgets: the cells, loading,
// typing, the lists of marks, and the save of both rows.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "FormCells.h"
#include "Pupil3.h"
#include "data/Datos.h"
#include "grading/Calificar3.h"
#include "support/FormRun.h"
#include "support/ScriptedDialogs.h"
#include "support/TableRows.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

using namespace FormCells;
using namespace TableRows;

namespace {

// Sets the pupil's cie, order number and numero labels before show(), because the form reads them
// when it is shown (see loadingErrorClosesForm). If the window does not become active within
// Waits::kHangMs, it returns null and the unique_ptr destroys the form. Every caller turns a null
// result into a failed QVERIFY.
std::unique_ptr<TFrmcalificar3> open(const QString& numero, const QString& cie = "CIE-1",
                                     const QString& orden = "4") {
    auto f = std::make_unique<TFrmcalificar3>();
    f->Lalu3->setText(cie);
    f->Lorden3->setText(orden);
    f->Lnumero3->setText(numero);
    f->show();
    // qWaitForWindowActive spins the event loop, so whatever the form does on showing has run by
    // the time a form is returned.
    if (!QTest::qWaitForWindowActive(f.get(), Waits::kHangMs)) return nullptr;
    return f;
}

// What every cell shows: "ma1=B;...;xx1=<none>", all 59 in the table's order.
QString shown(TFrmcalificar3& f) {
    // Builds one "name=text" entry per cell in Pupil3::allNames() order, so the result can be
    // compared as a single string with expected().
    QStringList out;
    for (const QString& n : Pupil3::allNames()) {
        if (auto* e = edit(f, n))
            out << n + '=' + e->text();
        else
            out << n + '=' +
                       (list(f, n)->currentIndex() < 0 ? QStringLiteral("<none>")
                                                       : list(f, n)->currentText());
    }
    return out.join(';');
}

// The same with the given cells changed from an empty form.
QString expected(const QString& changes) {
    QMap<QString, QString> v;
    for (const QString& n : Pupil3::allNames())
        v[n] = n.startsWith("xx") || n.startsWith("yy") ? QStringLiteral("<none>") : QString();
    // SkipEmptyParts makes expected({}) and expected("") describe the untouched form. Each value
    // is everything after the first '=', so "yy5=1,5" sets yy5 to "1,5", and "xx1=" sets an empty
    // text.
    for (const QString& part : changes.split(';', Qt::SkipEmptyParts))
        v[part.section('=', 0, 0)] = part.section('=', 1);
    QStringList out;
    // Output follows allNames() only, so a name in changes that is not a cell never reaches the
    // string.
    for (const QString& n : Pupil3::allNames()) out << n + '=' + v[n];
    return out.join(';');
}

// A row of "Respu3" with the given fields ("ma11=B;le35=1,3"), the rest Null.
void insertRespu3(const QString& numero, const QString& fields, const QString& cie = "CIE-0") {
    // numero and cie lead the column list. Each "field=value" pair adds a column and a bound value
    // at the same position, so "ma11=B;le35=1,3" becomes INSERT INTO Respu3 (numero,cie,ma11,le35)
    // VALUES (?,?,?,?).
    QStringList cols{"numero", "cie"};
    QVariantList values{numero, cie};
    for (const QString& part : fields.split(';', Qt::SkipEmptyParts)) {
        cols << part.section('=', 0, 0);
        // Values are bound as text exactly as written, so "le51=" stores an empty string in that
        // column.
        values << part.section('=', 1);
    }
    // One "?" placeholder per column keeps the placeholder count equal to the values list.
    QStringList marks(cols.size(), QStringLiteral("?"));
    DMdatos->BDID->exec(
        QStringLiteral("INSERT INTO Respu3 (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')),
        values);
}

// Sends one key click per character to whatever widget focused() returns at that moment. A form
// filter that moves focus after a key therefore makes the next key land in the next cell.
void type(const QString& keys) {
    for (QChar c : keys) {
        // '\b' stands for Backspace and '\x7f' for Delete. Any other character is sent as its
        // Latin-1 key.
        if (c == u'\b')
            QTest::keyClick(focused(), Qt::Key_Backspace);
        else if (c == u'\x7f')
            QTest::keyClick(focused(), Qt::Key_Delete);
        else
            QTest::keyClick(focused(), c.toLatin1());
    }
}

}  // namespace

// Each slot opens its own form, and the *_data slots feed table-driven rows to the slot of the
// same name.
class TestCalificar3 : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around every test function and every data row, so each one
    // gets a fresh TestEnv. m_env is reset afterwards, which destroys it before the next row.
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup() { m_env.reset(); }

    // Checks the window's fixed look: title, size, labels, button texts, section banners, and the
    // count of line edits and lists.
    void formAsDesigned() {
        auto f = open("300001");
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("CALIFICAR  (ALUMNADO  3º  PRIMARIA)"));
        QCOMPARE(f->size(), QSize(892, 504));
        // The window must not carry CustomizeWindowHint; that flag would let the title-bar buttons
        // be chosen one by one.
        QVERIFY(!(f->windowFlags() & Qt::CustomizeWindowHint));  // keeps its close box
        QCOMPARE(f->RzLabel1->text(), QStringLiteral("C.I.E. alumno/a:"));
        QCOMPARE(f->RzLabel5->text(), QStringLiteral("Nº de orden:"));
        QVERIFY(f->Lalu3->isVisible() && f->Lorden3->isVisible());
        // Lnumero3 holds the numero the form works on but stays hidden, while cie and order are
        // shown.
        QVERIFY(!f->Lnumero3->isVisible());
        QCOMPARE(f->BtnSalir->text(), QStringLiteral("SALIR"));
        QCOMPARE(f->BtnGrabar6->text(), QStringLiteral("GRABAR  DATOS"));
        QCOMPARE(f->findChild<QLabel*>("RzGroupBox1Banner")->text(),
                 QStringLiteral("COMPETENCIA  MATEMÁTICA"));
        QCOMPARE(f->findChild<QLabel*>("RzGroupBox2Banner")->text(),
                 QStringLiteral("COMPETENCIA  EN  COMUNICACIÓN LINGÜÍSTICA   (COMPRENSIÓN)"));
        QCOMPARE(f->findChild<QLabel*>("RzGroupBox3Banner")->text(),
                 QStringLiteral("COMPETENCIA  EN  COMUNICACIÓN LINGÜÍSTICA   (EXPRESIÓN)"));
        QCOMPARE(f->findChild<QLabel*>("RzLabel2")->text(), QStringLiteral("DICTADO"));
        QCOMPARE(f->findChild<QLabel*>("RzLabel3")->text(),
                 QStringLiteral("CONOCIMIENTO DE LA LENGUA"));
        QCOMPARE(f->findChild<QLabel*>("RzLabel4")->text(), QStringLiteral("COMPRENSIÓN ESCRITA"));
        // 49 line edits plus 10 lists make the 59 cells that shown() walks. An eleventh list or a
        // missing edit fails here first.
        QCOMPARE(f->findChildren<QLineEdit*>().size(), 49);
        QCOMPARE(f->findChildren<QComboBox*>().size(), 10);
        // No row was inserted for 300001, so every cell must look blank.
        QCOMPARE(shown(*f), expected({}));

        // Each section's cells in one row, in item order, under its caption
        // and in its block; the expression sections side by side.
        QGroupBox* boxes[3] = {f->RzGroupBox1, f->RzGroupBox2, f->RzGroupBox3};
        // right carries the previous cell's right edge. The k > 0 guard skips the first cell of
        // each box, so the edge left over from the previous box is never compared.
        int right = -1;
        for (int b = 0; b < 3; ++b) {
            const QStringList names = Pupil3::names(b);
            for (int k = 0; k < names.size(); ++k) {
                QWidget* cell = f->findChild<QWidget*>(names[k]);
                QVERIFY2(cell && cell->parentWidget() == boxes[b], qPrintable(names[k]));
                if (k > 0) QVERIFY2(cell->x() > right, qPrintable(names[k]));
                right = cell->geometry().right();
                // All cells of a section share the y of that section's first cell, which keeps
                // them on one row.
                QCOMPARE(cell->y(), f->findChild<QWidget*>(names[0])->y());
                auto* caption = f->findChild<QLabel*>(names[k] + "Caption");
                QVERIFY(caption);
                // Each caption is centred horizontally on its cell and ends above the cell's top.
                QCOMPARE(caption->geometry().center().x(), cell->geometry().center().x());
                QVERIFY(caption->geometry().bottom() < cell->y());
                // rect() is in the box's own coordinates, and the cell's geometry is relative to
                // its parent, which was just checked to be that box. Both sides of contains() are
                // therefore in the same coordinates.
                QVERIFY(boxes[b]->rect().contains(cell->geometry()));
            }
        }
        QCOMPARE(f->findChild<QLabel*>("ma11Caption")->text(), QStringLiteral("11"));
        QCOMPARE(f->findChild<QLabel*>("xx3Caption")->text(), QStringLiteral("C"));
        QCOMPARE(f->findChild<QLabel*>("yy5Caption")->text(), QStringLiteral("E"));
        QCOMPARE(f->findChild<QLabel*>("le8Caption")->text(), QStringLiteral("8"));
        // In the expression section every cell's centre must fall strictly inside the horizontal
        // span of its block label. "xx" names belong under RzLabel2, "le" names under RzLabel3,
        // and all others under RzLabel4.
        for (const QString& n : Pupil3::names(2)) {
            const QString label = n.startsWith("xx")   ? "RzLabel2"
                                  : n.startsWith("le") ? "RzLabel3"
                                                       : "RzLabel4";
            const QRect l = f->findChild<QLabel*>(label)->geometry();
            const int x = f->findChild<QWidget*>(n)->geometry().center().x();
            QVERIFY2(x > l.left() && x < l.right(), qPrintable(n));
        }
    }

    // Checks every list cell's items against Pupil3::listItems, in order.
    void listsOfMarks() {
        auto f = open("300001");
        QVERIFY(f);
        for (const QString& n : Pupil3::allNames()) {
            auto* l = list(*f, n);
            // list() finds nothing for edit cells, and those are skipped.
            if (!l) continue;
            QStringList items;
            for (int i = 0; i < l->count(); ++i) items << l->itemText(i);
            QCOMPARE(items, Pupil3::listItems(n));
            // Lists must not be editable, so only their items can be chosen, and each is 50 pixels
            // wide.
            QVERIFY(!l->isEditable());
            QCOMPARE(l->width(), 50);
        }
    }

    // The edit cells show their colour, and the window colour while focused.
    void editColours() {
        // cl3 has focus and shows the application's Base colour, while unfocused cl4 shows (252,
        // 228, 218). Moving focus to cl4 must give cl3 its own colour back.
        auto f = open("300001");
        QVERIFY(f);
        edit(*f, "cl3")->setFocus();
        QCOMPARE(edit(*f, "cl3")->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
        QCOMPARE(edit(*f, "cl4")->palette().color(QPalette::Base), QColor(252, 228, 218));
        edit(*f, "cl4")->setFocus();
        QCOMPARE(edit(*f, "cl3")->palette().color(QPalette::Base), QColor(252, 228, 218));
    }

    // Mathematics, comprehension, then language knowledge, written marks,
    // dictation, and the two buttons; the form opens on ma1.
    void tabOrderWhole() {
        // The form must open with ma1 focused.
        auto f = open("300001");
        QVERIFY(f);
        QCOMPARE(focusName(), QStringLiteral("ma1"));
        const QStringList expr = Pupil3::names(2);
        // The expected chain is all of sections 0 and 1, then expression names 5 to 12, then 13 to
        // 17, then 0 to 4, the two buttons, and ma1 again.
        QStringList want = Pupil3::names(0) + Pupil3::names(1);
        want << expr.mid(5, 8) << expr.mid(13, 5) << expr.mid(0, 5) << "BtnSalir"
             << "BtnGrabar6"
             << "ma1";
        QStringList chain;
        // Focus is recorded before each Tab, and Tab is pressed once per expected entry. The final
        // "ma1" therefore checks the wrap from BtnGrabar6 back to the start.
        for (int i = 0; i < want.size(); ++i) {
            chain << focusName();
            QTest::keyClick(focused(), Qt::Key_Tab);
        }
        QCOMPARE(chain, want);
    }

    // Each row stores an optional Respu3 row, then opens 300001 and lists the cells that must
    // differ from the blank form.
    void loading_data() {
        QTest::addColumn<QString>("numero");  // of the stored row; none when empty
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("cells");  // what differs from an empty form
        // Once a stored row exists, each of the 10 lists shows "0" unless its field holds one of
        // its items. zeros is the common part of those rows.
        const QString zeros = "xx1=0;xx2=0;xx3=0;xx4=0;xx5=0;yy1=0;yy2=0;yy3=0;yy4=0;yy5=0";
        QTest::newRow("no row") << ""
                                << ""
                                << "";
        // A row under another numero must not be loaded, and neither must "300001 " with a
        // trailing space.
        QTest::newRow("another pupil's row") << "300009"
                                             << "ma11=B;le31=1"
                                             << "";
        QTest::newRow("numero matched whole") << "300001 "
                                              << "ma11=B"
                                              << "";
        QTest::newRow("Null marks show 0") << "300001"
                                           << "ma11=B;ma12=1" << zeros + ";ma1=B;ma2=1";
        // The data gives the field-to-cell mapping: le35 fills xx5, le55 fills yy5 and le31 fills
        // xx1. "1,3", "1,5" and "0,4" are shown as stored.
        QTest::newRow("le35 1,3") << "300001"
                                  << "le35=1,3;le55=1,5;le31=0,4"
                                  << zeros + ";xx5=1,3;yy5=1,5;xx1=0,4";
        // A stored value that is not an item of its list leaves the list unchosen. That covers
        // "0,5", an empty string and "X".
        QTest::newRow("mark of no item") << "300001"
                                         << "le31=0,5;le51=;le55=0,1;le32=X"
                                         << zeros + ";xx1=<none>;yy1=<none>;yy5=<none>;xx2=<none>";
        // cl23 fills cl11, cl11 fills cl1, ma31 fills ma11, ma11 fills ma1, le41 fills le1 and
        // le48 fills le8. Edit cells show the stored text as it is, for example "Z" and "7".
        QTest::newRow("cl23 in cl11") << "300001"
                                      << "cl23=B;cl11=C;ma31=7;ma11=A;le41=C;le48=Z"
                                      << zeros + ";cl11=B;cl1=C;ma11=7;ma1=A;le1=C;le8=Z";
    }
    void loading() {
        QFETCH(QString, numero);
        QFETCH(QString, fields);
        QFETCH(QString, cells);
        // The "no row" case inserts nothing, so the blank form is expected.
        if (!numero.isEmpty()) insertRespu3(numero, fields);
        auto f = open("300001");
        QVERIFY(f);
        QCOMPARE(shown(*f), expected(cells));
        // Loading moves no focus, leaves the table closed and says nothing.
        QCOMPARE(focusName(), QStringLiteral("ma1"));
        // After loading, both RESPU3 and Puntu3 must be inactive again.
        QVERIFY(!DMdatos->RESPU3->active() && !DMdatos->Puntu3->active());
        QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    }

    // Keys typed into the first mathematics cells go through their filter;
    // the other cells take any one character and keep the focus.
    void typing_data() {
        // Each row places a preset, focuses one cell with the caret at its start or end, types
        // keys, and then checks the listed cell texts, where the focus ends up, and the caret
        // position there.
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("atEnd");  // the caret after the preset text, else before it
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("texts");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("caret");
        // In ma1 a lower-case "b" is stored as "B" and focus moves on to ma2 with its caret at 0.
        // "D" and "1" are refused, and the cell keeps what it had.
        QTest::newRow("ma1 b moves on") << "ma1"
                                        << "" << false << "b"
                                        << "ma1=B;ma2="
                                        << "ma2" << 0;
        QTest::newRow("ma1 D refused") << "ma1"
                                       << "" << true << "D"
                                       << "ma1="
                                       << "ma1" << 0;
        QTest::newRow("ma1 1 refused") << "ma1"
                                       << "ma1=C" << true << "1"
                                       << "ma1=C"
                                       << "ma1" << 0;
        QTest::newRow("ma2 x") << "ma2"
                               << "" << false << "x"
                               << "ma2=X"
                               << "ma3" << 0;
        QTest::newRow("ma2 2 and A refused") << "ma2"
                                             << "" << true << "2A"
                                             << "ma2="
                                             << "ma2" << 0;
        QTest::newRow("ma5 1") << "ma5"
                               << "" << false << "1"
                               << "ma5=1"
                               << "ma6" << 0;
        // A filtered cell that already holds a letter gets it replaced by the typed one and still
        // moves on. In "ma4 chain", ma5's preset "1" is overwritten by "x".
        QTest::newRow("ma3 filled replaced") << "ma3"
                                             << "ma3=A" << false << "c"
                                             << "ma3=C"
                                             << "ma4" << 0;
        QTest::newRow("ma4 chain") << "ma4"
                                   << "ma5=1" << false << "bxc"
                                   << "ma4=B;ma5=X;ma6=C"
                                   << "ma7" << 0;
        // Moving on into ma7 leaves ma7's existing "1" as it was, with the caret at its start.
        QTest::newRow("ma6 letter to ma7") << "ma6"
                                           << "ma7=1" << false << "a"
                                           << "ma6=A;ma7=1"
                                           << "ma7" << 0;
        QTest::newRow("ma6 digit refused") << "ma6"
                                           << "" << true << "1"
                                           << "ma6="
                                           << "ma6" << 0;
        // Backspace with the caret after "B" is refused in ma1. Delete with the caret before "B"
        // removes it, and focus stays in ma1.
        QTest::newRow("ma1 backspace refused") << "ma1"
                                               << "ma1=B" << true << "\b"
                                               << "ma1=B"
                                               << "ma1" << 0;
        QTest::newRow("ma1 delete edits") << "ma1"
                                          << "ma1=B" << false << "\x7f"
                                          << "ma1="
                                          << "ma1" << 0;
        // ma7 takes any single character, upper-cased, keeps the focus and leaves the caret after
        // it. A second key is dropped once the cell holds one character.
        QTest::newRow("ma7 any D") << "ma7"
                                   << "" << false << "D"
                                   << "ma7=D"
                                   << "ma7" << 1;
        QTest::newRow("ma7 digit 7") << "ma7"
                                     << "" << false << "7"
                                     << "ma7=7"
                                     << "ma7" << 1;
        QTest::newRow("ma7 full takes no second") << "ma7"
                                                  << "" << false << "78"
                                                  << "ma7=7"
                                                  << "ma7" << 1;
        QTest::newRow("cl2 lower z upper") << "cl2"
                                           << "" << false << "z"
                                           << "cl2=Z"
                                           << "cl2" << 1;
        // In le8, "c" followed by Backspace leaves the cell empty, so Backspace edits normally
        // outside the first mathematics cells.
        QTest::newRow("le8 backspace") << "le8"
                                       << "" << false << "c\b"
                                       << "le8="
                                       << "le8" << 0;
    }
    void typing() {
        QFETCH(QString, cell);
        QFETCH(QString, preset);
        QFETCH(bool, atEnd);
        QFETCH(QString, keys);
        QFETCH(QString, texts);
        QFETCH(QString, focus);
        QFETCH(int, caret);
        auto f = open("300001");
        QVERIFY(f);
        put(*f, preset);
        edit(*f, cell)->setFocus();
        // The caret is placed after focusing, because focusing may move it (see
        // clickPutsCaretAtStart).
        edit(*f, cell)->setCursorPosition(atEnd ? edit(*f, cell)->text().size() : 0);
        type(keys);
        // Only the cells named in texts are checked; the preset may name other cells that are not
        // compared.
        for (const QString& part : texts.split(';'))
            QCOMPARE(edit(*f, part.section('=', 0, 0))->text(), part.section('=', 1));
        QCOMPARE(focusName(), focus);
        QCOMPARE(::caret(), caret);
        // No key in these rows may close the form.
        QVERIFY(f->isVisible());
    }

    // Paste and the like hold to the same rule as typing.
    void insertHoldsToRule_data() {
        // QLineEdit::insert is applied to the unfocused cell, so the rule must hold without focus
        // or key events.
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("ma1 d refused") << "ma1"
                                       << "d"
                                       << "";
        QTest::newRow("ma1 c upper") << "ma1"
                                     << "c"
                                     << "C";
        QTest::newRow("ma2 A refused") << "ma2"
                                       << "A"
                                       << "";
        // "ab" in ma7 is refused whole rather than cut to its first character. A tab in cl5 is
        // refused as a control character.
        QTest::newRow("ma7 two characters") << "ma7"
                                            << "ab"
                                            << "";
        QTest::newRow("ma7 one upper") << "ma7"
                                       << "q"
                                       << "Q";
        QTest::newRow("cl5 control character") << "cl5"
                                               << "\t"
                                               << "";
    }
    void insertHoldsToRule() {
        QFETCH(QString, cell);
        QFETCH(QString, text);
        QFETCH(QString, result);
        auto f = open("300001");
        QVERIFY(f);
        edit(*f, cell)->insert(text);
        QCOMPARE(edit(*f, cell)->text(), result);
    }

    // A click anywhere in an edit cell leaves the caret at its start.
    void clickPutsCaretAtStart_data() {
        QTest::addColumn<int>("x");
        // x is a pixel offset from the cell's left edge. 2 lands before the "B" and 20 after it,
        // both at half the cell's height.
        QTest::newRow("left of the letter") << 2;
        QTest::newRow("right of the letter") << 20;
    }
    void clickPutsCaretAtStart() {
        QFETCH(int, x);
        auto f = open("300001");
        QVERIFY(f);
        QLineEdit* e = edit(*f, "ma8");
        e->setText("B");
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(x, e->height() / 2));
        QCOMPARE(focused(), e);
        // Wherever the click lands, the caret must end at 0.
        QCOMPARE(caret(), 0);
    }

    void caretOperationIgnoresOthers() {
        auto f = open("300001");
        QVERIFY(f);
        // cl4 holds "1" with the caret after it at position 1.
        QLineEdit* e = edit(*f, "cl4");
        e->setText("1");
        e->setFocus();
        e->setCursorPosition(1);
        // Called with a list cell's name, with a name no cell has, and with cl4's caption,
        // colocar_al_principio must leave cl4's caret at 1. Only the cell's own name moves it to
        // 0.
        f->colocar_al_principio("xx2");
        f->colocar_al_principio("nadie");
        f->colocar_al_principio("cl4Caption");
        QCOMPARE(caret(), 1);
        f->colocar_al_principio("cl4");
        QCOMPARE(caret(), 0);
    }

    // The wheel changes a list only while it has the focus.
    void wheelOnlyOnFocusedList() {
        auto f = open("300001");
        QVERIFY(f);
        QComboBox* l = list(*f, "yy2");
        // yy2 starts at index 3 without focus.
        l->setCurrentIndex(3);
        // One notch down: an angle delta of -120 at a point inside the list.
        QWheelEvent wheel(QPointF(10, 10), l->mapToGlobal(QPointF(10, 10)), {}, {0, -120},
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(l, &wheel);
        // Without focus the wheel must not change the index. With focus, the same event must move
        // it by one, from 3 to 4.
        QCOMPARE(l->currentIndex(), 3);
        l->setFocus();
        QApplication::sendEvent(l, &wheel);
        QCOMPARE(l->currentIndex(), 4);
    }

    // The save with every cell empty and no list chosen.
    void saveEmptyForm() {
        // Saves a blank form for a new pupil, whose cie "CIE-300001" must reach both Respu3 and
        // Puntu3.
        auto f = open("300001", "CIE-300001");
        QVERIFY(f);
        f->BtnGrabar6->click();
        QVERIFY(ScriptedDialogs::takeShown().isEmpty());
        const QVariantMap r = row("Respu3", "300001");
        const QVariantMap p = row("Puntu3", "300001");
        QCOMPARE(r.value("cie").toString(), QStringLiteral("CIE-300001"));
        QCOMPARE(p.value("cie").toString(), QStringLiteral("CIE-300001"));
        const QStringList fields = Pupil3::allFields();
        const QByteArray key = Pupil3::allKeys();
        // Walks the 59 fields alongside the key from Pupil3::allKeys(); the key decides what blank
        // must look like. A 'L' field saves answer "0" and point "0". An 'o' field saves an empty
        // answer and an empty point. Any other field saves an empty answer and point "0". No field
        // is Null.
        for (int i = 0; i < 59; ++i) {
            const QString answer = key[i] == 'L' ? "0" : "";
            const QString point = key[i] == 'o' ? "" : "0";
            QVERIFY2(!r.value(fields[i]).isNull() && !p.value(fields[i]).isNull(),
                     qPrintable(fields[i]));
            QCOMPARE(r.value(fields[i]).toString(), answer);
            QCOMPARE(p.value(fields[i]).toString(), point);
        }
        // The cells stay as they were; both tables closed.
        QCOMPARE(shown(*f), expected({}));
        QVERIFY(!DMdatos->RESPU3->active() && !DMdatos->Puntu3->active());
    }

    // What the cells hold reaches both rows; the cells are set by typing
    // and by choosing from the lists as the user does.
    void saveByTheUser() {
        auto f = open("300002", "CIE-2");
        QVERIFY(f);
        edit(*f, "ma1")->setFocus();
        // Six keys fill ma1 to ma6, and each accepted key moves focus to the next cell, so
        // "bxcb1c" needs no focus calls in between.
        type("bxcb1c");  // ma1 to ma6, each filter moving on
        type("7");       // ma7 takes any character
        edit(*f, "cl11")->setFocus();
        type("b");
        edit(*f, "cl2")->setFocus();
        type("z");
        QComboBox* xx5 = list(*f, "xx5");
        xx5->setFocus();
        // xx5 starts unchosen. Thirteen Down presses must reach "1,2", and one more chooses the
        // next item, which is saved as "1,3".
        for (int i = 0; i < 13; ++i) QTest::keyClick(xx5, Qt::Key_Down);
        QCOMPARE(xx5->currentText(), QStringLiteral("1,2"));
        QTest::keyClick(xx5, Qt::Key_Down);
        f->BtnGrabar6->click();
        const QVariantMap r = row("Respu3", "300002");
        const QVariantMap p = row("Puntu3", "300002");
        // Each tuple gives a field, its Respu3 answer and its Puntu3 point: "B" scores 1 and "X"
        // scores 0 here. The ma22 "7", cl12 "Z" and le35 "1,3" are saved as the point as they
        // stand. The unchosen le51 saves "0" in both rows, and the untouched cl11 saves an empty
        // answer with point "0".
        const QList<std::tuple<QString, QString, QString>> want{
            {"ma11", "B", "1"}, {"ma12", "X", "0"},     {"ma13", "C", "1"}, {"ma14", "B", "1"},
            {"ma15", "1", "1"}, {"ma21", "C", "1"},     {"ma22", "7", "7"}, {"cl23", "B", "1"},
            {"cl12", "Z", "Z"}, {"le35", "1,3", "1,3"}, {"le51", "0", "0"}, {"cl11", "", "0"},
        };
        for (const auto& [field, answer, point] : want) {
            QCOMPARE(r.value(field).toString(), answer);
            QCOMPARE(p.value(field).toString(), point);
        }
    }

    // A second save rewrites both rows in place, cie included; the next
    // opening shows what was stored, "0" in the lists left unchosen.
    void secondSaveEditsInPlace() {
        // The stored row has cie "CIE-OLD" and le31 "0,5". Since "0,5" is not an item of xx1, that
        // list opens unchosen.
        insertRespu3("300003", "ma11=C;le31=0,5", "CIE-OLD");
        auto f = open("300003", "CIE-3");
        QVERIFY(f);
        QCOMPARE(list(*f, "xx1")->currentIndex(), -1);
        put(*f, "ma1=B;yy5=1,5");
        f->BtnGrabar6->click();
        // The second save changes ma1 and yy5, adds cl16, and takes its cie from Lalu3 at the
        // moment of the click.
        put(*f, "ma1=A;cl16=A;yy5=2");
        f->Lalu3->setText("CIE-NEW");
        f->BtnGrabar6->click();
        QVERIFY(ScriptedDialogs::takeShown().isEmpty());
        for (const QString t : {"Respu3", "Puntu3"}) {
            // Exactly one row per table after two saves, so the second save updated the row and
            // did not add one. The unchosen xx1 saved le31 as "0", which replaces the stored
            // "0,5".
            QCOMPARE(rowCount(t, "300003"), 1);
            QCOMPARE(row(t, "300003").value("cie").toString(), QStringLiteral("CIE-NEW"));
            QCOMPARE(row(t, "300003").value("le55").toString(), QStringLiteral("2"));
            QCOMPARE(row(t, "300003").value("le31").toString(), QStringLiteral("0"));
        }
        // Answer "A" in ma11 scores 0 while cl16 "A" gives cl28 a point of 1. cl16 saves to cl28
        // here.
        QCOMPARE(row("Respu3", "300003").value("ma11").toString(), QStringLiteral("A"));
        QCOMPARE(row("Puntu3", "300003").value("ma11").toString(), QStringLiteral("0"));
        QCOMPARE(row("Puntu3", "300003").value("cl28").toString(), QStringLiteral("1"));
        f->close();
        f.reset();

        // Reopening shows what was stored. The lists that were never chosen now read "0", because
        // their fields hold "0".
        f = open("300003");
        QVERIFY(f);
        QCOMPARE(shown(*f), expected("ma1=A;cl16=A;xx1=0;xx2=0;xx3=0;xx4=0;xx5=0;yy1=0;yy2=0;"
                                     "yy3=0;yy4=0;yy5=2"));
    }

    // SALIR closes without a word and stores nothing; what was typed is not
    // there at the next opening.
    void salirStoresNothing() {
        insertRespu3("300004", "ma11=B");
        auto f = open("300004");
        QVERIFY(f);
        put(*f, "ma1=C;cl1=A;xx5=1");
        // SALIR must hide the form without a dialog. No Puntu3 row appears, and the stored Respu3
        // answer stays "B".
        f->BtnSalir->click();
        QVERIFY(!f->isVisible());
        QVERIFY(ScriptedDialogs::takeShown().isEmpty());
        QCOMPARE(rowCount("Puntu3", "300004"), 0);
        QCOMPARE(row("Respu3", "300004").value("ma11").toString(), QStringLiteral("B"));
        // Assigning the new form destroys the old one. The reopened form shows the stored "B", an
        // empty cl1, and "0" in xx5 from its Null field.
        f = open("300004");
        QVERIFY(f);
        QCOMPARE(edit(*f, "ma1")->text(), QStringLiteral("B"));
        QCOMPARE(edit(*f, "cl1")->text(), QString());
        QCOMPARE(list(*f, "xx5")->currentText(), QStringLiteral("0"));
    }

    // The two rows are one write: a failing points row leaves the answers
    // row as it was, new or existing.
    void failedPointsRowWritesNothing_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new pupil") << false;
        QTest::newRow("existing rows") << true;
    }
    // With existing set, a first save writes both rows for ma1 "B" before the triggers exist.
    void failedPointsRowWritesNothing() {
        QFETCH(bool, existing);
        auto f = open("300005", "CIE-5");
        QVERIFY(f);
        put(*f, "ma1=B");
        if (existing) f->BtnGrabar6->click();
        // These SQLite triggers abort every insert and update on Puntu3, so the next save fails on
        // the points row after the answers row.
        DMdatos->BDID->exec(
            "CREATE TRIGGER boom_i BEFORE INSERT ON Puntu3 BEGIN SELECT RAISE(ABORT, 'boom'); END");
        DMdatos->BDID->exec(
            "CREATE TRIGGER boom_u BEFORE UPDATE ON Puntu3 BEGIN SELECT RAISE(ABORT, 'boom'); END");
        put(*f, "ma1=C");
        f->BtnGrabar6->click();
        const auto shownBoxes = ScriptedDialogs::takeShown();
        // The failure must raise exactly one Critical box, leave no transaction open, close both
        // tables, and keep the form open.
        QCOMPARE(shownBoxes.size(), 1);
        QCOMPARE(shownBoxes[0].icon, QMessageBox::Critical);
        QVERIFY(!DMdatos->BDID->inTransaction());
        QVERIFY(!DMdatos->RESPU3->active() && !DMdatos->Puntu3->active());
        QVERIFY(f->isVisible());
        // Existing rows keep the first save's "B" and its point 1. A new pupil has no row in
        // either table, so the answers row written before the failure was undone.
        if (existing) {
            QCOMPARE(row("Respu3", "300005").value("ma11").toString(), QStringLiteral("B"));
            QCOMPARE(row("Puntu3", "300005").value("ma11").toString(), QStringLiteral("1"));
        } else {
            QCOMPARE(rowCount("Respu3", "300005"), 0);
            QCOMPARE(rowCount("Puntu3", "300005"), 0);
        }
        // Once the fault is gone the same save goes through.
        DMdatos->BDID->exec("DROP TRIGGER boom_i");
        DMdatos->BDID->exec("DROP TRIGGER boom_u");
        // With the triggers dropped, the unchanged form saves "C" with point 0. Respu3 still holds
        // a single row, so the retry did not duplicate it.
        f->BtnGrabar6->click();
        QCOMPARE(row("Respu3", "300005").value("ma11").toString(), QStringLiteral("C"));
        QCOMPARE(row("Puntu3", "300005").value("ma11").toString(), QStringLiteral("0"));
        QCOMPARE(rowCount("Respu3", "300005"), 1);
    }

    // An error while loading ends the form's run in the error box.
    void loadingErrorClosesForm() {
        // Without the Respu3 table the load on show fails. Lalu3 and Lorden3 are not needed to
        // reach that point.
        DMdatos->BDID->exec("DROP TABLE Respu3");
        auto f = std::make_unique<TFrmcalificar3>();
        f->Lnumero3->setText("300001");
        f->show();
        // Polls until the form hides itself, which must happen within Waits::kHangMs, and the only
        // dialog shown must be one Critical box.
        QTRY_VERIFY_WITH_TIMEOUT(!f->isVisible(), Waits::kHangMs);
        const auto shownBoxes = ScriptedDialogs::takeShown();
        QCOMPARE(shownBoxes.size(), 1);
        QCOMPARE(shownBoxes[0].icon, QMessageBox::Critical);
    }

    // Run as the pupil list runs it, the form ends that run, also while the
    // error box lets the message loop turn.
    void loadingErrorReturnsToThePupilList() {
        DMdatos->BDID->exec("DROP TABLE Respu3");
        auto f = std::make_unique<TFrmcalificar3>();
        f->Lnumero3->setText("300001");
        // FormRun takes ownership of the form and returns an empty string when the run ends as
        // expected. Any other text becomes the failure message.
        const QString wrong =
            FormRun::endsWithItsLoadingError(std::move(f), QStringLiteral("Respu3"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Escape does not close the form and Enter presses no button, in a
    // filtered cell, another cell or on a button.
    void strayKeysDoNothing_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("ma1") << "ma1";
        QTest::newRow("cl3") << "cl3";
        QTest::newRow("BtnGrabar6") << "BtnGrabar6";
    }
    // Return, Enter and Escape go to the widget under test, in that order.
    void strayKeysDoNothing() {
        QFETCH(QString, where);
        auto f = open("300006");
        QVERIFY(f);
        f->findChild<QWidget*>(where)->setFocus();
        QTest::keyClick(focused(), Qt::Key_Return);
        QTest::keyClick(focused(), Qt::Key_Enter);
        QTest::keyClick(focused(), Qt::Key_Escape);
        // The form stays open and the focus stays put. No dialog appears and no Respu3 row is
        // written, so Enter did not press BtnGrabar6. The cells are unchanged.
        QVERIFY(f->isVisible());
        QCOMPARE(focusName(), where);
        QVERIFY(ScriptedDialogs::takeShown().isEmpty());
        QCOMPARE(rowCount("Respu3", "300006"), 0);
        QCOMPARE(shown(*f), expected({}));
    }

private:
    // Created in init and destroyed in cleanup, so it lives exactly as long as one test function
    // or one data row.
    std::unique_ptr<TestEnv> m_env;
};

// QTEST_MAIN provides main(), creates the application and runs the private slots. The .moc include
// is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestCalificar3)
#include "test_calificar3.moc"
