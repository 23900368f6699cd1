#pragma once

#include <QString>
#include <array>
#include <type_traits>

#include "data/Dataset.h"
#include "grading/AnswerCells.h"
#include "platform/Form.h"

class QGroupBox;
class QPushButton;

// What the answer forms of both years share, over their cell table
// (Cells3::kTable or Cells6::kTable): a cell per row of the table, the loading
// of a pupil's answers, the caret rule and the typing of an answer. Each form
// keeps only its layout and its save.
template <const auto& kCells>
class AnswerFormBase : public Form, public AnswerForm {
    using Cells = std::remove_cvref_t<decltype(kCells)>;

public:
    // The controls of both forms beside their cells.
    QPushButton* BtnSalir = nullptr;
    QPushButton* BtnGrabar6 = nullptr;
    QGroupBox* RzGroupBox1 = nullptr;
    QGroupBox* RzGroupBox2 = nullptr;
    QGroupBox* RzGroupBox3 = nullptr;

    // The cell of the table's row, an AnswerEdit or an AnswerList.
    QWidget* cell(int index) const { return m_cells[size_t(index)]; }

    // What every cell holds, in the table's order.
    typename Cells::Answers answers() const {
        typename Cells::Answers out;
        for (int i = 0; i < Cells::kCount; ++i) out[size_t(i)] = AnswerCells::valueOf(cell(i));
        return out;
    }

    // Caret before the first character, nothing selected; a list or an
    // unknown name is left alone.
    void colocar_al_principio(const QString& name) { AnswerCells::caretToStart(this, name); }

    // The click handlers of the edit cells (ct1Click, ma1Click ...).
    void cellClick(int index) override { colocar_al_principio(nameOf(index)); }

    // The key filters of the edit cells (ct1KeyPress, ma1KeyPress ...): an
    // answer the cell allows replaces what it held and the focus moves on to
    // the next item; any other character is swallowed.
    bool cellKeyPress(int index, QChar ch) override {
        if (kCells.accepts(kCells.at(index).kind, ch)) {
            static_cast<AnswerEdit*>(cell(index))->clear();
            const int n = kCells.next(index);
            if (n >= 0) {
                cell(n)->setFocus();
                colocar_al_principio(nameOf(n));
            }
            return true;
        }
        cell(index)->setFocus();
        colocar_al_principio(nameOf(index));
        return false;
    }

protected:
    explicit AnswerFormBase(QWidget* parent) : Form(parent, Showing::Every) {}

    static QString nameOf(int index) { return QLatin1String(kCells.at(index).name); }

    // Shows the pupil's stored answers from `table`; nothing for a pupil with
    // none. Only his own rows are read, and the table is closed again however
    // the loading ends.
    void loadAnswers(Table& table, const QString& numero) {
        KeyRange pupil(table, {{QStringLiteral("numero"), numero}});
        if (!table.locate(QStringLiteral("numero"), numero)) return;
        for (int i = 0; i < Cells::kCount; ++i) {
            const QString field = QLatin1String(kCells.at(i).field);
            const bool null = table.isNull(field);
            const QString text = null ? QString() : table.text(field);
            if (auto* edit = qobject_cast<AnswerEdit*>(cell(i))) {
                edit->setText(text);
                continue;
            }
            // Set from code: emits no activated, so nothing moves. A text
            // that is no item of the list shows nothing chosen.
            auto* list = static_cast<AnswerList*>(cell(i));
            list->setCurrentIndex(
                null ? kCells.nullListIndex
                     : list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        }
    }

    std::array<QWidget*, Cells::kCount> m_cells{};
};
