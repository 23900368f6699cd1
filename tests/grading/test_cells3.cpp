// The 3rd-year cell table, answer key, scorer and row writers as plain code.
#include <QSet>
#include <QTest>

#include "Pupil3.h"
#include "data/Dataset.h"
#include "grading/Cells3.h"
#include "grading/Grabaresultados3.h"

using namespace Cells3;

namespace {

// Builds the columns of the in-memory test row: "numero" (6 wide) and "cie" (16 wide), then one
// 3-wide text column for each of the 59 item fields. "numero" and "cie" exist only so
// writersSetTheirFields can check that no writer touches a field outside the items.
QList<FieldDef> rowFields() {
    QList<FieldDef> out{{"numero", FieldDef::Text, 6}, {"cie", FieldDef::Text, 16}};
    for (const QString& f : Pupil3::allFields()) out.append({f, FieldDef::Text, 3});
    return out;
}

// A fresh row in insert state of an in-memory table shaped like the two tables.
struct Row {
    MemTable table{rowFields()};
    // Opening and then inserting leaves the table in insert state, the state writersSetTheirFields
    // expects to find unchanged after a writer runs. Each Row is a new table, so no test sees
    // values left by another.
    Row() {
        table.open();
        table.insert();
    }
};

// "ma1=B;xx5=1,3": edit cells hold the text, lists choose the item of that
// text; every other cell is empty, every other list unchosen.
Answers answersOf(const QString& assignments) {
    // Answers starts with every cell empty and every list unchosen. Only cells named in the string
    // are changed.
    Answers a;
    // SkipEmptyParts drops the empty piece that every() leaves when its lists argument is empty,
    // as in "ma1=X;...;".
    for (const QString& part : assignments.split(';', Qt::SkipEmptyParts)) {
        const int i = indexOf(part.section('=', 0, 0));
        Q_ASSERT(i >= 0);
        // section('=', 1) keeps everything after the first '=' untouched, blanks included. So
        // "ma1= B\t" stores " B\t", and any trimming is the scorer's job: answerAndPoint expects
        // "B" saved for it.
        const QString text = part.section('=', 1);
        Value& v = a[size_t(i)];
        if (cells()[size_t(i)].isList()) {
            // A list cell gets the position of the text among its items. Text that is not an item
            // gives -1 and an empty text, the same as an unchosen list. For example, "yy5=1,5"
            // chooses the item whose text is "1,5".
            v.index = int(items(cells()[size_t(i)].marks).indexOf(text));
            v.text = v.index < 0 ? QString() : text;
        } else {
            v.text = text;
        }
    }
    return a;
}

// Every edit cell holding the same text; lists as given per cell.
Answers every(const QString& text, const QString& lists = {}) {
    // Only edit cells are assigned here. With the default empty lists, every list stays unchosen,
    // which is why wholeRows expects "0" for lists in the all-X and all-empty cases.
    QStringList assignments;
    for (const Cell& c : cells())
        if (!c.isList()) assignments << QStringLiteral("%1=%2").arg(QLatin1String(c.name), text);
    return answersOf(assignments.join(';') + ';' + lists);
}

// Both rows as the save writes them, field -> (answer, point).
QMap<QString, QPair<QString, QString>> saved(const Answers& a) {
    // The answer row needs all three writers. Grabar_respuestas3 covers mathematics, comprehension
    // and language knowledge, and the two numeric writers cover the dictation and written marks,
    // so together they fill all 59 fields. The point row comes from Grabar_puntuacion3 alone.
    Row respu;
    Grabar_respuestas3(a, respu.table);
    Grabar_Numerico_dictado_RESPU(a, respu.table);
    Grabar_Numerico_escrito_RESPU(a, respu.table);
    Row puntu;
    Grabar_puntuacion3(a, puntu.table);
    QMap<QString, QPair<QString, QString>> out;
    // A field left Null reads "<null>": every item field is written in both rows.
    auto text = [](const Dataset& t, const QString& f) {
        return t.isNull(f) ? QStringLiteral("<null>") : t.text(f);
    };
    // The map is keyed by field, not by cell name, so tests look up "ma11" to find the cell ma1.
    for (const QString& f : Pupil3::allFields())
        out.insert(f, {text(respu.table, f), text(puntu.table, f)});
    return out;
}

}  // namespace

