// The 6th-year answer form: cells, loading, save through the real widgets.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "Form6.h"
#include "support/Faults.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"

using namespace Form6;

namespace {

// Warning lines indexed by block number, 0 science to 3 expression, the same numbering that spoil
// and the incompleteBlocks rows use. incompleteBlocks joins the chosen lines with '\r' in list
// order, so the order here must stay in step with the blocks.
const QString kLines[4] = {
    QStringLiteral("Falta de corregir alguna pregunta de la competencia de ciencia y tecnología"),
    QStringLiteral("Falta de corregir alguna pregunta de la competencia en matemática"),
    QStringLiteral("Falta de corregir alguna pregunta de la competencia comunicación lingüística "
                   "(COMUNICACIÓN)"),
    QStringLiteral(
        "Falta de corregir alguna pregunta de la competencia comunicación lingüística (EXPRESIÓN)"),
};

// Leaves one cell of each given block empty.
void spoil(TFrmcalificar6& f, const QList<int>& blocks) {
    // One victim cell per block, again indexed by block number. ct17 and cl23 are edit cells while
    // cmx7 and lex1 are lists, so spoil takes both branches below.
    const char* const victims[4] = {"ct17", "cmx7", "cl23", "lex1"};
    for (int b : blocks) {
        // An edit cell gets a single space instead of an answer, and a list is set to index -1, no
        // item; either way the block must read as unanswered at save time, which incompleteBlocks
        // and secondSaveEditsInPlace count on.
        if (auto* e = edit(f, victims[b]))
            e->setText(" ");
        else
            list(f, victims[b])->setCurrentIndex(-1);
    }
}

}  // namespace

