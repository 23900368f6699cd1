// The 6th-year cell table, scorer and row writers as plain code.
#include <QTest>

#include "Pupil6.h"
#include "data/Dataset.h"
#include "grading/Cells6.h"
#include "grading/Grabaresultados.h"
#include "platform/Numbers.h"

using namespace Cells6;

namespace {

// Four blocks of 3-wide text fields after "numero" and "cie". scorerWholeKey shows the blocks hold
// 40, 35, 36 and 17 fields, 128 in all.
QList<FieldDef> rowFields() {
    QList<FieldDef> out{{"numero", FieldDef::Text, 6}, {"cie", FieldDef::Text, 16}};
    for (int b = 0; b < 4; ++b)
        for (const QString& f : Pupil6::fields(b)) out.append({f, FieldDef::Text, 3});
    return out;
}

// Answers where every cell holds what the pupil's tokens say.
Answers fromTokens(const QList<QStringList>& tokens) {
    Answers a;
    for (int b = 0; b < 4; ++b) {
        const BlockInfo& info = blocks()[b];
        for (int k = 0; k < info.count; ++k) {
            // value(k) gives an empty string when a block has fewer tokens than cells, so a short
            // token list leaves the remaining cells empty.
            const QString t = tokens[b].value(k);
            Value& v = a[size_t(info.first + k)];
            v.text = t;
            // A list cell is chosen only when its token equals one of the four kListItems exactly.
            // Anything else leaves index -1 and clears the text, so the cell reads as unchosen.
            if (cells()[info.first + k].isList()) {
                v.index = -1;
                for (int j = 0; j < 4; ++j)
                    if (t == QLatin1String(kListItems[j])) v.index = j;
                if (v.index < 0) v.text.clear();
            }
        }
    }
    return a;
}

Answers allCorrect() {
    QList<QStringList> tokens;
    for (int b = 0; b < 4; ++b) {
        QStringList t;
        for (const char k : QByteArray(Pupil6::kKey[b]))
            t << (k == 'o' || k == 'L' ? QStringLiteral("1") : QString(QChar::fromLatin1(k)));
        tokens << t;
    }
    return fromTokens(tokens);
}

Answers every(const QString& text) {
    QList<QStringList> tokens;
    // The same text goes to every cell of every block. For list cells, fromTokens keeps it only if
    // it is one of the list items.
    for (int b = 0; b < 4; ++b) tokens << QStringList(blocks()[b].count, text);
    return fromTokens(tokens);
}

using PointWriter = void (*)(const Answers&, Dataset&);
// Both arrays follow block order CT, MA, LCC, LCE (indexes 0 to 3), which the loops below rely on.
const PointWriter kPointWriters[4] = {Grabar_puntuacion_CT6, Grabar_puntuacion_MA6,
                                      Grabar_puntuacion_LCC6, Grabar_puntuacion_LCE6};
const PointWriter kAnswerWriters[4] = {Grabar_respuestas_CT6, Grabar_respuestas_MA6,
                                       Grabar_respuestas_LCC6, Grabar_respuestas_LCE6};

// A fresh row in insert state of an in-memory table shaped like the two tables.
struct Row {
    MemTable table{rowFields()};
    Row() {
        table.open();
        table.insert();
    }
};

}  // namespace

