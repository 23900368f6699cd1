/*
 * Holds the 6th-year test's fixed item table and the lookups built on it. The 128 cells sit in
 * four consecutive runs, one per block, and each block record gives the run's first place, its
 * length and the order its cells are tabbed through. The neighbour lookups, the emptiness check
 * and the block verdict all walk a block by that first place and count, so those numbers must keep
 * matching the runs. The answer and point functions turn a cell's content into the strings stored
 * for it, and accepts gives the per-character typing rule.
 */
#include "grading/Cells6.h"

namespace Cells6 {

namespace {

// Rows run block by block: CT at places 0 to 39, MA at 40 to 74, LCC at 75 to 110 and LCE at 111
// to 127, which is where kBlocks puts each first place. Moving, adding or dropping a row shifts
// every later place, so kBlocks and kCount must change with it. The item number restarts at 1 in
// each block. Graded rows carry key 0 and, outside LCE, only ChangeMoves. In each block only the
// last row has KeyUp.
const std::array<Cell, kCount> kCells{{
    {Block::CT, 1, "ct1", Kind::Open, Caption::PurpleUnderlined, "ct11", 0, Click | KeyDown},
    {Block::CT, 2, "ct2", Kind::Choice, Caption::Black, "ct12", 'A', Click | KeyDown},
    {Block::CT, 3, "ct3", Kind::Open, Caption::MaroonUnderlined, "ct13", 0, Click | KeyDown},
    {Block::CT, 4, "ct4", Kind::Choice, Caption::Black, "ct21", 'D', Click | KeyDown},
    {Block::CT, 5, "ct5", Kind::Open, Caption::MaroonUnderlined, "ct22", 0, Click | KeyDown},
    {Block::CT, 6, "ct6", Kind::Open, Caption::MaroonUnderlined, "ct23", 0, Click | KeyDown},
    {Block::CT, 7, "ct7", Kind::Choice, Caption::Black, "ct24", 'C', Click | KeyDown},
    {Block::CT, 8, "ct8", Kind::Choice, Caption::Black, "ct25", 'A', Click | KeyDown},
    {Block::CT, 9, "ct9", Kind::Open, Caption::MaroonUnderlined, "ct26", 0, Click | KeyDown},
    {Block::CT, 10, "ct10", Kind::Open, Caption::MaroonUnderlined, "ct31", 0, Click | KeyDown},
    {Block::CT, 11, "ct11", Kind::Choice, Caption::Black, "ct32", 'B', Click | KeyDown},
    {Block::CT, 12, "ct12", Kind::Open, Caption::MaroonUnderlined, "ct33", 0, Click | KeyDown},
    {Block::CT, 13, "ct13", Kind::Open, Caption::MaroonUnderlined, "ct34", 0, Click | KeyDown},
    {Block::CT, 14, "ct14", Kind::Open, Caption::MaroonUnderlined, "ct41", 0, Click | KeyDown},
    {Block::CT, 15, "ct15", Kind::Choice, Caption::Black, "ct42", 'A', Click | KeyDown},
    {Block::CT, 16, "ct16", Kind::Choice, Caption::Black, "ct43", 'B', Click | KeyDown},
    {Block::CT, 17, "ct17", Kind::Open, Caption::MaroonUnderlined, "ct44", 0, Click | KeyDown},
    {Block::CT, 18, "ct18", Kind::Choice, Caption::Black, "ct45", 'C', Click | KeyDown},
    {Block::CT, 19, "ct19", Kind::Choice, Caption::Black, "ct46", 'D', Click | KeyDown},
    {Block::CT, 20, "ct20", Kind::Choice, Caption::Black, "ct51", 'C', Click | KeyDown},
    {Block::CT, 21, "ct21", Kind::Choice, Caption::Black, "ct52", 'D', Click | KeyDown},
    {Block::CT, 22, "ct22", Kind::Choice, Caption::Black, "ct53", 'A', Click | KeyDown},
    {Block::CT, 23, "ct23", Kind::Choice, Caption::Black, "ct54", 'D', Click | KeyDown},
    {Block::CT, 24, "ct24", Kind::Choice, Caption::Black, "ct55", 'C', Click | KeyDown},
    {Block::CT, 25, "ct25", Kind::Open, Caption::MaroonUnderlined, "ct56", 0, Click | KeyDown},
    {Block::CT, 26, "ct26", Kind::Choice, Caption::Black, "ct61", 'B', Click | KeyDown},
    {Block::CT, 27, "ct27", Kind::Open, Caption::MaroonUnderlined, "ct62", 0, Click | KeyDown},
    {Block::CT, 28, "ct28", Kind::Open, Caption::MaroonUnderlined, "ct63", 0, Click | KeyDown},
    {Block::CT, 29, "ct29", Kind::Choice, Caption::Black, "ct64", 'C', Click | KeyDown},
    {Block::CT, 30, "ct30", Kind::Open, Caption::MaroonUnderlined, "ct65", 0, Click | KeyDown},
    {Block::CT, 31, "ct31", Kind::Open, Caption::MaroonUnderlined, "ct71", 0, Click | KeyDown},
    {Block::CT, 32, "ct32", Kind::Open, Caption::MaroonUnderlined, "ct72", 0, Click | KeyDown},
    {Block::CT, 33, "ct33", Kind::Choice, Caption::Black, "ct73", 'B', Click | KeyDown},
    {Block::CT, 34, "ct34", Kind::Open, Caption::MaroonUnderlined, "ct74", 0, Click | KeyDown},
    {Block::CT, 35, "ct35", Kind::Open, Caption::MaroonUnderlined, "ct75", 0, Click | KeyDown},
    {Block::CT, 36, "ct36", Kind::Choice, Caption::Black, "ct76", 'C', Click | KeyDown},
    {Block::CT, 37, "ct37", Kind::Open, Caption::MaroonUnderlined, "ct81", 0, Click | KeyDown},
    {Block::CT, 38, "ctx38", Kind::Graded, Caption::Maroon, "ct82", 0, ChangeMoves},
    {Block::CT, 39, "ct39", Kind::Open, Caption::MaroonUnderlined, "ct83", 0, Click | KeyDown},
    {Block::CT, 40, "ct40", Kind::Open, Caption::MaroonUnderlined, "ct84", 0,
     Click | KeyDown | KeyUp},
    {Block::MA, 1, "cm1", Kind::Choice, Caption::Black, "ma11", 'C', Click | KeyDown},
    {Block::MA, 2, "cm2", Kind::Choice, Caption::Black, "ma12", 'B', Click | KeyDown},
    {Block::MA, 3, "cm3", Kind::Choice, Caption::Black, "ma13", 'B', Click | KeyDown},
    {Block::MA, 4, "cm4", Kind::Choice, Caption::Black, "ma14", 'C', Click | KeyDown},
    {Block::MA, 5, "cm5", Kind::Choice, Caption::Black, "ma15", 'B', Click | KeyDown},
    {Block::MA, 6, "cm6", Kind::Open, Caption::Purple, "ma21", 0, Click | KeyDown},
    {Block::MA, 7, "cmx7", Kind::Graded, Caption::Purple, "ma22", 0, ChangeMoves},
    {Block::MA, 8, "cm8", Kind::Open, Caption::Purple, "ma23", 0, Click | KeyDown},
    {Block::MA, 9, "cm9", Kind::Choice, Caption::Black, "ma24", 'C', Click | KeyDown},
    {Block::MA, 10, "cm10", Kind::Open, Caption::Purple, "ma25", 0, Click | KeyDown},
    {Block::MA, 11, "cm11", Kind::Choice, Caption::Black, "ma31", 'D', Click | KeyDown},
    {Block::MA, 12, "cm12", Kind::Choice, Caption::Black, "ma32", 'D', Click | KeyDown},
    {Block::MA, 13, "cm13", Kind::Choice, Caption::Black, "ma33", 'C', Click | KeyDown},
    {Block::MA, 14, "cm14", Kind::Choice, Caption::Black, "ma34", 'B', Click | KeyDown},
    {Block::MA, 15, "cm15", Kind::Choice, Caption::Black, "ma35", 'C', Click | KeyDown},
    {Block::MA, 16, "cm16", Kind::Open, Caption::Purple, "ma36", 0, Click | KeyDown},
    {Block::MA, 17, "cm17", Kind::Choice, Caption::Black, "ma41", 'D', Click | KeyDown},
    {Block::MA, 18, "cm18", Kind::Choice, Caption::Black, "ma42", 'A', Click | KeyDown},
    {Block::MA, 19, "cm19", Kind::Open, Caption::Purple, "ma43", 0, Click | KeyDown},
    {Block::MA, 20, "cm20", Kind::Open, Caption::Purple, "ma44", 0, Click | KeyDown},
    {Block::MA, 21, "cm21", Kind::Choice, Caption::Black, "ma51", 'B', Click | KeyDown},
    {Block::MA, 22, "cm22", Kind::Choice, Caption::Black, "ma52", 'A', Click | KeyDown},
    {Block::MA, 23, "cm23", Kind::Open, Caption::Purple, "ma53", 0, Click | KeyDown},
    {Block::MA, 24, "cm24", Kind::Open, Caption::Purple, "ma54", 0, Click | KeyDown},
    {Block::MA, 25, "cm25", Kind::Open, Caption::Purple, "ma55", 0, Click | KeyDown},
    {Block::MA, 26, "cm26", Kind::Choice, Caption::Black, "ma61", 'A', Click | KeyDown},
    {Block::MA, 27, "cm27", Kind::Open, Caption::Purple, "ma62", 0, Click | KeyDown},
    {Block::MA, 28, "cm28", Kind::Open, Caption::Purple, "ma63", 0, Click | KeyDown},
    {Block::MA, 29, "cm29", Kind::Open, Caption::Purple, "ma64", 0, Click | KeyDown},
    {Block::MA, 30, "cm30", Kind::Choice, Caption::Black, "ma71", 'B', Click | KeyDown},
    {Block::MA, 31, "cm31", Kind::Open, Caption::Purple, "ma72", 0, Click | KeyDown},
    {Block::MA, 32, "cm32", Kind::Choice, Caption::Black, "ma73", 'B', Click | KeyDown},
    {Block::MA, 33, "cm33", Kind::Choice, Caption::Black, "ma74", 'B', Click | KeyDown},
    {Block::MA, 34, "cm34", Kind::Open, Caption::Purple, "ma75", 0, Click | KeyDown},
    {Block::MA, 35, "cm35", Kind::Choice, Caption::Black, "ma76", 'C', Click | KeyDown | KeyUp},
    {Block::LCC, 1, "cl1", Kind::Choice, Caption::Black, "lc11", 'C', Click | KeyDown},
    {Block::LCC, 2, "cl2", Kind::Choice, Caption::Black, "lc12", 'B', Click | KeyDown},
    {Block::LCC, 3, "cl3", Kind::Choice, Caption::Black, "lc13", 'C', Click | KeyDown},
    {Block::LCC, 4, "cl4", Kind::Choice, Caption::Black, "lc14", 'B', Click | KeyDown},
    {Block::LCC, 5, "cl5", Kind::Choice, Caption::Black, "lc15", 'A', Click | KeyDown},
    {Block::LCC, 6, "cl6", Kind::Choice, Caption::Black, "lc16", 'D', Click | KeyDown},
    {Block::LCC, 7, "cl7", Kind::Choice, Caption::Black, "lc17", 'C', Click | KeyDown},
    {Block::LCC, 8, "clx8", Kind::Graded, Caption::Maroon, "lc21", 0, ChangeMoves},
    {Block::LCC, 9, "cl9", Kind::Choice, Caption::Black, "lc22", 'D', Click | KeyDown},
    {Block::LCC, 10, "cl10", Kind::Choice, Caption::Black, "lc23", 'A', Click | KeyDown},
    {Block::LCC, 11, "cl11", Kind::Choice, Caption::Black, "lc24", 'D', Click | KeyDown},
    {Block::LCC, 12, "cl12", Kind::Choice, Caption::Black, "lc25", 'B', Click | KeyDown},
    {Block::LCC, 13, "cl13", Kind::Choice, Caption::Black, "lc26", 'C', Click | KeyDown},
    {Block::LCC, 14, "cl14", Kind::Choice, Caption::Black, "lc31", 'A', Click | KeyDown},
    {Block::LCC, 15, "cl15", Kind::Choice, Caption::Black, "lc32", 'C', Click | KeyDown},
    {Block::LCC, 16, "clx16", Kind::Graded, Caption::Maroon, "lc33", 0, ChangeMoves},
    {Block::LCC, 17, "cl17", Kind::Choice, Caption::Black, "lc34", 'D', Click | KeyDown},
    {Block::LCC, 18, "cl18", Kind::Choice, Caption::Black, "lc35", 'D', Click | KeyDown},
    {Block::LCC, 19, "cl19", Kind::Choice, Caption::Black, "lc36", 'D', Click | KeyDown},
    {Block::LCC, 20, "cl20", Kind::Choice, Caption::Black, "lc37", 'A', Click | KeyDown},
    {Block::LCC, 21, "cl21", Kind::Choice, Caption::Black, "lc38", 'A', Click | KeyDown},
    {Block::LCC, 22, "cl22", Kind::Choice, Caption::Black, "lc39", 'A', Click | KeyDown},
    {Block::LCC, 23, "cl23", Kind::Choice, Caption::Black, "lc3a", 'D', Click | KeyDown},
    {Block::LCC, 24, "cl24", Kind::Choice, Caption::Black, "lc41", 'B', Click | KeyDown},
    {Block::LCC, 25, "clx25", Kind::Graded, Caption::Maroon, "lc42", 0, ChangeMoves},
    {Block::LCC, 26, "cl26", Kind::Choice, Caption::Black, "lc43", 'A',
     Click | KeyDown | RightStays},
    {Block::LCC, 27, "cl27", Kind::Choice, Caption::Black, "lc44", 'C', Click | KeyDown},
    {Block::LCC, 28, "cl28", Kind::Choice, Caption::Black, "lc45", 'D', Click | KeyDown},
    {Block::LCC, 29, "cl29", Kind::Choice, Caption::Black, "lc46", 'D', Click | KeyDown},
    {Block::LCC, 30, "cl30", Kind::Choice, Caption::Black, "lc47", 'C', Click | KeyDown},
    {Block::LCC, 31, "clx31", Kind::Graded, Caption::Maroon, "lc48", 0, ChangeMoves},
    {Block::LCC, 32, "cl32", Kind::Choice, Caption::Black, "lc51", 'C', Click | KeyDown},
    {Block::LCC, 33, "cl33", Kind::Choice, Caption::Black, "lc52", 'D', Click | KeyDown},
    {Block::LCC, 34, "clx34", Kind::Graded, Caption::Maroon, "lc53", 0, ChangeMoves},
    {Block::LCC, 35, "cl35", Kind::Choice, Caption::Black, "lc54", 'B',
     Click | KeyDown | RightStays},
    {Block::LCC, 36, "cl36", Kind::Choice, Caption::Black, "lc55", 'B', Click | KeyDown | KeyUp},
    {Block::LCE, 1, "lex1", Kind::Graded, Caption::WindowText, "le11", 0, 0},
    {Block::LCE, 2, "lex2", Kind::Open, Caption::Black, "le12", 0, Click | KeyDown},
    {Block::LCE, 3, "lex3", Kind::Graded, Caption::WindowText, "le13", 0, KeyDown | LeftKeepsCaret},
    {Block::LCE, 4, "lex4", Kind::Graded, Caption::WindowText, "le14", 0, KeyDown},
    {Block::LCE, 5, "lex5", Kind::Open, Caption::Black, "le15", 0, KeyDown},
    {Block::LCE, 6, "lex6", Kind::Graded, Caption::WindowText, "le16", 0, KeyDown},
    {Block::LCE, 7, "lex7", Kind::Open, Caption::Black, "le17", 0, KeyDown},
    {Block::LCE, 8, "lex8", Kind::Graded, Caption::WindowText, "le18", 0, KeyDown},
    {Block::LCE, 9, "lex9", Kind::Open, Caption::Black, "le19", 0, KeyDown},
    {Block::LCE, 10, "lex10", Kind::Graded, Caption::WindowText, "le21", 0, KeyDown},
    {Block::LCE, 11, "lex11", Kind::Graded, Caption::WindowText, "le22", 0, KeyDown},
    {Block::LCE, 12, "lex12", Kind::Graded, Caption::WindowText, "le23", 0, KeyDown},
    {Block::LCE, 13, "lex13", Kind::Graded, Caption::WindowText, "le24", 0, KeyDown},
    {Block::LCE, 14, "lex14", Kind::Graded, Caption::WindowText, "le25", 0, KeyDown},
    {Block::LCE, 15, "lex15", Kind::Open, Caption::Black, "le26", 0, KeyDown},
    {Block::LCE, 16, "lex16", Kind::Open, Caption::Black, "le27", 0, KeyDown},
    {Block::LCE, 17, "lex17", Kind::Open, Caption::Black, "le28", 0, KeyDown | KeyUp},
}};

// Entries follow the Block enum order, because info() indexes this array with the enum value.
// Their first and count slice the cell table: 0+40 = 40 is MA's first, 40+35 = 75 is LCC's, 75+36
// = 111 is LCE's, and 111+17 = 128 = kCount. Each tab order lists exactly count names, and any of
// the 40 slots left over are null. In CT and MA the list cells come after the typed cells. LCE
// puts lex2 first, then its list cells, then its remaining typed cells.
const std::array<BlockInfo, 4> kBlocks{{
    {Block::CT,
     "CT6",
     "RGCT6",
     "COMPETENCIA  EN  CIENCIA  Y  TECNOLOGÍA",
     "Falta de corregir alguna pregunta de la competencia de ciencia y tecnología",
     0,
     40,
     {"ct1",  "ct2",  "ct3",  "ct4",  "ct5",  "ct6",  "ct7",  "ct8",  "ct9",  "ct10",
      "ct11", "ct12", "ct13", "ct14", "ct15", "ct16", "ct17", "ct18", "ct19", "ct20",
      "ct21", "ct22", "ct23", "ct24", "ct25", "ct26", "ct27", "ct28", "ct29", "ct30",
      "ct31", "ct32", "ct33", "ct34", "ct35", "ct36", "ct37", "ct39", "ct40", "ctx38"}},
    {Block::MA,
     "MA6",
     "RzGroupBox1",
     "COMPETENCIA  MATEMÁTICA",
     "Falta de corregir alguna pregunta de la competencia en matemática",
     40,
     35,
     {"cm1",  "cm2",  "cm3",  "cm4",  "cm5",  "cm6",  "cm8",  "cm9",  "cm10",
      "cm11", "cm12", "cm13", "cm14", "cm15", "cm16", "cm17", "cm18", "cm19",
      "cm20", "cm21", "cm22", "cm23", "cm24", "cm25", "cm26", "cm27", "cm28",
      "cm29", "cm30", "cm31", "cm32", "cm33", "cm34", "cm35", "cmx7"}},
    {Block::LCC,
     "LCC6",
     "RzGroupBox2",
     "COMPETENCIA  EN  COMUNICACIÓN LINGÜÍSTICA   (COMPRENSIÓN)",
     "Falta de corregir alguna pregunta de la competencia comunicación lingüística "
     "(COMUNICACIÓN)",
     75,
     36,
     {"cl1",  "cl2",  "cl3",  "cl4",  "cl5",   "cl6",   "cl7",  "cl9",   "cl10",
      "cl11", "cl12", "cl13", "cl14", "cl15",  "cl17",  "cl18", "cl19",  "cl20",
      "cl21", "cl22", "cl23", "cl24", "cl27",  "cl28",  "cl29", "cl30",  "cl32",
      "cl33", "cl35", "cl36", "clx8", "clx16", "clx25", "cl26", "clx31", "clx34"}},
    {Block::LCE,
     "LCE6",
     "RzGroupBox3",
     "COMPETENCIA  EN  COMUNICACIÓN LINGÜÍSTICA   (EXPRESIÓN)",
     "Falta de corregir alguna pregunta de la competencia comunicación lingüística (EXPRESIÓN)",
     111,
     17,
     {"lex2", "lex1", "lex3", "lex4", "lex6", "lex8", "lex10", "lex11", "lex12", "lex13", "lex14",
      "lex5", "lex7", "lex9", "lex15", "lex16", "lex17"}},
}};

}  // namespace

// Hands out the single static table, so places and references taken from it stay usable for as
// long as the program runs.
const std::array<Cell, kCount>& cells() { return kCells; }

// Same static array that info() indexes; callers loop over it in CT, MA, LCC, LCE order.
const std::array<BlockInfo, 4>& blocks() { return kBlocks; }

// Picks the record by the enum's numeric value (CT 0 through LCE 3), so it is right only while
// kBlocks keeps the enum's order.
const BlockInfo& info(Block block) { return kBlocks[size_t(block)]; }

// Linear scan over all 128 names with an exact, case-sensitive comparison, and the first match
// wins. For example, "cm7" finds nothing, since that cell is named "cmx7".
int indexOf(const QString& name) {
    for (int i = 0; i < kCount; ++i)
        if (name == QLatin1String(kCells[i].name)) return i;
    // Unknown names end here, so callers must check for -1 before indexing cells().
    return -1;
}

int previous(int index) {
    // Guards both ends: place 0 has no predecessor, and an out-of-range place would read outside
    // the table.
    if (index <= 0 || index >= kCount) return -1;
    // A neighbour counts only within the same block, so the first cell of a block yields -1.
    // previous(40) compares the MA cell with CT's cell at 39 and returns -1, while previous(41)
    // returns 40.
    return kCells[index - 1].block == kCells[index].block ? index - 1 : -1;
}

int next(int index) {
    // The test index + 1 >= kCount stops at the last cell, so next(127) is -1 without reading past
    // the table.
    if (index < 0 || index + 1 >= kCount) return -1;
    // Crossing into another block also gives -1: next(39) meets the MA cell at 40 and returns -1,
    // while next(38) returns 39.
    return kCells[index + 1].block == kCells[index].block ? index + 1 : -1;
}

// For a list cell, emptiness is judged by the choice: the cell is empty when no item is selected
// (index below 0) or its text is empty, and that text is not trimmed.
bool isEmpty(const Cell& cell, const Value& value) {
    if (cell.isList()) return value.index < 0 || value.text.isEmpty();
    // A typed cell holding only spaces counts as empty, because its text is trimmed first.
    return trimmed(value.text).isEmpty();
}

// Walks the block's run from first to first + count - 1, for example 40 to 74 for MA, and stops at
// the first empty cell.
QString verdict(Block block, const Answers& answers) {
    const BlockInfo& b = info(block);
    // A single empty cell is enough to mark the whole block "M".
    for (int i = b.first; i < b.first + b.count; ++i)
        if (isEmpty(kCells[i], answers[i])) return QStringLiteral("M");
    // Reached only when every cell of the block holds something.
    return QStringLiteral("B");
}

// Exact match against the four list items, so "0.5" with a point or " 1" with a leading space is
// not an item.
static bool isListItem(const QString& text) {
    for (const char* item : kListItems)
        if (text == QLatin1String(item)) return true;
    return false;
}

std::optional<QString> answer(const Cell& cell, const Value& value) {
    // A typed cell always yields a value, the trimmed text, even when that text is empty, so its
    // stored field is always overwritten.
    if (!cell.isList()) return trimmed(value.text);
    // A list cell yields its text only when the text is one of kListItems. Anything else,
    // including no choice at all, falls through to nothing, and the stored field is then left as
    // it was.
    if (isListItem(value.text)) return value.text;
    return std::nullopt;
}

// Choice and open cells are scored by the AnswerCells helpers from the trimmed text, while a list
// cell's chosen item is itself the point.
std::optional<QString> point(const Cell& cell, const Value& value) {
    // Stands in as the point of a list cell whose choice is "X".
    const QString zero = QStringLiteral("0");
    switch (cell.kind) {
        case Kind::Choice:
            // The cell's correct letter goes along with the trimmed text, so the helper can
            // compare the two.
            return AnswerCells::choicePoint(trimmed(value.text), cell.key);
        case Kind::Open:
            return AnswerCells::openPoint(trimmed(value.text));
        case Kind::Graded:
            // With no choice made there is nothing to store, and the point field keeps its old
            // value.
            if (value.index < 0 || value.text.isEmpty()) return std::nullopt;
            // "X" scores as "0". Any other chosen item is stored as it reads, so "0,5" stays "0,5"
            // with its decimal comma.
            return value.text == QLatin1String("X") ? zero : value.text;
    }
    // Reached only for a Kind value outside the three enumerators, which then yields nothing.
    return std::nullopt;
}

// Called for each typed character. Both letter cases are listed explicitly rather than folded.
bool accepts(Kind kind, QChar ch) {
    const char16_t c = ch.unicode();
    switch (kind) {
        // Choice cells take the letters A to D and X in either case, so "e" or any digit is
        // refused.
        case Kind::Choice:
            return (c >= u'A' && c <= u'D') || (c >= u'a' && c <= u'd') || c == u'X' || c == u'x';
        // Open cells take only 0, 1 or X in either case.
        case Kind::Open:
            return c == u'0' || c == u'1' || c == u'X' || c == u'x';
        // List cells are chosen from their items, not typed, so every character is refused.
        case Kind::Graded:
            return false;
    }
    // A Kind outside the enumerators also refuses every character.
    return false;
}

}  // namespace Cells6
