#include "grading/AnswerCells.h"

#include <QKeyEvent>
#include <QValidator>

#include "platform/Guard.h"
#include "platform/Widgets.h"

namespace AnswerCells {

QString choicePoint(const QString& answer, char key) {
    return answer == QChar::fromLatin1(key) ? QStringLiteral("1") : QStringLiteral("0");
}

QString openPoint(const QString& answer) {
    return answer == QLatin1String("X") ? QStringLiteral("0") : answer;
}

Value valueOf(const QWidget* cell) {
    Value out;
    if (auto* edit = qobject_cast<const AnswerEdit*>(cell)) {
        out.text = edit->text();
    } else {
        auto* list = static_cast<const AnswerList*>(cell);
        out.index = list->currentIndex();
        out.text = list->currentText();
    }
    return out;
}

void caretToStart(QObject* form, const QString& name) {
    if (auto* edit = qobject_cast<AnswerEdit*>(form->findChild<QObject*>(name))) {
        edit->setCursorPosition(0);
        edit->deselect();
    }
}

}  // namespace AnswerCells

using namespace AnswerCells;

namespace {

// The typing rule for every way in: one character the rule allows, shown
// upper case. Longer texts never pass, whatever the cell holds.
class AnswerValidator : public QValidator {
public:
    AnswerValidator(Rule rule, QObject* parent) : QValidator(parent), m_rule(std::move(rule)) {}
    State validate(QString& input, int& pos) const override {
        Q_UNUSED(pos);
        if (input.isEmpty()) return Acceptable;
        if (input.size() != 1 || !m_rule(input.at(0))) return Invalid;
        // A letter whose capital is two letters ("ß") stays as it is.
        const QString upper = input.toUpper();
        if (upper.size() == 1) input = upper;
        return Acceptable;
    }

private:
    Rule m_rule;
};

int virtualKey(int qtKey) {
    if (qtKey == Qt::Key_Left) return 37;
    if (qtKey == Qt::Key_Right) return 39;
    return 0;
}

// A key whose character the cell's filter judges: any key that types a
// character, Backspace, Enter and Escape among them. Tab moves along the tab
// order, Delete edits; Ctrl shortcuts (copy, paste, undo) stay the edit's own.
bool reachesFilter(const QKeyEvent* e) {
    if (e->text().isEmpty()) return false;
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Delete)
        return false;
    const auto mods = e->modifiers();
    if ((mods & (Qt::ControlModifier | Qt::MetaModifier)) && !(mods & Qt::AltModifier))
        return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- AnswerEdit

AnswerEdit::AnswerEdit(AnswerForm* form, int index, const QString& name, Rule rule,
                       unsigned handlers, QWidget* parent)
    : QLineEdit(parent), m_form(form), m_index(index), m_handlers(handlers) {
    setObjectName(name);
    setValidator(new AnswerValidator(std::move(rule), this));
    setAlignment(Qt::AlignCenter);
    setFont(arialFont(16));
    setTextMargins(0, 0, 0, 0);
}

void AnswerEdit::setColours(const QColor& background, const QColor& focused) {
    m_background = background;
    m_focused = focused;
    paint(hasFocus() && m_focused.isValid() ? m_focused : m_background);
}

void AnswerEdit::paint(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}

void AnswerEdit::keyPressEvent(QKeyEvent* event) {
    const int vk = virtualKey(event->key());
    // An arrow the handler acted on (a move, or the caret put back) ends
    // there, so the caret stays where the handler put it; at a block's end
    // the cell takes it as its own caret move.
    if (vk != 0 && (m_handlers & OnKeyDown)) {
        bool handled = false;
        runGuarded([&] { handled = m_form->cellKeyDown(m_index, vk); });
        if (handled) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    if ((m_handlers & OnKeyPress) && reachesFilter(event)) {
        const QChar ch = event->text().at(0);
        bool accepted = false;
        runGuarded([&] { accepted = m_form->cellKeyPress(m_index, ch); });
        // The character lands in this cell, although the focus may have moved on.
        if (accepted) insert(QString(ch));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void AnswerEdit::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (m_handlers & OnKeyUp) runGuarded([&] { m_form->cellKeyUp(m_index); });
}

void AnswerEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    if ((m_handlers & OnClick) && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        runGuarded([&] { m_form->cellClick(m_index); });
}

void AnswerEdit::focusInEvent(QFocusEvent* event) {
    // Entering the cell selects nothing: a Tab would otherwise select all.
    const int pos = cursorPosition();
    QLineEdit::focusInEvent(event);
    if (hasSelectedText()) {
        deselect();
        setCursorPosition(pos);
    }
    if (m_focused.isValid()) paint(m_focused);
}

void AnswerEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (m_focused.isValid()) paint(m_background);
}

// ---------------------------------------------------------------- AnswerList

AnswerList::AnswerList(AnswerForm* form, int index, const QString& name, const QStringList& items,
                       unsigned handlers, QWidget* parent)
    : FlatComboBox(parent), m_form(form), m_index(index), m_handlers(handlers) {
    setObjectName(name);
    addItems(items);
    setCurrentIndex(-1);
    setFont(arialFont(16));
    setFocusPolicy(Qt::StrongFocus);
}

void AnswerList::keyPressEvent(QKeyEvent* event) {
    if (const int vk = virtualKey(event->key())) {
        if (m_handlers & OnKeyDown) runGuarded([&] { m_form->cellKeyDown(m_index, vk); });
        event->accept();
        return;
    }
    FlatComboBox::keyPressEvent(event);
}

void AnswerList::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    FlatComboBox::wheelEvent(event);
}
