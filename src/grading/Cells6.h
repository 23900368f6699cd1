#pragma once

#include <QChar>
#include <QString>
#include <array>
#include <optional>

#include "grading/AnswerCells.h"
#include "platform/Texts.h"

// The items of the 6th-year test as the answer form shows them: one row per
// item, in item order within each block. The form builds its cells from this
// table; the writers, the scorer and the completeness check read it; the
// keyboard handlers take each cell's neighbours and quirks from it.
namespace Cells6 {

enum class Block { CT, MA, LCC, LCE };
enum class Kind { Choice, Open, Graded };
enum class Caption { Black, Maroon, MaroonUnderlined, Purple, PurpleUnderlined, WindowText };

// Handlers a cell has, and the odd behaviour of single cells.
enum Flag : unsigned {
    Click = 1,            // a click puts the caret at the start
    KeyDown = 2,          // Left and Right move within the block
    ChangeMoves = 4,      // a choice made by the user moves on to the next cell
    KeyUp = 8,            // last cell: every key release puts the caret at the start
    LeftKeepsCaret = 16,  // Left reaches the previous cell without resetting its caret
    RightStays = 32,      // Right gives the focus back to the cell itself
};

struct Cell {
    Block block;
    int item;  // place in the block, 1-based; the caption above the cell
    const char* name;
    Kind kind;
    Caption caption;
    const char* field;  // item field of "Respuestas" and "Puntuacion"
    char key;           // correct letter of a choice item, otherwise 0
    unsigned flags;

    bool isList() const { return kind == Kind::Graded; }
    bool has(Flag f) const { return (flags & f) != 0; }
};

constexpr int kCount = 128;
const std::array<Cell, kCount>& cells();

// Place of a cell in cells(), -1 when no cell bears the name.
int indexOf(const QString& name);
// The cell of the previous / next item of the same block, -1 at the block's end.
int previous(int index);
int next(int index);

struct BlockInfo {
    Block block;
    const char* suffix;  // of the procedures: "CT6", "MA6", "LCC6", "LCE6"
    const char* box;     // group box
    const char* banner;
    const char* warning;  // line of the save's warning
    int first;            // place of item 1 in cells()
    int count;
    std::array<const char*, 40> tabOrder;  // count names, then null
};
const std::array<BlockInfo, 4>& blocks();
const BlockInfo& info(Block block);

// Items of every list cell, in this order.
inline const std::array<const char*, 4> kListItems{"0", "0,5", "1", "X"};

using Value = AnswerCells::Value;
using Answers = std::array<Value, kCount>;

using Texts::trimmed;

bool isEmpty(const Cell& cell, const Value& value);
// "B" when no cell of the block is empty, otherwise "M".
QString verdict(Block block, const Answers& answers);

// The answer and the point stored for a cell; nothing when the field is left
// as it was (a list with nothing chosen).
std::optional<QString> answer(const Cell& cell, const Value& value);
std::optional<QString> point(const Cell& cell, const Value& value);

// The typing rule of an edit cell: the characters its kind lets in, either case.
bool accepts(Kind kind, QChar ch);

// The table as the answer forms read it; an answer never given shows nothing
// chosen.
inline constexpr AnswerCells::Table<Cell, kCount> kTable{&cells, &next, &accepts, -1};

}  // namespace Cells6
