#pragma once

#include <QDialog>

class QPushButton;

// The tutors of the groups: a window with only its close button.
class TFrmTutores : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTutores(QWidget* parent = nullptr);
    void BtnSalirClick();

    QPushButton* BtnSalir;

protected:
    void closeEvent(QCloseEvent* event) override;
};
