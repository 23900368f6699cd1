#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <array>

#include "grading/AnswerCells.h"
#include "platform/Texts.h"

// The items of the 3rd-year test as the answer form shows them: one row per
// item, in item order within each block (the expression block in the order
// its three sections stand: dictation, language knowledge, written marks).
// The form builds its cells from this table; the save and the scorer read it.
namespace Cells3 {

enum class Section { Mathematics, Comprehension, Dictation, Knowledge, Written };
enum class Kind { Choice, Open, Mark };
// The items of a mark list: 0 to 1 in fifths, 0 to 2 in tenths, 0 to 2 in halves.
enum class Marks { None, Fifths, Tenths, Halves };

struct Cell {
    Section section;
    const char* caption;  // above the cell: the item number, or the criterion "A" to "E"
    const char* name;
    Kind kind;
    const char* field;  // item field of "Respu3" and "Puntu3"
    char key;           // correct letter of a choice item, otherwise 0
    bool filter;        // the cell judges each typed character (ma1 to ma6)
    Marks marks;

    bool isList() const { return kind == Kind::Mark; }
};

constexpr int kCount = 59;
const std::array<Cell, kCount>& cells();

// Place of a cell in cells(), -1 when no cell bears the name.
int indexOf(const QString& name);
// The cell of the next item of the same section, -1 at its end.
int next(int index);

struct BlockInfo {
    const char* box;  // group box
    const char* banner;
    int first;  // place of its first cell in cells()
    int count;
};
// Mathematics, comprehension, expression.
const std::array<BlockInfo, 3>& blocks();

struct SectionInfo {
    Section section;
    const char* label;  // section label of the expression block, or null
    const char* caption;
};
// Label names and captions of the expression block's three sections.
const std::array<SectionInfo, 3>& expressionSections();

// The cells in tab order.
const std::array<int, kCount>& tabOrder();

// Items of a list of marks, ascending, with the decimal comma.
QStringList items(Marks marks);

using Texts::trimmed;
using Value = AnswerCells::Value;
using Answers = std::array<Value, kCount>;

// The answer stored in "Respu3" and the point stored in "Puntu3" for a cell.
QString answer(const Cell& cell, const Value& value);
QString point(const Cell& cell, const Value& value);

// The characters a filtered cell lets in, either case: "A" to "C" or "X" for
// a choice item, "0", "1" or "X" for an open item. Unfiltered cells take any
// character that prints.
bool accepts(Kind kind, QChar ch);
bool typable(QChar ch);

// The table as the answer forms read it; a mark never given shows as "0".
inline constexpr AnswerCells::Table<Cell, kCount> kTable{&cells, &next, &accepts, 0};

}  // namespace Cells3
