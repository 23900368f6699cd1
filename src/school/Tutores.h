#pragma once

#include "platform/Form.h"

class QPushButton;

// The tutors of the groups: a window with only its close button.
class TFrmTutores : public Form {
    Q_OBJECT
public:
    explicit TFrmTutores(QWidget* parent = nullptr);
    void BtnSalirClick();

    QPushButton* BtnSalir;
};