class TestCells6 : public QObject {
    Q_OBJECT
private slots:
    // Item n of each block is the block's n-th field, its kind and key those
    // of the key written out above; names follow the prefix rule.
    void tableMatchesKey() {
        // Lists in the first three blocks take an "x" after the prefix (item 38 of block 0 is
        // "ctx38"). Block 3 names always start "lex".
        QCOMPARE(int(cells().size()), 128);
        const char* const prefixes[4] = {"ct", "cm", "cl", "lex"};
        for (int b = 0; b < 4; ++b) {
            const BlockInfo& info = blocks()[b];
            const QStringList fields = Pupil6::fields(b);
            const QByteArray key(Pupil6::kKey[b]);
            QCOMPARE(info.count, fields.size());
            QCOMPARE(info.count, int(key.size()));
            for (int k = 0; k < info.count; ++k) {
                const Cell& c = cells()[info.first + k];
                QCOMPARE(int(c.block), b);
                QCOMPARE(c.item, k + 1);
                QCOMPARE(QLatin1String(c.field), fields[k]);
                const char want = key[k];
                if (want == 'o') {
                    QCOMPARE(c.kind, Kind::Open);
                } else if (want == 'L') {
                    QCOMPARE(c.kind, Kind::Graded);
                } else {
                    QCOMPARE(c.kind, Kind::Choice);
                    QCOMPARE(c.key, want);
                }
                const QString x = (c.isList() && b < 3) ? QStringLiteral("x") : QString();
                QCOMPARE(QLatin1String(c.name),
                         QLatin1String(prefixes[b]) + x + QString::number(k + 1));
                QCOMPARE(indexOf(QLatin1String(c.name)), info.first + k);
            }
            // The tab order names every cell of the block once.
            QStringList tab;
            // Together, the size check, the QSet duplicate check and the block check prove that
            // the tab order is a reordering of exactly the block's cells.
            for (int k = 0; k < info.count; ++k) tab << QLatin1String(info.tabOrder[size_t(k)]);
            QCOMPARE(tab.size(), info.count);
            QCOMPARE(QSet<QString>(tab.begin(), tab.end()).size(), info.count);
            for (const QString& n : tab) QCOMPARE(cells()[indexOf(n)].block, info.block);
        }
    }

    void neighboursStayInBlock() {
        // previous() and next() return -1 at a block's first and last cells. Inside a block they
        // step across kinds, for example from the choice cell ct37 to the list ctx38.
        QCOMPARE(previous(indexOf("ct1")), -1);
        QCOMPARE(next(indexOf("ct40")), -1);
        QCOMPARE(next(indexOf("cm35")), -1);
        QCOMPARE(previous(indexOf("cl1")), -1);
        QCOMPARE(next(indexOf("ct37")), indexOf("ctx38"));
        QCOMPARE(previous(indexOf("ct39")), indexOf("ctx38"));
        QCOMPARE(next(indexOf("cl23")), indexOf("cl24"));
    }

