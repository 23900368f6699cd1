/*
 * Holds the 3rd-year answer table and the rules built on it. Each row gives a cell's section,
 * caption, control name, kind, choice key, whether typing is filtered and which mark scale its
 * list offers. The blocks map index ranges of the table to group boxes and banners. The expression
 * sections name the three labelled columns of the last block. The functions look cells up by name,
 * step to the next cell within a section, build the mark lists, and turn a shown value into the
 * stored answer and its point.
 */
#include "grading/Cells3.h"

namespace Cells3 {

namespace {

using S = Section;
using K = Kind;
using M = Marks;

// Item 6 of mathematics is a choice item with the key "C": its filter lets
// in the letters, so that a typed answer can score.
const std::array<Cell, kCount> kCells{{
    {S::Mathematics, "1", "ma1", K::Choice, "ma11", 'B', true, M::None},
    {S::Mathematics, "2", "ma2", K::Open, "ma12", 0, true, M::None},
    {S::Mathematics, "3", "ma3", K::Choice, "ma13", 'C', true, M::None},
    {S::Mathematics, "4", "ma4", K::Choice, "ma14", 'B', true, M::None},
    {S::Mathematics, "5", "ma5", K::Open, "ma15", 0, true, M::None},
    {S::Mathematics, "6", "ma6", K::Choice, "ma21", 'C', true, M::None},
    {S::Mathematics, "7", "ma7", K::Open, "ma22", 0, false, M::None},
    {S::Mathematics, "8", "ma8", K::Choice, "ma23", 'A', false, M::None},
    {S::Mathematics, "9", "ma9", K::Open, "ma24", 0, false, M::None},
    {S::Mathematics, "10", "ma10", K::Choice, "ma25", 'B', false, M::None},
    {S::Mathematics, "11", "ma11", K::Open, "ma31", 0, false, M::None},
    {S::Mathematics, "12", "ma12", K::Open, "ma32", 0, false, M::None},
    {S::Mathematics, "13", "ma13", K::Open, "ma33", 0, false, M::None},
    {S::Mathematics, "14", "ma14", K::Open, "ma34", 0, false, M::None},
    {S::Mathematics, "15", "ma15", K::Open, "ma35", 0, false, M::None},
    {S::Mathematics, "16", "ma16", K::Choice, "ma41", 'A', false, M::None},
    {S::Mathematics, "17", "ma17", K::Choice, "ma42", 'B', false, M::None},
    {S::Mathematics, "18", "ma18", K::Choice, "ma43", 'B', false, M::None},
    {S::Mathematics, "19", "ma19", K::Choice, "ma44", 'C', false, M::None},
    {S::Mathematics, "20", "ma20", K::Open, "ma45", 0, false, M::None},
    {S::Mathematics, "21", "ma21", K::Choice, "ma51", 'B', false, M::None},
    {S::Mathematics, "22", "ma22", K::Open, "ma52", 0, false, M::None},
    {S::Mathematics, "23", "ma23", K::Choice, "ma53", 'C', false, M::None},
    {S::Mathematics, "24", "ma24", K::Choice, "ma54", 'B', false, M::None},
    {S::Mathematics, "25", "ma25", K::Choice, "ma55", 'A', false, M::None},
    {S::Comprehension, "1", "cl1", K::Choice, "cl11", 'C', false, M::None},
    {S::Comprehension, "2", "cl2", K::Open, "cl12", 0, false, M::None},
    {S::Comprehension, "3", "cl3", K::Choice, "cl13", 'B', false, M::None},
    {S::Comprehension, "4", "cl4", K::Open, "cl14", 0, false, M::None},
    {S::Comprehension, "5", "cl5", K::Choice, "cl15", 'C', false, M::None},
    {S::Comprehension, "6", "cl6", K::Open, "cl16", 0, false, M::None},
    {S::Comprehension, "7", "cl7", K::Choice, "cl17", 'C', false, M::None},
    {S::Comprehension, "8", "cl8", K::Choice, "cl18", 'A', false, M::None},
    {S::Comprehension, "9", "cl9", K::Choice, "cl21", 'C', false, M::None},
    {S::Comprehension, "10", "cl10", K::Choice, "cl22", 'A', false, M::None},
    {S::Comprehension, "11", "cl11", K::Choice, "cl23", 'B', false, M::None},
    {S::Comprehension, "12", "cl12", K::Open, "cl24", 0, false, M::None},
    {S::Comprehension, "13", "cl13", K::Choice, "cl25", 'C', false, M::None},
    {S::Comprehension, "14", "cl14", K::Open, "cl26", 0, false, M::None},
    {S::Comprehension, "15", "cl15", K::Choice, "cl27", 'C', false, M::None},
    {S::Comprehension, "16", "cl16", K::Choice, "cl28", 'A', false, M::None},
    {S::Dictation, "A", "xx1", K::Mark, "le31", 0, false, M::Fifths},
    {S::Dictation, "B", "xx2", K::Mark, "le32", 0, false, M::Fifths},
    {S::Dictation, "C", "xx3", K::Mark, "le33", 0, false, M::Fifths},
    {S::Dictation, "D", "xx4", K::Mark, "le34", 0, false, M::Fifths},
    {S::Dictation, "E", "xx5", K::Mark, "le35", 0, false, M::Tenths},
    {S::Knowledge, "1", "le1", K::Choice, "le41", 'A', false, M::None},
    {S::Knowledge, "2", "le2", K::Open, "le42", 0, false, M::None},
    {S::Knowledge, "3", "le3", K::Open, "le43", 0, false, M::None},
    {S::Knowledge, "4", "le4", K::Choice, "le44", 'A', false, M::None},
    {S::Knowledge, "5", "le5", K::Choice, "le45", 'C', false, M::None},
    {S::Knowledge, "6", "le6", K::Open, "le46", 0, false, M::None},
    {S::Knowledge, "7", "le7", K::Open, "le47", 0, false, M::None},
    {S::Knowledge, "8", "le8", K::Choice, "le48", 'C', false, M::None},
    {S::Written, "A", "yy1", K::Mark, "le51", 0, false, M::Tenths},
    {S::Written, "B", "yy2", K::Mark, "le52", 0, false, M::Tenths},
    {S::Written, "C", "yy3", K::Mark, "le53", 0, false, M::Tenths},
    {S::Written, "D", "yy4", K::Mark, "le54", 0, false, M::Tenths},
    {S::Written, "E", "yy5", K::Mark, "le55", 0, false, M::Halves},
}};

// The ranges 0–24, 25–40 and 41–58 cover the table's 59 rows in order, one range per group box.
const std::array<BlockInfo, 3> kBlocks{{
    {"RzGroupBox1", "COMPETENCIA  MATEMÁTICA", 0, 25},
    {"RzGroupBox2", "COMPETENCIA  EN  COMUNICACIÓN LINGÜÍSTICA   (COMPRENSIÓN)", 25, 16},
    {"RzGroupBox3", "COMPETENCIA  EN  COMUNICACIÓN LINGÜÍSTICA   (EXPRESIÓN)", 41, 18},
}};

// This order is the left-to-right order of the columns in the expression block.
const std::array<SectionInfo, 3> kSections{{
    {Section::Dictation, "RzLabel2", "DICTADO"},
    {Section::Knowledge, "RzLabel3", "CONOCIMIENTO DE LA LENGUA"},
    {Section::Written, "RzLabel4", "COMPRENSIÓN ESCRITA"},
}};

// Mathematics and comprehension as they stand; in the expression block the
// language-knowledge cells, the written marks, and the dictation lists last.
std::array<int, kCount> makeTabOrder() {
    // Scans the whole table once for each section in the listed order. Every row uses one of these
    // five sections, so each index is placed exactly once.
    std::array<int, kCount> out{};
    int k = 0;
    for (Section s : {Section::Mathematics, Section::Comprehension, Section::Knowledge,
                      Section::Written, Section::Dictation})
        for (int i = 0; i < kCount; ++i)
            if (kCells[size_t(i)].section == s) out[size_t(k++)] = i;
    return out;
}

// A mark in tenths with the decimal comma and no trailing zero: 13 is "1,3".
QString tenthsText(int tenths) {
    // Whole marks print without a decimal: 20 gives "2", and 5 gives "0,5".
    if (tenths % 10 == 0) return QString::number(tenths / 10);
    return QStringLiteral("%1,%2").arg(tenths / 10).arg(tenths % 10);
}

}  // namespace

const std::array<Cell, kCount>& cells() { return kCells; }

const std::array<BlockInfo, 3>& blocks() { return kBlocks; }

const std::array<SectionInfo, 3>& expressionSections() { return kSections; }

const std::array<int, kCount>& tabOrder() {
    // Built on the first call and reused afterwards.
    static const std::array<int, kCount> order = makeTabOrder();
    return order;
}

int indexOf(const QString& name) {
    // A linear search by control name; a name not in the table gives -1.
    for (int i = 0; i < kCount; ++i)
        if (name == QLatin1String(kCells[size_t(i)].name)) return i;
    return -1;
}

int next(int index) {
    // Gives -1 at the end of the table and where the next row starts another section; for example
    // ma25 (index 24) gives -1 because index 25 is comprehension.
    if (index < 0 || index + 1 >= kCount) return -1;
    return kCells[size_t(index + 1)].section == kCells[size_t(index)].section ? index + 1 : -1;
}

QStringList items(Marks marks) {
    int step = 0;
    int top = 0;
    switch (marks) {
        case Marks::None:
            return {};
        case Marks::Fifths:
            // Fifths give "0", "0,2" … "1" (6 items); tenths give "0" … "2" (21 items); halves
            // give "0", "0,5", "1", "1,5", "2".
            step = 2, top = 10;
            break;
        case Marks::Tenths:
            step = 1, top = 20;
            break;
        case Marks::Halves:
            step = 5, top = 20;
            break;
    }
    QStringList out;
    for (int t = 0; t <= top; t += step) out << tenthsText(t);
    return out;
}

QString answer(const Cell& cell, const Value& value) {
    // Edits store their trimmed text. Only lists map an empty choice to "0".
    if (!cell.isList()) return trimmed(value.text);
    // A list with nothing chosen stands for the mark 0.
    return value.index < 0 || value.text.isEmpty() ? QStringLiteral("0") : value.text;
}

QString point(const Cell& cell, const Value& value) {
    switch (cell.kind) {
        case Kind::Choice:
            // Choice items are scored by comparing the trimmed text with the row's key; open items
            // are scored from their own text alone.
            return AnswerCells::choicePoint(trimmed(value.text), cell.key);
        case Kind::Open:
            return AnswerCells::openPoint(trimmed(value.text));
        case Kind::Mark:
            // A mark is its own point, so an unchosen mark scores "0".
            return answer(cell, value);
    }
    // Reached only for a value outside the three kinds.
    return {};
}

bool accepts(Kind kind, QChar ch) {
    const char16_t c = ch.unicode();
    switch (kind) {
        case Kind::Choice:
            // Choice cells take A to C or X, in either case.
            return (c >= u'A' && c <= u'C') || (c >= u'a' && c <= u'c') || c == u'X' || c == u'x';
        case Kind::Open:
            // Open cells take only 0, 1 or X.
            return c == u'0' || c == u'1' || c == u'X' || c == u'x';
        case Kind::Mark:
            // Marks are chosen from lists, never typed.
            return false;
    }
    return false;
}

// The rule for unfiltered edits: any printable character is accepted.
bool typable(QChar ch) { return ch.isPrint(); }

}  // namespace Cells3
