// The 6th-year answer form by keyboard and mouse: typing, arrows, the lists'
// own moves, and the ways in that must obey the typing rule.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include "Form6.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"

using namespace Form6;
using namespace FormCells;

namespace {

// A key as the user presses it: the press goes to the focused control, the
// release to whichever has the focus then.
void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    // sendEvent delivers each event at once, so the effect of a key can be checked right after the
    // call returns.
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(focused(), &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(focused(), &release);
}

void typeChar(QChar c) {
    // For letters and digits the Qt key code equals the upper-case character, so 'b' sends Key_B
    // while the event text keeps "b"; the lines below map the control characters and Ñ explicitly.
    int k = c.toUpper().unicode();
    if (c == u'\b') k = Qt::Key_Backspace;
    if (c == u'\r') k = Qt::Key_Return;
    if (c == u'\x1b') k = Qt::Key_Escape;
    if (c == u'Ñ') k = Qt::Key_Ntilde;
    key(k, Qt::NoModifier, QString(c));
}

void typeText(const QString& s) {
    // Each character is its own press and release, so a focus move caused by one applies before
    // the next, as the "then ct5 replaced" row needs.
    for (QChar c : s) typeChar(c);
}

// Parses "name=value;name=value" with everything after the first '=' as the value, so "ct3="
// expects an empty edit or an unselected list, whose currentText is empty; an empty string checks
// nothing.
void verifyTexts(TFrmcalificar6& f, const QString& assignments) {
    for (const QString& part : assignments.split(';', Qt::SkipEmptyParts)) {
        const QString name = part.section('=', 0, 0);
        const QString value = part.section('=', 1);
        if (auto* e = edit(f, name))
            QCOMPARE(e->text(), value);
        else
            QCOMPARE(list(f, name)->currentText(), value);
    }
}

// The cell is found through its Cells6 index; an edit's caret goes to its end with no selection,
// so a later caret of 0 shows the form moved it.
void focusOn(TFrmcalificar6& f, const QString& name) {
    f.cell(Cells6::indexOf(name))->setFocus();
    if (auto* e = edit(f, name)) e->end(false);
}

}  // namespace

// One TestEnv serves the whole run, while init opens pupil 000100 afresh for every case and row
// and cleanup destroys it; ScriptedDialogs::install is repeated in each init.
class TestCalificar6Keys : public QObject {
    Q_OBJECT
private slots:
    // One database for all the cases: they change the form, which each case
    // opens afresh, and not the data (the one save is of a pupil of its own).
    void initTestCase() { m_env = std::make_unique<TestEnv>(); }
    void init() {
        ScriptedDialogs::install();
        m_form = open("000100");
        QVERIFY(m_form);
    }
    void cleanup() { m_form.reset(); }
    void cleanupTestCase() { m_env.reset(); }

