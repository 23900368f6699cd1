#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <array>

#include "grading/AnswerCells.h"
#include "grading/Cells6.h"

class QGroupBox;
class QLabel;
class QPushButton;
// The 6th-year answer form for one pupil. The pupil list sets Lalu6 (cie),
// Lorden6 (norden) and the hidden Lnumero6 (numero) before running it.
class TFrmcalificar6 : public QDialog, public AnswerForm {
    Q_OBJECT
public:
    explicit TFrmcalificar6(QWidget* parent = nullptr);

    QLabel* Lalu6;
    QLabel* Lorden6;
    QLabel* Lnumero6;
    QLabel* Laviso1;
    QPushButton* BtnGrabar6;
    QPushButton* BtnSalir;
    QGroupBox* RGCT6;
    QGroupBox* RzGroupBox1;
    QGroupBox* RzGroupBox2;
    QGroupBox* RzGroupBox3;

    // The cell of the table's row, an AnswerEdit or an AnswerList.
    QWidget* cell(int index) const { return m_cells[size_t(index)]; }
    // What every cell holds, in the table's order.
    Cells6::Answers answers() const;

    void FormShow();
    // Caret before the first character, nothing selected; a list or an
    // unknown name is left alone.
    void colocar_al_principio(const QString& name);
    void BtnSalirClick();
    void BtnGrabar6Click();
    void Comprobar_grabacion_CT6(QString& veredicto) const;
    void Comprobar_grabacion_MA6(QString& veredicto) const;
    void Comprobar_grabacion_LCC6(QString& veredicto) const;
    void Comprobar_grabacion_LCE6(QString& veredicto) const;

    // The handler families of the cells (ct1Click, ct1KeyPress, ct1KeyDown,
    // ct40KeyUp, ctx38Change ...), each driven by the cell's row.
    void cellClick(int index) override;
    bool cellKeyPress(int index, QChar ch) override;
    bool cellKeyDown(int index, int virtualKey) override;
    void cellKeyUp(int index) override;
    void listChange(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    AnswerEdit* makeEdit(int index, QWidget* parent);
    AnswerList* makeList(int index, QWidget* parent);
    void focusCell(int index);
    std::array<QWidget*, Cells6::kCount> m_cells{};
};
