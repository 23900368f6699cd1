#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <array>

#include "grading/Cells6.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TFrmcalificar6;

// An edit cell of the answer form: one upper-case character of its item's
// kind. Typing goes through the form's key handlers; paste, drag and drop and
// input methods through the validator, so no path lets another character in.
class AnswerEdit : public QLineEdit {
    Q_OBJECT
public:
    AnswerEdit(TFrmcalificar6* form, int index, QWidget* parent);
    int index() const { return m_index; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    TFrmcalificar6* m_form;
    int m_index;
};

// A list cell: "0", "0,5", "1", "X", nothing chosen at first. The arrows Left
// and Right never change its item, and the wheel changes it only while it
// has the focus; its own moves (Up, Down, typed letters, the drop-down) are
// the user's choice.
class AnswerList : public QComboBox {
    Q_OBJECT
public:
    AnswerList(TFrmcalificar6* form, int index, QWidget* parent);
    int index() const { return m_index; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TFrmcalificar6* m_form;
    int m_index;
};

// The 6th-year answer form for one pupil. The pupil list sets Lalu6 (cie),
// Lorden6 (norden) and the hidden Lnumero6 (numero) before running it.
class TFrmcalificar6 : public QDialog {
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
    void cellClick(int index);
    // Judges a typed character; true lets it into the cell, false swallows it.
    bool cellKeyPress(int index, QChar ch);
    // Left (37) and Right (39); true when the handler moved the focus or put
    // the caret back, so that the cell takes the key no further.
    bool cellKeyDown(int index, int virtualKey);
    void cellKeyUp(int index);
    void listChange(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void focusCell(int index);
    std::array<QWidget*, Cells6::kCount> m_cells{};
};