    void typing_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAt");  // of the focused edit cell; -1: a list
        // A letter typed in a choice cell is stored upper-case, the focus moves on to ct3, and
        // ct3's caret sits at its start.
        QTest::newRow("choice b") << "ct2"
                                  << ""
                                  << "b"
                                  << "ct3"
                                  << "ct2=B;ct3=" << 0;
        // In these rows choice cells refuse 1, E, Ñ, é and a blank; open cells take x, 0 and 1 and
        // refuse A, 2 and '.'.
        QTest::newRow("choice refuses 1") << "ct2"
                                          << ""
                                          << "1"
                                          << "ct2"
                                          << "ct2=" << 0;
        QTest::newRow("open refuses A") << "ct1"
                                        << ""
                                        << "A"
                                        << "ct1"
                                        << "ct1=" << 0;
        QTest::newRow("open x") << "ct1"
                                << ""
                                << "x"
                                << "ct2"
                                << "ct1=X" << 0;
        // A one-character cell: a new letter replaces the old one instead of being added to it.
        QTest::newRow("replaces") << "ct2"
                                  << "ct2=A;ct3=1"
                                  << "c"
                                  << "ct3"
                                  << "ct2=C;ct3=1" << 0;
        // The cell before a list passes the focus to it in number order: ct37 goes to ctx38
        // although ctx38 comes last in the tab order; caret -1 because the focus is on a list.
        QTest::newRow("ct37 to list") << "ct37"
                                      << ""
                                      << "0"
                                      << "ctx38"
                                      << "ct37=0" << -1;
        QTest::newRow("cm6 to list") << "cm6"
                                     << ""
                                     << "1"
                                     << "cmx7"
                                     << "cm6=1" << -1;
        QTest::newRow("cl7 to list") << "cl7"
                                     << ""
                                     << "a"
                                     << "clx8"
                                     << "cl7=A" << -1;
        QTest::newRow("cl15 to list") << "cl15"
                                      << ""
                                      << "d"
                                      << "clx16"
                                      << "cl15=D" << -1;
        QTest::newRow("cl24 to list") << "cl24"
                                      << ""
                                      << "X"
                                      << "clx25"
                                      << "cl24=X" << -1;
        QTest::newRow("cl30 to list") << "cl30"
                                      << ""
                                      << "b"
                                      << "clx31"
                                      << "cl30=B" << -1;
        QTest::newRow("cl33 to list") << "cl33"
                                      << ""
                                      << "c"
                                      << "clx34"
                                      << "cl33=C" << -1;
        // Expression lists sit between edit cells, so lex2, lex5, lex7 and lex9 each hand over to
        // the list numbered after them.
        QTest::newRow("lex2 to list") << "lex2"
                                      << ""
                                      << "1"
                                      << "lex3"
                                      << "lex2=1" << -1;
        QTest::newRow("lex5 to list") << "lex5"
                                      << ""
                                      << "0"
                                      << "lex6"
                                      << "lex5=0" << -1;
        QTest::newRow("lex7 to list") << "lex7"
                                      << ""
                                      << "x"
                                      << "lex8"
                                      << "lex7=X" << -1;
        QTest::newRow("lex9 to list") << "lex9"
                                      << ""
                                      << "1"
                                      << "lex10"
                                      << "lex9=1" << -1;
        // cl23 moves on to cl24 even though cl24 already holds an answer, and cl24 keeps it.
        QTest::newRow("cl23 to cl24") << "cl23"
                                      << "cl24=A"
                                      << "d"
                                      << "cl24"
                                      << "cl23=D" << 0;
        // The last cell of each block keeps the focus after a character.
        QTest::newRow("ct40 last") << "ct40"
                                   << ""
                                   << "1"
                                   << "ct40"
                                   << "ct40=1" << 0;
        QTest::newRow("cm35 last") << "cm35"
                                   << ""
                                   << "C"
                                   << "cm35"
                                   << "cm35=C" << 0;
        QTest::newRow("cl36 last") << "cl36"
                                   << ""
                                   << "c"
                                   << "cl36"
                                   << "cl36=C" << 0;
        QTest::newRow("lex17 last") << "lex17"
                                    << ""
                                    << "1"
                                    << "lex17"
                                    << "lex17=1" << 0;
        // "10" in lex17: the focus stays, and the 0 replaces the 1.
        QTest::newRow("last twice") << "lex17"
                                    << ""
                                    << "10"
                                    << "lex17"
                                    << "lex17=0" << 0;
        // Typing moves the focus onto a filled cell without touching its value; the next row types
        // once more, and the 0 then replaces ct5's 1 and moves on to ct6.
        QTest::newRow("onto filled ct5") << "ct4"
                                         << "ct5=1"
                                         << "a"
                                         << "ct5"
                                         << "ct4=A;ct5=1" << 0;
        QTest::newRow("then ct5 replaced") << "ct4"
                                           << "ct5=1"
                                           << "a0"
                                           << "ct6"
                                           << "ct4=A;ct5=0" << 0;
        QTest::newRow("open refuses 2") << "ct1"
                                        << "ct1=1"
                                        << "2"
                                        << "ct1"
                                        << "ct1=1" << 0;
        QTest::newRow("open refuses .") << "ct1"
                                        << "ct1=1"
                                        << "."
                                        << "ct1"
                                        << "ct1=1" << 0;
        QTest::newRow("choice refuses E") << "ct2"
                                          << "ct2=B"
                                          << "E"
                                          << "ct2"
                                          << "ct2=B" << 0;
        QTest::newRow("refuses Ñ") << "ct2"
                                   << "ct2=B"
                                   << "Ñ"
                                   << "ct2"
                                   << "ct2=B" << 0;
        QTest::newRow("refuses é") << "cm1"
                                   << "cm1=B"
                                   << "é"
                                   << "cm1"
                                   << "cm1=B" << 0;
        QTest::newRow("refuses blank") << "cm1"
                                       << "cm1=B"
                                       << " "
                                       << "cm1"
                                       << "cm1=B" << 0;
        // Backspace, Enter and Escape leave the letter, the focus and the form as they were, and
        // raise no dialog.
        QTest::newRow("backspace") << "ct2"
                                   << "ct2=B"
                                   << "\b"
                                   << "ct2"
                                   << "ct2=B" << 0;
        QTest::newRow("enter") << "ct2"
                               << "ct2=B"
                               << "\r"
                               << "ct2"
                               << "ct2=B" << 0;
        QTest::newRow("escape") << "ct2"
                                << "ct2=B"
                                << "\x1b"
                                << "ct2"
                                << "ct2=B" << 0;
    }
    void typing() {
        QFETCH(QString, start);
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QFETCH(QString, focus);
        QFETCH(QString, after);
        QFETCH(int, caretAt);
        // put fills the cells listed in before, then the focus and caret are placed on start.
        put(*m_form, before);
        focusOn(*m_form, start);
        typeText(keys);
        QCOMPARE(focusName(), focus);
        verifyTexts(*m_form, after);
        QCOMPARE(caret(), caretAt);
        // The form must still be open, which the Escape row relies on.
        QVERIFY(m_form->isVisible());
        QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    }

    void arrows_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("caretAt");  // -1: a list; -3: not looked at
        // L and R cover the moves along a block; none is the plain modifier value.
        const int L = Qt::Key_Left, R = Qt::Key_Right, none = Qt::NoModifier;
        // Left on the first cell of each block does not leave it.
        QTest::newRow("ct1 left") << "ct1"
                                  << "" << L << none << "ct1" << -3;
        QTest::newRow("cm1 left") << "cm1"
                                  << "" << L << none << "cm1" << -3;
        QTest::newRow("cl1 left") << "cl1"
                                  << "" << L << none << "cl1" << -3;
        // Right on the last cell of each block keeps the focus there, with the caret at 0.
        QTest::newRow("ct40 right") << "ct40"
                                    << "ct40=1" << R << none << "ct40" << 0;
        QTest::newRow("cm35 right") << "cm35"
                                    << "cm35=A" << R << none << "cm35" << 0;
        QTest::newRow("cl36 right") << "cl36"
                                    << "cl36=A" << R << none << "cl36" << 0;
        QTest::newRow("lex17 right") << "lex17"
                                     << "lex17=1" << R << none << "lex17" << 0;
        // Right from cl26 or cl35 also keeps the focus, though neither is numbered last.
        QTest::newRow("cl26 right stays") << "cl26"
                                          << "cl26=A" << R << none << "cl26" << 0;
        QTest::newRow("cl35 right stays") << "cl35"
                                          << "cl35=B" << R << none << "cl35" << 0;
        QTest::newRow("ct2 right") << "ct2"
                                   << "ct3=1" << R << none << "ct3" << 0;
        QTest::newRow("ct3 left") << "ct3"
                                  << "ct2=A" << L << none << "ct2" << 0;
        // For arrows the list ctx38 sits between ct37 and ct39 and is reached from both sides.
        QTest::newRow("ct37 right") << "ct37"
                                    << "" << R << none << "ctx38" << -1;
        QTest::newRow("ct39 left") << "ct39"
                                   << "" << L << none << "ctx38" << -1;
        QTest::newRow("cl9 left") << "cl9"
                                  << "" << L << none << "clx8" << -1;
        QTest::newRow("cm35 left") << "cm35"
                                   << "cm34=1" << L << none << "cm34" << 0;
        QTest::newRow("lex2 left") << "lex2"
                                   << "" << L << none << "lex1" << -1;
        // Moving from the list lex3 to lex2 leaves lex2's caret at 1, after its digit, where the
        // other moves onto a filled edit put it at 0.
        QTest::newRow("lex3 left keeps caret") << "lex3"
                                               << "lex2=1" << L << none << "lex2" << 1;
        QTest::newRow("lex4 right") << "lex4"
                                    << "lex5=1" << R << none << "lex5" << 0;
        QTest::newRow("lex10 left") << "lex10"
                                    << "lex9=0" << L << none << "lex9" << 0;
        QTest::newRow("lex11 right") << "lex11"
                                     << "" << R << none << "lex12" << -1;
        QTest::newRow("lex14 right") << "lex14"
                                     << "lex15=1" << R << none << "lex15" << 0;
        QTest::newRow("lex17 left") << "lex17"
                                    << "lex16=1" << L << none << "lex16" << 0;
        // Some lists keep the focus on an arrow (lex1, ctx38), while others pass it on, such as
        // lex4 going right.
        QTest::newRow("lex1 right") << "lex1"
                                    << "" << R << none << "lex1" << -1;
        QTest::newRow("ctx38 right") << "ctx38"
                                     << "" << R << none << "ctx38" << -1;
        // Shift and Ctrl do not stop the move.
        QTest::newRow("shift left") << "ct5"
                                    << "ct4=A" << L << int(Qt::ShiftModifier) << "ct4" << 0;
        QTest::newRow("ctrl right") << "ct5"
                                    << "ct6=1" << R << int(Qt::ControlModifier) << "ct6" << 0;
        // Up and Down on an edit cell move nothing.
        QTest::newRow("up") << "ct5"
                            << "" << int(Qt::Key_Up) << none << "ct5" << -3;
        QTest::newRow("down") << "ct5"
                              << "" << int(Qt::Key_Down) << none << "ct5" << -3;
    }
    void arrows() {
        QFETCH(QString, start);
        QFETCH(QString, before);
        QFETCH(int, pressed);
        QFETCH(int, mods);
        QFETCH(QString, focus);
        QFETCH(int, caretAt);
        put(*m_form, before);
        focusOn(*m_form, start);
        key(pressed, Qt::KeyboardModifiers(mods));
        QCOMPARE(focusName(), focus);
        if (caretAt != -3) QCOMPARE(caret(), caretAt);
        // Arrows must not change any cell, so the texts set beforehand are checked again.
        verifyTexts(*m_form, before);
    }

    // Left and Right never change a list's item, with or without a move.
    void arrowsKeepListItem_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QString>("focus");
        QTest::newRow("ctx38 left") << "ctx38" << int(Qt::Key_Left) << "ctx38";
        QTest::newRow("clx16 right") << "clx16" << int(Qt::Key_Right) << "clx16";
        QTest::newRow("lex1 right") << "lex1" << int(Qt::Key_Right) << "lex1";
        QTest::newRow("lex3 left") << "lex3" << int(Qt::Key_Left) << "lex2";
        QTest::newRow("lex4 right") << "lex4" << int(Qt::Key_Right) << "lex5";
    }
    void arrowsKeepListItem() {
        QFETCH(QString, start);
        QFETCH(int, pressed);
        QFETCH(QString, focus);
        // Five starting items (-1 for none, up to 3) times three modifiers make 15 presses per
        // row; item and focus are set again each time because a press may have moved the focus
        // away.
        for (int item = -1; item < 4; ++item) {
            for (auto mods : {Qt::NoModifier, Qt::ShiftModifier, Qt::AltModifier}) {
                list(*m_form, start)->setCurrentIndex(item);
                focusOn(*m_form, start);
                key(pressed, mods);
                QCOMPARE(list(*m_form, start)->currentIndex(), item);
                QCOMPARE(focusName(), focus);
            }
        }
    }

    // A list's own moves are the user's choice: in the first three blocks
    // it moves on to the next cell, caret at its start; in the expression
    // block the focus stays.
    void listChoice_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("focus");
        const int down = Qt::Key_Down, up = Qt::Key_Up;
        // item is the list's starting index, pressed and text the key, chosen the index expected
        // after it; Down from no item picks 0 and moves on to ct39.
        QTest::newRow("ctx38 down from none") << "ctx38" << -1 << down << "" << 0 << "ct39";
        QTest::newRow("ctx38 down to 0,5") << "ctx38" << 0 << down << "" << 1 << "ct39";
        QTest::newRow("cmx7 up") << "cmx7" << 2 << up << "" << 1 << "cm8";
        // A typed character picks the item it starts: X gives index 3 and 1 gives index 2.
        QTest::newRow("clx34 typed X") << "clx34" << -1 << int(Qt::Key_X) << "X" << 3 << "cl35";
        QTest::newRow("clx25 typed 1") << "clx25" << -1 << int(Qt::Key_1) << "1" << 2 << "cl26";
        // Down on the last item changes nothing, so no choice is made and the focus stays.
        QTest::newRow("clx31 no change") << "clx31" << 3 << down << "" << 3 << "clx31";
        // In the expression block the item changes but the focus stays on the list.
        QTest::newRow("lex3 down") << "lex3" << -1 << down << "" << 0 << "lex3";
        QTest::newRow("lex1 down") << "lex1" << 1 << down << "" << 2 << "lex1";
    }
    void listChoice() {
        QFETCH(QString, start);
        QFETCH(int, item);
        QFETCH(int, pressed);
        QFETCH(QString, text);
        QFETCH(int, chosen);
        QFETCH(QString, focus);
        // next() gives the cell after start, or a negative value when there is none; a following
        // edit is filled with "A" so a caret of 0 means its start, not an empty cell's only
        // position.
        const int n = Cells6::next(Cells6::indexOf(start));
        if (n >= 0)
            if (auto* e = qobject_cast<QLineEdit*>(m_form->cell(n))) e->setText("A");
        list(*m_form, start)->setCurrentIndex(item);
        focusOn(*m_form, start);
        key(pressed, Qt::NoModifier, text);
        QCOMPARE(list(*m_form, start)->currentIndex(), chosen);
        QCOMPARE(focusName(), focus);
        // The caret is checked only when the focus landed on an edit.
        if (qobject_cast<QLineEdit*>(focused())) QCOMPARE(caret(), 0);
    }

    // A choice made with the mouse (the drop-down's activation) moves on too.
    void mouseChoiceMovesOn() {
        auto* l = list(*m_form, "clx8");
        focusOn(*m_form, "clx8");
        l->setCurrentIndex(1);
        // Emitting activated directly gives the signal a drop-down choice sends, without opening
        // the popup.
        emit l->activated(1);
        QCOMPARE(focusName(), QStringLiteral("cl9"));
    }

    void wheel() {
        auto* l = list(*m_form, "ctx38");
        // One wheel notch down, -120 vertically, delivered at the middle of the list.
        auto spin = [&] {
            const QPointF at(l->width() / 2.0, l->height() / 2.0);
            QWheelEvent e(at, l->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(l, &e);
        };
        focusOn(*m_form, "ct1");
        // With the focus elsewhere the wheel neither changes the list's item nor takes the focus.
        spin();
        QCOMPARE(l->currentIndex(), -1);
        QCOMPARE(focusName(), QStringLiteral("ct1"));
        focusOn(*m_form, "ctx38");
        l->setCurrentIndex(0);
        // With the list focused, a notch moves from item 0 to 1 and, like a key choice in this
        // block, moves on to ct39.
        spin();
        QCOMPARE(l->currentIndex(), 1);
        QCOMPARE(focusName(), QStringLiteral("ct39"));
    }

    // Paste, drop and input methods obey the typing rule.
    void otherWaysIn_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // Four ways times six texts give 24 rows; the typing rule applies to the whole string, so
        // "AB" is refused rather than cut to its first letter, and "b" arrives upper-cased.
        for (const char* way : {"paste", "ctrl+v", "drop", "input method"}) {
            QTest::addRow("%s Z into open", way) << "ct1" << way << "Z"
                                                 << "";
            QTest::addRow("%s 2 into open", way) << "ct1" << way << "2"
                                                 << "";
            QTest::addRow("%s 1 into open", way) << "ct1" << way << "1"
                                                 << "1";
            QTest::addRow("%s b into choice", way) << "ct2" << way << "b"
                                                   << "B";
            QTest::addRow("%s AB into choice", way) << "ct2" << way << "AB"
                                                    << "";
            QTest::addRow("%s Ñ into choice", way) << "ct2" << way << "Ñ"
                                                   << "";
        }
    }
    void otherWaysIn() {
        QFETCH(QString, cell);
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QString, result);
        auto* e = edit(*m_form, cell);
        focusOn(*m_form, cell);
        // "paste" calls the edit's paste slot directly, "ctrl+v" goes through the key shortcut;
        // both read the clipboard set here.
        if (way == "paste" || way == "ctrl+v") {
            QGuiApplication::clipboard()->setText(text);
            if (way == "paste")
                e->paste();
            else
                QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        } else if (way == "drop") {
            // Enter and move events come before the drop as in a real drag, all at point (4, 4)
            // inside the cell.
            QMimeData data;
            data.setText(text);
            QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(e, &enter);
            QDragMoveEvent move(QPoint(4, 4), Qt::CopyAction, &data, Qt::LeftButton,
                                Qt::NoModifier);
            QApplication::sendEvent(e, &move);
            QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(e, &drop);
        } else {
            // Only a commit string, with no preedit, so the text arrives as one committed piece.
            QInputMethodEvent im;
            im.setCommitString(text);
            QApplication::sendEvent(e, &im);
        }
        // The form is fresh for each row, so an empty result means nothing was let in.
        QCOMPARE(e->text(), result);
    }

    void clicks_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("rightSide");
        QTest::addColumn<int>("caretAt");
        QTest::newRow("ct2 right of letter") << "ct2" << true << 0;
        QTest::newRow("ct2 left of letter") << "ct2" << false << 0;
        QTest::newRow("lex2 right") << "lex2" << true << 0;
        QTest::newRow("lex5 keeps click") << "lex5" << true << 1;
    }
    void clicks() {
        QFETCH(QString, cell);
        QFETCH(bool, rightSide);
        QFETCH(int, caretAt);
        auto* e = edit(*m_form, cell);
        // lex cells get a digit and the others a letter, contents each kind accepts.
        e->setText(cell.startsWith("lex") ? "1" : "B");
        // The click lands 3 pixels from the right or left edge, halfway down.
        const QPoint at(rightSide ? e->width() - 3 : 3, e->height() / 2);
        QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(focused(), e);
        // ct2 and lex2 put the caret at 0 wherever they are clicked, while lex5 keeps the position
        // of the click, after its digit.
        QCOMPARE(caret(), caretAt);
    }

    void caretOperation() {
        auto* e = edit(*m_form, "ct2");
        e->setText("B");
        // Neither a list's name nor an unknown name moves ct2's caret, left at 1 by setText.
        m_form->colocar_al_principio("ctx38");
        m_form->colocar_al_principio("nada");
        QCOMPARE(e->cursorPosition(), 1);
        // With ct2's own name the caret goes to 0 and nothing is selected.
        m_form->colocar_al_principio("ct2");
        QCOMPARE(e->cursorPosition(), 0);
        QVERIFY(!e->hasSelectedText());
    }

    // Tab never reaches a filter and selects nothing in the cell it enters.
    void tabSelectsNothing() {
        // Both cells are filled so that a Tab which selected the text, as a plain line edit does
        // on Tab focus, would be seen.
        put(*m_form, "ct40=1;ct39=0");
        focusOn(*m_form, "ct39");
        key(Qt::Key_Tab, Qt::NoModifier, "\t");
        QCOMPARE(focusName(), QStringLiteral("ct40"));
        QVERIFY(!edit(*m_form, "ct40")->hasSelectedText());
        key(Qt::Key_Tab, Qt::NoModifier, "\t");
        // From ct40 Tab follows the tab order to ctx38, the science block's last stop.
        QCOMPARE(focusName(), QStringLiteral("ctx38"));
        // Tab typed nothing into either cell.
        verifyTexts(*m_form, "ct40=1;ct39=0");
    }

    // A whole pupil by keyboard alone: keys move along each block, Tab
    // between blocks, lists chosen with their own keys; then the save.
    void wholePupilByKeyboard() {
        // Reopened under 000200 with a cie text, replacing the form init opened.
        m_form.reset();
        m_form = open("000200", "CIE-200");
        QVERIFY(m_form);
        TFrmcalificar6& f = *m_form;
        // Loading leaves the focus on the save button, where the keyboard walk starts.
        QCOMPARE(focused(), f.BtnGrabar6);
        // Presses keys until target has the focus, at most 300: Left or Right toward it when the
        // current cell is in the same block and its Cells6 entry has the KeyDown flag, Tab
        // otherwise; returns whether the target was reached.
        auto reach = [&](int target) {
            for (int guard = 0; guard < 300 && focused() != f.cell(target); ++guard) {
                const auto* w = focused();
                int at = -1;
                for (int i = 0; i < Cells6::kCount; ++i)
                    if (f.cell(i) == w) at = i;
                const bool sameBlock =
                    at >= 0 && Cells6::cells()[at].block == Cells6::cells()[target].block;
                if (sameBlock && Cells6::cells()[at].has(Cells6::KeyDown))
                    key(at < target ? Qt::Key_Right : Qt::Key_Left);
                else
                    key(Qt::Key_Tab, Qt::NoModifier, "\t");
            }
            return focused() == f.cell(target);
        };
        for (int b = 0; b < 4; ++b) {
            const auto& info = Cells6::blocks()[b];
            const QStringList answers = Pupil6::answers(b);
            // Cells of a block are visited by index from info.first, each matched with the answer
            // at the same position.
            for (int k = 0; k < info.count; ++k) {
                const int i = info.first + k;
                QVERIFY2(reach(i), Cells6::cells()[i].name);
                if (auto* e = qobject_cast<QLineEdit*>(f.cell(i))) {
                    // The answer's first character is typed in lower case, so the check also
                    // covers the upper-casing.
                    typeChar(answers[k].at(0).toLower());
                    QCOMPARE(e->text(), answers[k]);
                    continue;
                }
                auto* l = qobject_cast<QComboBox*>(f.cell(i));
                // If the answer is not an item, findText gives -1, which an unselected list
                // already shows, so no key is pressed.
                const int wanted = l->findText(answers[k]);
                while (l->currentIndex() != wanted) {
                    // reach comes before every press because a choice in the first three blocks
                    // moves the focus on to the next cell.
                    QVERIFY(reach(i));
                    key(l->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
                }
            }
        }
        // Tab on to the save button, at most 200 presses.
        for (int guard = 0; guard < 200 && focused() != f.BtnGrabar6; ++guard)
            key(Qt::Key_Tab, Qt::NoModifier, "\t");
        QCOMPARE(focused(), f.BtnGrabar6);
        // Space, not Return, since Return presses no button on this form.
        key(Qt::Key_Space, Qt::NoModifier, " ");
        QVERIFY(ScriptedDialogs::takeShown().isEmpty());
        verifyPupilRows("000200");
        for (int b = 0; b < 4; ++b) {
            // Points per block, summed from the stored text after turning a decimal comma into a
            // point, so "0,5" counts as 0.5.
            double sum = 0;
            const QVariantMap p = row("Puntuacion", "000200");
            for (const QString& fld : Pupil6::fields(b))
                sum += p.value(fld).toString().replace(',', '.').toDouble();
            // QCOMPARE on doubles allows for small rounding differences in the sum.
            QCOMPARE(sum, Pupil6::kSums[b]);
        }
    }

private:
    // Shared by all cases, from initTestCase to cleanupTestCase.
    std::unique_ptr<TestEnv> m_env;
    // The form under test: init opens it, cleanup destroys it, and wholePupilByKeyboard replaces
    // it.
    std::unique_ptr<TFrmcalificar6> m_form;
};

// Creates the application object and runs every private slot above as a test.
QTEST_MAIN(TestCalificar6Keys)
#include "test_calificar6_keys.moc"
