#pragma once

#include <QDialog>
#include <array>

#include "grading/AnswerCells.h"
#include "grading/Cells3.h"

class QGroupBox;
class QLabel;
class QPushButton;

// The 3rd-year answer form for one pupil. The pupil list sets Lalu3 (cie),
// Lorden3 (norden) and the hidden Lnumero3 (numero) before running it.
class TFrmcalificar3 : public QDialog, public AnswerForm {
    Q_OBJECT
public:
    explicit TFrmcalificar3(QWidget* parent = nullptr);

    QLabel* RzLabel1;
    QLabel* RzLabel5;
    QLabel* Lalu3;
    QLabel* Lorden3;
    QLabel* Lnumero3;
    QPushButton* BtnSalir;
    QPushButton* BtnGrabar6;
    QGroupBox* RzGroupBox1;
    QGroupBox* RzGroupBox2;
    QGroupBox* RzGroupBox3;

    // The cell of the table's row, an AnswerEdit or an AnswerList.
    QWidget* cell(int index) const { return m_cells[size_t(index)]; }
    // What every cell holds, in the table's order.
    Cells3::Answers answers() const;

    void FormShow();
    // Caret before the first character, nothing selected; a list or an
    // unknown name is left alone.
    void colocar_al_principio(const QString& name);
    void BtnSalirClick();
    void BtnGrabar6Click();

    // The click handlers of the edit cells (ma1Click ... le8Click) and the
    // key filters of ma1 to ma6 (ma1KeyPress ...), each driven by its row.
    void cellClick(int index) override;
    bool cellKeyPress(int index, QChar ch) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::array<QWidget*, Cells3::kCount> m_cells{};
};
