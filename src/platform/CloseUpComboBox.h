#pragma once

#include "platform/FlatComboBox.h"

// A drop-down list that reports every closing of its list, chosen or not,
// once the choice (if any) has been taken.
class CloseUpComboBox : public FlatComboBox {
    Q_OBJECT
public:
    using FlatComboBox::FlatComboBox;
    void showPopup() override;
    void hidePopup() override;
    // The list has closed and closedUp() is still to come.
    bool closingUp() const { return m_closingUp; }

signals:
    void closedUp();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_open = false;
    bool m_closingUp = false;
};