// Checks the 3rd-year cell table against the Pupil3 reference data, then checks what the writers
// store, one cell at a time and for whole rows.
class TestCells3 : public QObject {
    Q_OBJECT
private slots:
    // Each cell's name, field, kind and key as written out in Pupil3; the
    // captions count items within a section, criteria A to E for the lists.
    void tableMatchesKey() {
        // Cell i must match the i-th name, field and key letter of Pupil3. Key 'o' means an open
        // item, 'L' a mark list, and any other letter a choice item whose key is that letter.
        QCOMPARE(int(cells().size()), 59);
        const QStringList names = Pupil3::allNames();
        const QStringList fields = Pupil3::allFields();
        const QByteArray key = Pupil3::allKeys();
        QCOMPARE(names.size(), 59);
        QCOMPARE(fields.size(), 59);
        QCOMPARE(int(key.size()), 59);
        for (int i = 0; i < 59; ++i) {
            const Cell& c = cells()[size_t(i)];
            QCOMPARE(QLatin1String(c.name), names[i]);
            QCOMPARE(QLatin1String(c.field), fields[i]);
            QCOMPARE(indexOf(names[i]), i);
            if (key[i] == 'o') {
                QCOMPARE(c.kind, Kind::Open);
            } else if (key[i] == 'L') {
                QCOMPARE(c.kind, Kind::Mark);
                QCOMPARE(items(c.marks), Pupil3::listItems(names[i]));
                // A list's caption is the letter for the digit at the end of its name. For "xx5":
                // 5 - 1 = 4, and 'A' + 4 gives "E".
                QCOMPARE(QLatin1String(c.caption),
                         QString(QChar(u'A' + (names[i].right(1).toInt() - 1))));
            } else {
                QCOMPARE(c.kind, Kind::Choice);
                QCOMPARE(c.key, key[i]);
            }
            // An edit cell's caption is its name without the two-letter prefix: "ma1" gives "1",
            // "cl16" gives "16".
            if (!c.isList()) QCOMPARE(QLatin1String(c.caption), names[i].mid(2));
            // Only the first six mathematics cells judge what is typed.
            QCOMPARE(c.filter, i < 6);
        }
        // Unknown names give -1. The names just past the existing cl16 and xx5 are checked so that
        // no extra cell slips in.
        QCOMPARE(indexOf("cl17"), -1);
        QCOMPARE(indexOf("xx6"), -1);
        // The three blocks sit back to back with no gaps: each starts where the previous one ended
        // and holds as many cells as Pupil3 names for it.
        int start = 0;
        for (int b = 0; b < 3; ++b) {
            QCOMPARE(blocks()[size_t(b)].first, start);
            QCOMPARE(blocks()[size_t(b)].count, Pupil3::names(b).size());
            start += blocks()[size_t(b)].count;
        }
    }

    void listItems() {
        // An item list must match the Pupil3 list exactly, including its order, because answersOf
        // and wholeRows pick items by position.
        QCOMPARE(items(Marks::Fifths), Pupil3::kFifths);
        QCOMPARE(items(Marks::Tenths), Pupil3::kTenths);
        QCOMPARE(items(Marks::Halves), Pupil3::kHalves);
        QVERIFY(items(Marks::None).isEmpty());
    }

    // Mathematics and comprehension as they stand; then language knowledge,
    // the written marks, and the dictation lists last.
    void tabOrderNamesEveryCellOnce() {
        // tabOrder yields cell indexes, which are turned into names here so the comparison reads
        // as names.
        QStringList got;
        for (int i : tabOrder()) got << QLatin1String(cells()[size_t(i)].name);
        QStringList want = Pupil3::names(0) + Pupil3::names(1);
        const QStringList expr = Pupil3::names(2);
        // In block 2, positions 5 to 12 (language knowledge) come first, then 13 to 17 (written
        // marks), then 0 to 4 (dictation).
        want << expr.mid(5, 8) << expr.mid(13, 5) << expr.mid(0, 5);
        QCOMPARE(got, want);
    }

    // The filter moves on within the first six mathematics cells, ma6 to ma7.
    void nextStaysInSection() {
        // next() returns -1 at the end of each section, so tabbing never crosses from ma25, le8,
        // xx5 or yy5 into another section.
        QCOMPARE(next(indexOf("ma1")), indexOf("ma2"));
        QCOMPARE(next(indexOf("ma6")), indexOf("ma7"));
        QCOMPARE(next(indexOf("ma25")), -1);
        QCOMPARE(next(indexOf("xx5")), -1);
        QCOMPARE(next(indexOf("le8")), -1);
        QCOMPARE(next(indexOf("yy5")), -1);
    }

