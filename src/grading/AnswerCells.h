#pragma once

#include <QChar>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "platform/FlatComboBox.h"
#include "platform/Widgets.h"

// What the answer forms of both years share: the rules of an answer's text
// and point, and the two kinds of cell with the typing rule they hold to.
namespace AnswerCells {

// What a cell holds: an edit cell's text, or a list's chosen item (its text
// and index, -1 and empty when nothing is chosen).
struct Value {
    QString text;
    int index = -1;
};

// Point of a choice item: "1" for the key letter, "0" for anything else.
QString choicePoint(const QString& answer, char key);
// Point of an open item: "0" for "X", otherwise the verdict as it stands.
QString openPoint(const QString& answer);

// What a cell of a form holds: an AnswerEdit's text, or an AnswerList's
// chosen item.
Value valueOf(const QWidget* cell);

// Puts the caret of the named edit cell before its first character with
// nothing selected; a list or a name that no cell bears is left alone.
void caretToStart(QObject* form, const QString& name);

// The handlers a cell passes to its form.
enum Handler : unsigned {
    OnClick = 1,
    OnKeyPress = 2,  // typed characters are judged by the form
    OnKeyDown = 4,   // Left and Right
    OnKeyUp = 8,
};

// Which characters may stand in a cell (either case; the cell shows upper case).
using Rule = std::function<bool(QChar)>;

// A year's cell table as the answer forms read it: its cells in their order,
// the next item of a cell's section, the characters a cell's kind allows, and
// the item a list shows for an answer never given.
template <typename Cell, std::size_t N>
struct Table {
    static constexpr int kCount = int(N);
    using Answers = std::array<Value, N>;

    const std::array<Cell, N>& (*cells)();
    int (*next)(int index);
    bool (*accepts)(decltype(Cell::kind) kind, QChar ch);
    int nullListIndex;

    const Cell& at(int index) const { return cells()[size_t(index)]; }
};

}  // namespace AnswerCells

// The handler families of an answer form's cells, each given the cell's
// place in the form's cell table.
class AnswerForm {
public:
    virtual void cellClick(int index) = 0;
    // Judges a typed character; true lets it into the cell, false swallows it.
    virtual bool cellKeyPress(int index, QChar ch) = 0;
    // Left (37) and Right (39); true when the handler moved the focus or put
    // the caret back, so that the cell takes the key no further.
    virtual bool cellKeyDown(int index, int virtualKey) {
        Q_UNUSED(index);
        Q_UNUSED(virtualKey);
        return false;
    }
    virtual void cellKeyUp(int index) { Q_UNUSED(index); }

protected:
    ~AnswerForm() = default;
};

// An edit cell: one upper-case character allowed by its rule, centred;
// entering it selects nothing. Typed characters go through the form's key
// handler where the cell has one; paste, drag and drop and input methods
// through the validator, so no path lets another character in.
class AnswerEdit : public QLineEdit {
    Q_OBJECT
public:
    AnswerEdit(AnswerForm* form, int index, const QString& name, AnswerCells::Rule rule,
               unsigned handlers, QWidget* parent);
    int index() const { return m_index; }
    // Background, and the one it takes while it has the focus (an invalid
    // colour keeps the background).
    void setColours(const QColor& background, const QColor& focused = {});

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paint(const QColor& colour);
    AnswerForm* m_form;
    int m_index;
    unsigned m_handlers;
    QColor m_background;
    QColor m_focused;
};

// A list cell: only its items can be chosen, nothing chosen at first. The
// arrows Left and Right never change its item (they reach the form where the
// cell passes them on), and the wheel changes it only while it has the focus.
class AnswerList : public FlatComboBox {
    Q_OBJECT
public:
    AnswerList(AnswerForm* form, int index, const QString& name, const QStringList& items,
               unsigned handlers, QWidget* parent);
    int index() const { return m_index; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    AnswerForm* m_form;
    int m_index;
    unsigned m_handlers;
};
