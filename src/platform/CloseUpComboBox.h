#pragma once

#include <QComboBox>

// A drop-down list that reports every closing of its list, chosen or not,
// once the choice (if any) has been taken.
class CloseUpComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    void hidePopup() override;

signals:
    void closedUp();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_open = false;
};
