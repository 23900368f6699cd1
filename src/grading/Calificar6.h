#pragma once

#include "grading/AnswerFormBase.h"
#include "grading/Cells6.h"

class QGroupBox;
class QLabel;

// The 6th-year answer form for one pupil. The pupil list sets Lalu6 (cie),
// Lorden6 (norden) and the hidden Lnumero6 (numero) before running it.
class TFrmcalificar6 : public AnswerFormBase<Cells6::kTable> {
    Q_OBJECT
public:
    explicit TFrmcalificar6(QWidget* parent = nullptr);

    QLabel* Lalu6;
    QLabel* Lorden6;
    QLabel* Lnumero6;
    QLabel* Laviso1;
    QGroupBox* RGCT6;

    // Shows the pupil's stored answers; an answer never given shows nothing.
    void FormShow() override;
    void BtnSalirClick();
    void BtnGrabar6Click();
    void Comprobar_grabacion_CT6(QString& veredicto) const;
    void Comprobar_grabacion_MA6(QString& veredicto) const;
    void Comprobar_grabacion_LCC6(QString& veredicto) const;
    void Comprobar_grabacion_LCE6(QString& veredicto) const;

    // The handler families of the cells beside those of the base (ct1KeyDown,
    // ct40KeyUp, ctx38Change ...), each driven by the cell's row.
    bool cellKeyDown(int index, int virtualKey) override;
    void cellKeyUp(int index) override;
    void listChange(int index);

private:
    AnswerEdit* makeEdit(int index, QWidget* parent);
    AnswerList* makeList(int index, QWidget* parent);
    void focusCell(int index);
};