    // The characters a filtered cell lets in, by kind; unfiltered cells take
    // any printing character.
    void accepted_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("accepted");
        // A 3rd-year choice cell takes only A, B, C and X in either case. Unlike the 6th year, D
        // is refused.
        QTest::newRow("choice") << int(Kind::Choice) << "AaBbCcXx";
        QTest::newRow("open") << int(Kind::Open) << "01Xx";
        QTest::newRow("mark") << int(Kind::Mark) << "";
    }
    void accepted() {
        QFETCH(int, kind);
        QFETCH(QString, accepted);
        // The whole Latin-1 range is compared both ways, so the row's string is the exact set of
        // accepted characters, not just a subset.
        for (char16_t c = 0; c < 256; ++c)
            QCOMPARE(accepts(Kind(kind), QChar(c)), accepted.contains(QChar(c)));
        // typable() is separate from accepts(): it lets through any printing character, 'Ñ' and
        // the space included, and refuses control characters.
        QVERIFY(typable('D') && typable('7') && typable(u'Ñ') && typable(' '));
        QVERIFY(!typable('\b') && !typable('\r') && !typable('\x1b'));
    }

    // The answer and point stored for single cells.
    void answerAndPoint_data() {
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("point");
        // A choice item scores 1 only for its key letter in upper case. Surrounding blanks are
        // trimmed, but a lower-case key ("b") scores 0.
        QTest::newRow("ma1 key B") << "ma1=B"
                                   << "ma11"
                                   << "B"
                                   << "1";
        QTest::newRow("ma1 C") << "ma1=C"
                               << "ma11"
                               << "C"
                               << "0";
        QTest::newRow("ma1 X") << "ma1=X"
                               << "ma11"
                               << "X"
                               << "0";
        QTest::newRow("ma1 lower b") << "ma1=b"
                                     << "ma11"
                                     << "b"
                                     << "0";
        QTest::newRow("ma1 blanks") << "ma1= B\t"
                                    << "ma11"
                                    << "B"
                                    << "1";
        QTest::newRow("ma2 X") << "ma2=X"
                               << "ma12"
                               << "X"
                               << "0";
        // Open items score 1 for "1" and 0 for "0" or "X".
        QTest::newRow("ma2 1") << "ma2=1"
                               << "ma12"
                               << "1"
                               << "1";
        QTest::newRow("ma2 0") << "ma2=0"
                               << "ma12"
                               << "0"
                               << "0";
        QTest::newRow("ma6 key C") << "ma6=C"
                                   << "ma21"
                                   << "C"
                                   << "1";
        QTest::newRow("ma6 1") << "ma6=1"
                               << "ma21"
                               << "1"
                               << "0";
        // For ma7 and cl2, the typed text itself is stored as the point.
        QTest::newRow("ma7 any 7") << "ma7=7"
                                   << "ma22"
                                   << "7"
                                   << "7";
        QTest::newRow("cl2 any Z") << "cl2=Z"
                                   << "cl12"
                                   << "Z"
                                   << "Z";
        // Cell names and field names do not line up by number: cl11 is stored in cl23, while cl1
        // goes to cl11.
        QTest::newRow("cl11 holds cl23") << "cl11=B"
                                         << "cl23"
                                         << "B"
                                         << "1";
        QTest::newRow("cl1 holds cl11") << "cl1=B"
                                        << "cl11"
                                        << "B"
                                        << "0";
        QTest::newRow("cl16 key A") << "cl16=A"
                                    << "cl28"
                                    << "A"
                                    << "1";
        QTest::newRow("le1 key A") << "le1=A"
                                   << "le41"
                                   << "A"
                                   << "1";
        QTest::newRow("le8 key C") << "le8=C"
                                   << "le48"
                                   << "C"
                                   << "1";
        QTest::newRow("le2 open X") << "le2=X"
                                    << "le42"
                                    << "X"
                                    << "0";
        // A blank cell stores empty text. ma25's point becomes "0", while ma20's point stays
        // empty, matching the rule in wholeRows for choice and open items.
        QTest::newRow("ma25 blank") << "ma25= "
                                    << "ma55"
                                    << ""
                                    << "0";
        QTest::newRow("ma20 blank") << "ma20= "
                                    << "ma45"
                                    << ""
                                    << "";
        QTest::newRow("xx5 1,3") << "xx5=1,3"
                                 << "le35"
                                 << "1,3"
                                 << "1,3";
        QTest::newRow("xx1 top") << "xx1=1"
                                 << "le31"
                                 << "1"
                                 << "1";
        // An empty assignment string leaves yy1 unchosen, and an unchosen list saves "0" as both
        // answer and point.
        QTest::newRow("yy1 none") << ""
                                  << "le51"
                                  << "0"
                                  << "0";
        QTest::newRow("yy5 1,5") << "yy5=1,5"
                                 << "le55"
                                 << "1,5"
                                 << "1,5";
    }
    // Only the named cell is set; the stored answer and point are read back from the field given
    // in the row.
    void answerAndPoint() {
        QFETCH(QString, cells);
        QFETCH(QString, field);
        QFETCH(QString, answer);
        QFETCH(QString, point);
        const auto got = saved(answersOf(cells)).value(field);
        QCOMPARE(got.first, answer);
        QCOMPARE(got.second, point);
    }

    // Whole rows: every answer correct, every edit cell "X", every cell empty.
    void wholeRows_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("all correct") << "correct";
        QTest::newRow("all X") << "X";
        QTest::newRow("all empty") << "";
    }
    void wholeRows() {
        QFETCH(QString, what);
        const QStringList names = Pupil3::allNames();
        const QStringList fields = Pupil3::allFields();
        const QByteArray key = Pupil3::allKeys();
        Answers a;
        if (what == QLatin1String("correct")) {
            QStringList assignments;
            for (int i = 0; i < 59; ++i) {
                // The correct answer for an open item is "1", for a list its last item, and for a
                // choice item its key letter.
                const QString v = key[i] == 'o'   ? QStringLiteral("1")
                                  : key[i] == 'L' ? Pupil3::listItems(names[i]).last()
                                                  : QString(QChar::fromLatin1(key[i]));
                assignments << names[i] + '=' + v;
            }
            a = answersOf(assignments.join(';'));
        } else {
            a = every(what);
        }
        const auto rows = saved(a);
        int ones = 0;
        for (int i = 0; i < 59; ++i) {
            const auto [answer, point] = rows.value(fields[i]);
            if (key[i] == 'L') {
                const QString mark =
                    what == QLatin1String("correct") ? Pupil3::listItems(names[i]).last() : "0";
                QCOMPARE(answer, mark);
                QCOMPARE(point, mark);
            } else if (what == QLatin1String("correct")) {
                QCOMPARE(point, QStringLiteral("1"));
                ++ones;
            } else {
                QCOMPARE(answer, what);
                // An empty open item keeps the empty text; a choice item scores 0.
                QCOMPARE(point, key[i] == 'o' && what.isEmpty() ? QString() : QStringLiteral("0"));
            }
        }
        // 49 is the count of items whose key is not 'L': 59 items minus the 10 lists.
        if (what == QLatin1String("correct")) QCOMPARE(ones, 49);
    }

    // Each writer sets its own fields and no other.
    void writersSetTheirFields_data() {
        QTest::addColumn<int>("writer");
        QTest::addColumn<QStringList>("fields");
        const QStringList expr = Pupil3::fields(2);
        // Row data gives the writer's position in the writers array below and the exact fields it
        // must fill. The Puntu writers cover the same dictation and written fields as their RESPU
        // counterparts.
        QTest::newRow("answers") << 0 << (Pupil3::fields(0) + Pupil3::fields(1) + expr.mid(5, 8));
        QTest::newRow("dictado RESPU") << 1 << expr.mid(0, 5);
        QTest::newRow("escrito RESPU") << 2 << expr.mid(13, 5);
        QTest::newRow("dictado Puntu") << 3 << expr.mid(0, 5);
        QTest::newRow("escrito Puntu") << 4 << expr.mid(13, 5);
        QTest::newRow("puntuacion") << 5 << Pupil3::allFields();
    }
    void writersSetTheirFields() {
        QFETCH(int, writer);
        QFETCH(QStringList, fields);
        using Writer = void (*)(const Answers&, Dataset&);
        const Writer writers[6] = {Grabar_respuestas3,
                                   Grabar_Numerico_dictado_RESPU,
                                   Grabar_Numerico_escrito_RESPU,
                                   Grabar_Numerico_dictado_Puntu,
                                   Grabar_Numerico_escrito_Puntu,
                                   Grabar_puntuacion3};
        // Each writer gets a fresh row, so any field it leaves alone stays Null.
        Row row;
        writers[writer](every("X"), row.table);
        for (const QString& f : Pupil3::allFields())
            QVERIFY2(row.table.isNull(f) != fields.contains(f), qPrintable(f));
        QVERIFY(row.table.isNull("numero") && row.table.isNull("cie"));
        // Writers only fill fields; they neither post the row nor change its state.
        QCOMPARE(row.table.state(), Dataset::State::Insert);
    }
};

QTEST_MAIN(TestCells3)
#include "test_cells3.moc"
