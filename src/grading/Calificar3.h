#pragma once

#include "grading/AnswerFormBase.h"
#include "grading/Cells3.h"

class QLabel;

// The 3rd-year answer form for one pupil. The pupil list sets Lalu3 (cie),
// Lorden3 (norden) and the hidden Lnumero3 (numero) before running it.
class TFrmcalificar3 : public AnswerFormBase<Cells3::kTable> {
    Q_OBJECT
public:
    explicit TFrmcalificar3(QWidget* parent = nullptr);

    QLabel* RzLabel1;
    QLabel* RzLabel5;
    QLabel* Lalu3;
    QLabel* Lorden3;
    QLabel* Lnumero3;

    // Shows the pupil's stored answers; a mark never given shows as "0".
    void FormShow() override;
    void BtnSalirClick();
    void BtnGrabar6Click();
};