    void scorerWholeKey_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("point");
        QTest::newRow("all correct") << "correct"
                                     << "1";
        QTest::newRow("all X") << "X"
                               << "0";
    }
    void scorerWholeKey() {
        QFETCH(QString, what);
        QFETCH(QString, point);
        const Answers a = what == QLatin1String("correct") ? allCorrect() : every(what);
        Row row;
        for (int b = 0; b < 4; ++b) kPointWriters[b](a, row.table);
        // The field count of each block is checked too, so a block with too few fields cannot pass
        // by having no fields to compare.
        const int expected[4] = {40, 35, 36, 17};
        for (int b = 0; b < 4; ++b) {
            int n = 0;
            for (const QString& f : Pupil6::fields(b)) {
                QCOMPARE(row.table.value(f).toString(), point);
                ++n;
            }
            QCOMPARE(n, expected[b]);
        }
    }

    // Points of single cells, by kind.
    void points_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        // The point column holds a QVariant. An invalid QVariant stands for an empty optional,
        // meaning nothing is written.
        QTest::addColumn<QVariant>("point");  // invalid: nothing stored
        const QVariant none;
        QTest::newRow("choice key") << "ct2"
                                    << "A" << -1 << QVariant("1");
        QTest::newRow("choice other") << "ct2"
                                      << "B" << -1 << QVariant("0");
        QTest::newRow("choice X") << "ct2"
                                  << "X" << -1 << QVariant("0");
        QTest::newRow("choice empty") << "ct2"
                                      << "" << -1 << QVariant("0");
        QTest::newRow("choice lower") << "ct2"
                                      << "a" << -1 << QVariant("0");
        // Choice items trim blanks but are case-sensitive: " A\t" scores 1, while "a" scores 0.
        QTest::newRow("choice blanks") << "ct2"
                                       << " A\t" << -1 << QVariant("1");
        QTest::newRow("cl23 key D") << "cl23"
                                    << "D" << -1 << QVariant("1");
        QTest::newRow("open 1") << "ct1"
                                << "1" << -1 << QVariant("1");
        QTest::newRow("open 0") << "ct1"
                                << "0" << -1 << QVariant("0");
        QTest::newRow("open X") << "ct1"
                                << "X" << -1 << QVariant("0");
        // An empty open item yields the empty text, not "0".
        QTest::newRow("open empty") << "ct1"
                                    << "" << -1 << QVariant("");
        QTest::newRow("graded half") << "ctx38"
                                     << "0,5" << 1 << QVariant("0,5");
        QTest::newRow("graded X") << "lex1"
                                  << "X" << 3 << QVariant("0");
        QTest::newRow("graded 1") << "clx8"
                                  << "1" << 2 << QVariant("1");
        // An unchosen list yields no point at all, which is what lets unchosenListKeepsOldValue
        // keep the old field value.
        QTest::newRow("graded none") << "cmx7"
                                     << "" << -1 << none;
    }
    void points() {
        QFETCH(QString, cell);
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(QVariant, point);
        // point() is given the cell and a Value built from text and index, and returns an optional
        // string.
        const auto got = Cells6::point(cells()[indexOf(cell)], {text, index});
        QCOMPARE(got.has_value(), point.isValid());
        if (got) QCOMPARE(*got, point.toString());
    }

    // Each writer sets each field of its block once and nothing outside it;
    // item 23 of comprehension lands in lc3a, item 24 in lc41.
    void writersTouchOwnFieldsOnly() {
        // The Pupil6 reference answers fill every block, so the literal texts checked below are
        // that pupil's tokens.
        const Answers a = fromTokens(
            {Pupil6::answers(0), Pupil6::answers(1), Pupil6::answers(2), Pupil6::answers(3)});
        for (int b = 0; b < 4; ++b) {
            for (auto writer : {kAnswerWriters[b], kPointWriters[b]}) {
                Row row;
                writer(a, row.table);
                // Only the fields of block b may be set; all other blocks' fields must stay Null.
                for (int o = 0; o < 4; ++o)
                    for (const QString& f : Pupil6::fields(o))
                        QCOMPARE(row.table.isNull(f), o != b);
            }
        }
        Row row;
        Grabar_respuestas_LCC6(a, row.table);
        QCOMPARE(row.table.text("lc3a"), QStringLiteral("D"));    // cl23
        QCOMPARE(row.table.text("lc41"), QStringLiteral("B"));    // cl24
        QCOMPARE(row.table.text("lc33"), QStringLiteral("0,5"));  // clx16
        Grabar_respuestas_CT6(a, row.table);
        QCOMPARE(row.table.text("ct82"), QStringLiteral("0,5"));  // ctx38
        QCOMPARE(row.table.text("ct11"), QStringLiteral("1"));
        QCOMPARE(row.table.text("ct21"), QStringLiteral("D"));  // ct4
    }

    // A list with nothing chosen leaves both its fields as they were; an
    // empty edit cell stores the empty text.
    void unchosenListKeepsOldValue() {
        Answers a = allCorrect();
        // ctx38 is stored in ct82 and ct1 in ct11, so these two fields show the unchosen-list and
        // empty-edit cases.
        a[size_t(indexOf("ctx38"))] = {QString(), -1};
        a[size_t(indexOf("ct1"))] = {QString(), -1};
        Row row;
        // Presetting ct82 shows that both writers skip an unchosen list instead of overwriting the
        // field.
        row.table.setValue("ct82", "1");
        Grabar_respuestas_CT6(a, row.table);
        Grabar_puntuacion_CT6(a, row.table);
        QCOMPARE(row.table.text("ct82"), QStringLiteral("1"));
        QVERIFY(!row.table.isNull("ct11"));
        QCOMPARE(row.table.text("ct11"), QString());
        Row fresh;
        // On a fresh row the same unchosen list leaves ct82 Null, so nothing was written, not even
        // an empty value.
        Grabar_puntuacion_CT6(a, fresh.table);
        QVERIFY(fresh.table.isNull("ct82"));
    }

    void nullProcedures() {
        Row row;
        const Answers a = allCorrect();
        // Answers and points share field names in this test table, so Anular_puntuacion_LCE6
        // clears fields the answer writer filled.
        for (int b = 0; b < 4; ++b) kAnswerWriters[b](a, row.table);
        Anular_respuestas_MA6(row.table);
        Anular_puntuacion_LCE6(row.table);
        for (const QString& f : Pupil6::fields(1)) QVERIFY(row.table.isNull(f));
        for (const QString& f : Pupil6::fields(3)) QVERIFY(row.table.isNull(f));
        // Block 0 must survive both clearing calls, which shows that each call clears only its own
        // block.
        for (const QString& f : Pupil6::fields(0)) QVERIFY(!row.table.isNull(f));
    }

    void verdicts_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("verdict");
        // A blank or empty edit cell, or an unchosen list, turns the block's verdict to "M". Any
        // other typed character or any chosen item, "X" included, gives "B".
        QTest::newRow("edit blank") << "cm3"
                                    << " " << -1 << "M";
        QTest::newRow("edit empty") << "cm3"
                                    << "" << -1 << "M";
        QTest::newRow("edit any char") << "cm3"
                                       << "Z" << -1 << "B";
        QTest::newRow("list none") << "cmx7"
                                   << "" << -1 << "M";
        QTest::newRow("list 0") << "cmx7"
                                << "0" << 0 << "B";
        QTest::newRow("list X") << "cmx7"
                                << "X" << 3 << "B";
    }
    void verdicts() {
        QFETCH(QString, cell);
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(QString, verdict);
        Answers a = allCorrect();
        a[size_t(indexOf(cell))] = {text, index};
        QCOMPARE(Cells6::verdict(Block::MA, a), verdict);
        // allCorrect gives "B" for CT. Empty Answers, where every cell is blank and every list
        // unchosen, gives "M".
        QCOMPARE(Cells6::verdict(Block::CT, a), QStringLiteral("B"));
        QCOMPARE(Cells6::verdict(Block::CT, Answers{}), QStringLiteral("M"));
    }

    // The pupil's points, summed per competence, against the hand sums.
    void realisticPupil() {
        const Answers a = fromTokens(
            {Pupil6::answers(0), Pupil6::answers(1), Pupil6::answers(2), Pupil6::answers(3)});
        Row row;
        for (int b = 0; b < 4; ++b) kPointWriters[b](a, row.table);
        for (int b = 0; b < 4; ++b) {
            double sum = 0;
            // Each field's text is turned into a number with Numbers::parse before summing. For
            // doubles, QCOMPARE uses a fuzzy comparison, so small rounding differences in the sum
            // pass.
            for (const QString& f : Pupil6::fields(b)) sum += Numbers::parse(row.table.text(f));
            QCOMPARE(sum, Pupil6::kSums[b]);
        }
    }

    void typingSets_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("accepted");
        // The 6th-year choice set adds D to the 3rd-year set. The scan up to 0x180 also refuses
        // accented and extended Latin letters.
        QTest::newRow("choice") << int(Kind::Choice) << "AaBbCcDdXx";
        QTest::newRow("open") << int(Kind::Open) << "01Xx";
    }
    void typingSets() {
        QFETCH(int, kind);
        QFETCH(QString, accepted);
        for (char16_t c = 0; c < 0x180; ++c)
            QCOMPARE(accepts(Kind(kind), QChar(c)), accepted.contains(QChar(c)));
    }
};

// QTEST_GUILESS_MAIN runs the tests under QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestCells6)
#include "test_cells6.moc"