// Each test function runs against its own TestEnv, created in init and destroyed in cleanup; forms
// come from open() with a pupil number and, optionally, the cie and order texts shown in the
// header.
class TestCalificar6 : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around every test function, and around every row of a
    // data-driven one, so each row also gets a fresh environment.
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void formAsDesigned() {
        auto f = open("000001");
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("CALIFICAR  (ALUMNADO  6º  PRIMARIA)"));
        QCOMPARE(f->size(), QSize(1039, 730));
        QVERIFY(!f->Lnumero6->isVisible());
        QCOMPARE(f->BtnGrabar6->text(), QStringLiteral("GRABAR  DATOS"));
        QCOMPARE(f->BtnSalir->text(), QStringLiteral("SALIR"));
        // 111 line edits plus 17 lists make 128 cells; with the two buttons that is the 130 focus
        // stops that tabOrderWhole lists.
        QCOMPARE(f->findChildren<QLineEdit*>().size(), 111);
        QCOMPARE(f->findChildren<QComboBox*>().size(), 17);
        // Every list holds the same four items, with "0,5" second, and opens with nothing chosen,
        // index -1.
        for (auto* l : f->findChildren<QComboBox*>()) {
            QCOMPARE(l->count(), 4);
            QCOMPARE(l->itemText(1), QStringLiteral("0,5"));
            QCOMPARE(l->currentIndex(), -1);
        }
        QCOMPARE(f->findChild<QLabel*>("RzGroupBox2Banner")->text(),
                 QStringLiteral("COMPETENCIA  EN  COMUNICACIÓN LINGÜÍSTICA   (COMPRENSIÓN)"));
        // Item numbers above their cells; two rows in science.
        auto* cap = f->findChild<QLabel*>("ctx38Caption");
        QCOMPARE(cap->text(), QStringLiteral("38"));
        // ct36 sitting lower than ct35 is where the science row wraps; ct35 to the right of ct34
        // shows the first row still runs left to right up to that point.
        QVERIFY(edit(*f, "ct36")->y() > edit(*f, "ct35")->y());
        QVERIFY(edit(*f, "ct35")->x() > edit(*f, "ct34")->x());
        // Only some captions are underlined: ct1 is an open item and is, ct2 is a choice item and
        // is not; captionsAndColours checks more cells.
        QVERIFY(f->findChild<QLabel*>("ct1Caption")->font().underline());
        QVERIFY(!f->findChild<QLabel*>("ct2Caption")->font().underline());
        // Tab order: buttons, then each block in its order.
        QStringList chain;
        // Walk the focus chain from the save button, skipping widgets that take no focus or are
        // hidden, and record 131 names: the 130 stops and then the first one again.
        QWidget* w = f->BtnGrabar6;
        for (int i = 0; i < 131; ++i) {
            chain << w->objectName();
            w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus || !w->isVisible()) w = w->nextInFocusChain();
        }
        QCOMPARE(chain.mid(0, 3), (QStringList{"BtnGrabar6", "BtnSalir", "ct1"}));
        // Index 39 is ct39 because the buttons take 0 and 1 and ct1..ct37 take 2..38; ct40 follows
        // at 40, the list ctx38 at 41, and the mathematics block starts at 42.
        QCOMPARE(chain.mid(39, 4), (QStringList{"ct39", "ct40", "ctx38", "cm1"}));
        // clx8 lands at 107: after cm1..cm6 (42-47), cm8..cm35 (48-75) and cmx7 (76), the 30 plain
        // comprehension cells fill 77-106, then its lists and cl26 come before the expression
        // block.
        QCOMPARE(chain.mid(107, 12),
                 (QStringList{"clx8", "clx16", "clx25", "cl26", "clx31", "clx34", "lex2", "lex1",
                              "lex3", "lex4", "lex6", "lex8"}));
        // Reaching the save button again at 130 shows the chain closes with no other stop in it.
        QCOMPARE(chain.at(130), QStringLiteral("BtnGrabar6"));
        // Loading moves no focus into a cell.
        QCOMPARE(QApplication::focusWidget(), f->BtnGrabar6);
    }

    // The whole tab order, written out from the form's design.
    void tabOrderWhole() {
        auto f = open("000001");
        QVERIFY(f);
        // Inclusive on both ends: range("ct", 1, 37) gives ct1 through ct37.
        auto range = [](const QString& prefix, int from, int to) {
            QStringList out;
            for (int i = from; i <= to; ++i) out << prefix + QString::number(i);
            return out;
        };
        QStringList want{"BtnGrabar6", "BtnSalir"};
        // ct38 is the list ctx38, placed after ct40 at the block's end rather than in number
        // order.
        want << range("ct", 1, 37) << "ct39"
             << "ct40"
             << "ctx38";
        want << range("cm", 1, 6) << range("cm", 8, 35) << "cmx7";
        // The comprehension edit cells in number order, leaving out the six numbers that come
        // last: five lists and the edit cell cl26.
        for (int i = 1; i <= 36; ++i)
            if (!QList<int>{8, 16, 25, 26, 31, 34}.contains(i))
                want << QStringLiteral("cl%1").arg(i);
        want << "clx8"
             << "clx16"
             << "clx25"
             << "cl26"
             << "clx31"
             << "clx34";
        // The expression block has a fixed order that is not numeric: lex2 before lex1, and lex5,
        // lex7 and lex9 only after lex14.
        want << "lex2"
             << "lex1"
             << "lex3"
             << "lex4"
             << "lex6"
             << "lex8" << range("lex", 10, 14) << "lex5"
             << "lex7"
             << "lex9"
             << "lex15"
             << "lex16"
             << "lex17";
        // 2 buttons + 40 science + 35 mathematics + 36 comprehension + 17 expression = 130,
        // guarding the expected list itself against a slip.
        QCOMPARE(want.size(), 130);
        QStringList chain;
        QWidget* w = f->BtnGrabar6;
        // Unlike formAsDesigned, the walk stops after 130 names, so the wrap back to the save
        // button is not part of the comparison.
        for (int i = 0; i < 130; ++i) {
            chain << w->objectName();
            w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus || !w->isVisible()) w = w->nextInFocusChain();
        }
        QCOMPARE(chain, want);
    }

    // Caption colours by block and kind, and the cells' own colours.
    void captionsAndColours_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QColor>("colour");  // invalid: the window text colour
        QTest::addColumn<bool>("underlined");
        // In these rows, purple marks science item 1 and mathematics open and list cells, maroon
        // other science open and list cells and comprehension lists, black choice and edit cells;
        // expression lists keep the palette colour.
        const QColor maroon(128, 0, 0), purple(128, 0, 128), black(0, 0, 0);
        QTest::newRow("ct1 open, item 1") << "ct1" << purple << true;
        QTest::newRow("ct3 open") << "ct3" << maroon << true;
        QTest::newRow("ct40 open") << "ct40" << maroon << true;
        QTest::newRow("ct2 choice") << "ct2" << black << false;
        QTest::newRow("ctx38 list") << "ctx38" << maroon << false;
        QTest::newRow("cm6 open") << "cm6" << purple << false;
        QTest::newRow("cmx7 list") << "cmx7" << purple << false;
        QTest::newRow("cm35 choice") << "cm35" << black << false;
        QTest::newRow("cl23 edit") << "cl23" << black << false;
        QTest::newRow("clx34 list") << "clx34" << maroon << false;
        QTest::newRow("lex1 list") << "lex1" << QColor() << false;
        QTest::newRow("lex14 list") << "lex14" << QColor() << false;
        QTest::newRow("lex2 edit") << "lex2" << black << false;
    }
    void captionsAndColours() {
        QFETCH(QString, cell);
        QFETCH(QColor, colour);
        QFETCH(bool, underlined);
        auto f = open("000001");
        QVERIFY(f);
        // Each cell's caption is a label named after the cell with "Caption" added.
        auto* cap = f->findChild<QLabel*>(cell + "Caption");
        QVERIFY(cap);
        // An invalid colour in the row means the caption must show the application's own window
        // text colour, so no colour was set on it.
        const QColor want =
            colour.isValid() ? colour : QApplication::palette().color(QPalette::WindowText);
        QCOMPARE(cap->palette().color(QPalette::WindowText), want);
        QCOMPARE(cap->font().underline(), underlined);
        // Every caption checked is bold with a 16-pixel font, whatever its colour or underline.
        QCOMPARE(cap->font().pixelSize(), 16);
        QVERIFY(cap->font().bold());
        QWidget* w = f->findChild<QWidget*>(cell);
        // The cell's background depends only on its kind: one colour for lists, another for line
        // edits.
        const QColor bg =
            qobject_cast<QComboBox*>(w) ? QColor(253, 238, 215) : QColor(252, 228, 218);
        QCOMPARE(w->palette().color(QPalette::Base), bg);
        // The form's and the science box's window colours do not vary by row and are checked on
        // each.
        QCOMPARE(f->palette().color(QPalette::Window), QColor(239, 221, 242));
        QCOMPARE(f->RGCT6->palette().color(QPalette::Window), QColor(199, 231, 254));
    }

    void headerTexts() {
        // The two extra arguments are expected back in the header labels, the cie text in Lalu6
        // and the order text in Lorden6.
        auto f = open("000001", "CIE-1", "4");
        QVERIFY(f);
        QCOMPARE(f->Laviso1->text(),
                 QStringLiteral("Si en alguna de las competencias, faltara asignar a alguna de las "
                                "preguntas su correspondiente respuesta, NO SE GRABARÁN DATOS DE "
                                "DICHA COMPETENCIA."));
        const QStringList banners{"COMPETENCIA  EN  CIENCIA  Y  TECNOLOGÍA",
                                  "COMPETENCIA  MATEMÁTICA",
                                  "COMPETENCIA  EN  COMUNICACIÓN LINGÜÍSTICA   (COMPRENSIÓN)",
                                  "COMPETENCIA  EN  COMUNICACIÓN LINGÜÍSTICA   (EXPRESIÓN)"};
        // Box names line up index by index with the banners; each banner is looked up inside its
        // box, so a banner placed in the wrong box fails here.
        const QStringList boxes{"RGCT6", "RzGroupBox1", "RzGroupBox2", "RzGroupBox3"};
        for (int b = 0; b < 4; ++b) {
            auto* box = f->findChild<QGroupBox*>(boxes[b]);
            QVERIFY(box);
            QCOMPARE(box->findChild<QLabel*>(boxes[b] + "Banner")->text(), banners[b]);
        }
        QCOMPARE(f->Lalu6->text(), QStringLiteral("CIE-1"));
        QCOMPARE(f->Lorden6->text(), QStringLiteral("4"));
    }

    void loadsRow() {
        // The stored row is changed in three fields, to NULL, '2' and an empty string; the loop
        // skips lex1, clx8 and clx25, which must then show no item.
        insertAnswers("000007", "CIE-7");
        DMdatos->BDID->exec(
            "UPDATE Respuestas SET le11 = NULL, lc21 = '2', lc42 = '' "
            "WHERE numero = '000007'");
        auto f = open("000007");
        QVERIFY(f);
        for (int b = 0; b < 4; ++b) {
            const QStringList n = names(b);
            const QStringList a = Pupil6::answers(b);
            for (int k = 0; k < n.size(); ++k) {
                if (n[k] == "lex1" || n[k] == "clx8" || n[k] == "clx25") continue;
                if (auto* e = edit(*f, n[k]))
                    QCOMPARE(e->text(), a[k]);
                else
                    QCOMPARE(list(*f, n[k])->currentText(), a[k]);
            }
        }
        // ctx38 shows its stored item by text, "0,5", not only by index.
        QCOMPARE(list(*f, "ctx38")->currentText(), QStringLiteral("0,5"));
        QCOMPARE(edit(*f, "cl23")->text(), QStringLiteral("D"));  // from lc3a
        for (const char* none : {"lex1", "clx8", "clx25"})
            QCOMPARE(list(*f, none)->currentIndex(), -1);
        QCOMPARE(QApplication::focusWidget(), f->BtnGrabar6);
        // Loading must leave the RESPU2 dataset closed.
        QVERIFY(!DMdatos->RESPU2->active());
    }

    void loadsNullCompetence() {
        insertAnswers("000008", "CIE-8");
        QStringList sets;
        // There is no WHERE clause, so the block-0 fields become NULL in every stored row while
        // the other blocks' fields are kept.
        for (const QString& fld : Pupil6::fields(0)) sets << fld + " = NULL";
        DMdatos->BDID->exec("UPDATE Respuestas SET " + sets.join(','));
        auto f = open("000008");
        QVERIFY(f);
        // With every science field NULL, each science edit must be empty and each science list
        // unselected.
        for (const QString& n : names(0)) {
            if (auto* e = edit(*f, n))
                QVERIFY(e->text().isEmpty());
            else
                QCOMPARE(list(*f, n)->currentIndex(), -1);
        }
        // The other blocks still load from the same row, so a NULL block clears only its own
        // cells.
        QCOMPARE(edit(*f, "cm1")->text(), QStringLiteral("C"));
        QCOMPARE(list(*f, "lex3")->currentText(), QStringLiteral("0,5"));
    }

    // SALIR writes nothing; a second opening shows what is stored.
    void salirWritesNothing() {
        insertAnswers("000009", "CIE-9");
        {
            // Inside a block so this form is destroyed before the same pupil is opened again.
            auto f = open("000009");
            QVERIFY(f);
            edit(*f, "ct2")->setText("D");
            f->BtnSalir->click();
            QVERIFY(!f->isVisible());
        }
        auto f = open("000009");
        // "A" is what insertAnswers stored; the "D" typed before SALIR was dropped.
        QCOMPARE(edit(*f, "ct2")->text(), QStringLiteral("A"));
        // Opening and leaving write no points row either.
        QCOMPARE(rowCount("Puntuacion", "000009"), 0);
        // A pupil with no stored answers opens with every edit empty, and SALIR does not create a
        // row for it.
        auto g = open("000010");
        for (auto* e : g->findChildren<QLineEdit*>()) QVERIFY(e->text().isEmpty());
        g->BtnSalir->click();
        QCOMPARE(rowCount("Respuestas", "000010"), 0);
    }

    void completeSaveAsksNothing() {
        auto f = open("000011", "CIE-11");
        QVERIFY(f);
        putPupil(*f);
        f->BtnGrabar6->click();
        // A complete form saves straight away, with no dialog at all.
        QVERIFY(ScriptedDialogs::takeShown().isEmpty());
        verifyPupilRows("000011");
        // The cie column in both rows comes from the header text passed to open.
        QCOMPARE(row("Respuestas", "000011").value("cie").toString(), QStringLiteral("CIE-11"));
        QCOMPARE(row("Puntuacion", "000011").value("cie").toString(), QStringLiteral("CIE-11"));
        // Saving leaves the form open and both write datasets closed.
        QVERIFY(f->isVisible());
        QVERIFY(!DMdatos->RESPU2->active() && !DMdatos->Puntu2->active());
    }

    void incompleteBlocks_data() {
        QTest::addColumn<QList<int>>("incomplete");
        QTest::newRow("mathematics") << QList<int>{1};
        QTest::newRow("science and expression") << QList<int>{0, 3};
        QTest::newRow("all four") << QList<int>{0, 1, 2, 3};
    }
    void incompleteBlocks() {
        QFETCH(QList<int>, incomplete);
        QStringList lines;
        for (int b : incomplete) lines << kLines[b];
        // For {0, 3}: kLines[0] + '\r' + kLines[3] + '\r' + the question; only the incomplete
        // blocks are listed, in the order the row gives them.
        const QString text = lines.join('\r') + QStringLiteral("\r¿Grabamos los datos?");
        // The blocks not spoiled, the only ones handed to verifyPupilRows after the OK.
        QList<int> complete;
        for (int b = 0; b < 4; ++b)
            if (!incomplete.contains(b)) complete << b;

        auto f = open("000012", "CIE-12");
        QVERIFY(f);
        putPupil(*f);
        spoil(*f, incomplete);

        // Cancel: nothing written.
        ScriptedDialogs::queueAnswer(QMessageBox::Cancel);
        f->BtnGrabar6->click();
        auto shown = ScriptedDialogs::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, text);
        QCOMPARE(shown[0].caption, QStringLiteral("Grabar datos"));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        QCOMPARE(shown[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(rowCount("Respuestas", "000012"), 0);
        QCOMPARE(rowCount("Puntuacion", "000012"), 0);
        // Cancelling leaves the cells as they were, so the second press below can save them
        // unchanged.
        QCOMPARE(edit(*f, "ct2")->text(), QStringLiteral("A"));

        // OK (the default): the incomplete competences Null in both rows.
        f->BtnGrabar6->click();
        // Nothing was queued for this press, so the one dialog shown ends with its default answer.
        QCOMPARE(ScriptedDialogs::takeShown().size(), 1);
        verifyPupilRows("000012", complete);
        QCOMPARE(row("Puntuacion", "000012").value("numero").toString(), QStringLiteral("000012"));
        QCOMPARE(row("Respuestas", "000012").value("cie").toString(), QStringLiteral("CIE-12"));
    }

    // A second save rewrites the same rows; a competence first complete then
    // incomplete goes back to Null; cie follows the label.
    void secondSaveEditsInPlace() {
        auto f = open("000013", "OLD");
        QVERIFY(f);
        putPupil(*f);
        f->BtnGrabar6->click();
        verifyPupilRows("000013");
        f->Lalu6->setText("NEW");
        // Block 2 was complete in the first save; spoiling it now must turn its fields back to
        // NULL in the same rows.
        spoil(*f, {2});
        f->BtnGrabar6->click();
        QCOMPARE(ScriptedDialogs::takeShown().size(), 1);
        // Still one row per table: the second save updates the rows rather than adding new ones.
        QCOMPARE(rowCount("Respuestas", "000013"), 1);
        QCOMPARE(rowCount("Puntuacion", "000013"), 1);
        verifyPupilRows("000013", {0, 1, 3});
        QCOMPARE(row("Respuestas", "000013").value("cie").toString(), QStringLiteral("NEW"));
        QCOMPARE(row("Puntuacion", "000013").value("cie").toString(), QStringLiteral("NEW"));
        // An unchosen list keeps its stored item through a later save.
        put(*f, 2, Pupil6::answers(2));
        // Block 2 was filled again and ctx38 is set to its fourth item; after the save the rows
        // hold X with 0 points in ct82, and lc3a keeps D with 1 point.
        list(*f, "ctx38")->setCurrentIndex(3);
        f->BtnGrabar6->click();
        QCOMPARE(row("Respuestas", "000013").value("ct82").toString(), QStringLiteral("X"));
        QCOMPARE(row("Puntuacion", "000013").value("ct82").toString(), QStringLiteral("0"));
        QCOMPARE(row("Respuestas", "000013").value("lc3a").toString(), QStringLiteral("D"));
        QCOMPARE(row("Puntuacion", "000013").value("lc3a").toString(), QStringLiteral("1"));
    }

    // The two rows are one write: a failing points row, or a commit that
    // another program reading the file holds up, leaves both rows as they
    // were, new or existing; the school reads that nothing was saved, and
    // once the fault is gone the same press saves.
    void failedSaveWritesNothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("existing");
        QTest::newRow("points row refused, new pupil") << "points" << false;
        QTest::newRow("points row refused, existing rows") << "points" << true;
        QTest::newRow("reader through the commit, new pupil") << "reader" << false;
        QTest::newRow("reader through the commit, existing rows") << "reader" << true;
    }
    void failedSaveWritesNothing() {
        QFETCH(QString, fault);
        QFETCH(bool, existing);
        auto f = open("000014", "CIE-14");
        QVERIFY(f);
        putPupil(*f);
        // With existing set, a first save without a fault creates the rows that the failed save
        // must leave untouched.
        if (existing) f->BtnGrabar6->click();
        std::unique_ptr<ReadingProgram> reader;
        if (fault == "reader") {
            // A busy timeout of 20 makes the commit held up by the open reader give up soon
            // instead of waiting.
            DMdatos->BDID->setBusyTimeout(20);
            reader = std::make_unique<ReadingProgram>(m_env->databasePath(), m_env->key());
            QVERIFY2(reader->ok(), qPrintable(reader->why()));
        } else {
            // Two triggers, so the points row fails both when it is new (an insert) and when it
            // exists (an update).
            DMdatos->BDID->exec(
                "CREATE TRIGGER boom_i BEFORE INSERT ON Puntuacion BEGIN SELECT RAISE(ABORT, "
                "'boom'); END");
            DMdatos->BDID->exec(
                "CREATE TRIGGER boom_u BEFORE UPDATE ON Puntuacion BEGIN SELECT RAISE(ABORT, "
                "'boom'); END");
        }
        // A change to save; ct2 is stored in the ct12 field, which is checked once the fault is
        // gone.
        edit(*f, "ct2")->setText("B");
        f->BtnGrabar6->click();
        const auto shown = ScriptedDialogs::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, QMessageBox::Critical);
        QVERIFY2(shown[0].text.startsWith("No se han guardado los cambios"),
                 qPrintable(shown[0].text));
        // After the failure no transaction is left open and both datasets are closed.
        QVERIFY(!DMdatos->BDID->inTransaction());
        QVERIFY(!DMdatos->RESPU2->active() && !DMdatos->Puntu2->active());
        if (existing) {
            // Existing rows still hold the first save, so ct2's "B" reached neither table.
            verifyPupilRows("000014");
        } else {
            QCOMPARE(rowCount("Respuestas", "000014"), 0);
            QCOMPARE(rowCount("Puntuacion", "000014"), 0);
        }
        // Once the fault is gone the same save goes through.
        if (reader) {
            reader.reset();
        } else {
            DMdatos->BDID->exec("DROP TRIGGER boom_i");
            DMdatos->BDID->exec("DROP TRIGGER boom_u");
        }
        // The same press on the same form, with nothing retyped, now saves without a dialog.
        f->BtnGrabar6->click();
        QVERIFY(ScriptedDialogs::takeShown().isEmpty());
        QCOMPARE(row("Respuestas", "000014").value("ct12").toString(), QStringLiteral("B"));
        // "B" scores 0 points for this item.
        QCOMPARE(row("Puntuacion", "000014").value("ct12").toString(), QStringLiteral("0"));
    }

    // Escape does not close the form; Enter presses no button.
    void strayKeysDoNothing() {
        auto f = open("000015");
        QVERIFY(f);
        f->BtnGrabar6->setFocus();
        // Return on the focused save button must not press it: no dialog appears and no row is
        // written.
        QTest::keyClick(f->BtnGrabar6, Qt::Key_Return);
        // Escape goes to the form itself and must not close it.
        QTest::keyClick(f.get(), Qt::Key_Escape);
        QVERIFY(f->isVisible());
        QVERIFY(ScriptedDialogs::takeShown().isEmpty());
        QCOMPARE(rowCount("Respuestas", "000015"), 0);
    }

private:
    // Replaced before each test function by init.
    std::unique_ptr<TestEnv> m_env;
};

// Creates the application object and runs every private slot above as a test.
QTEST_MAIN(TestCalificar6)
#include "test_calificar6.moc"
