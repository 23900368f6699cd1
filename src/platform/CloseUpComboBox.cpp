#include "platform/CloseUpComboBox.h"

#include <QWheelEvent>

void CloseUpComboBox::showPopup() {
    m_open = true;
    FlatComboBox::showPopup();
}

void CloseUpComboBox::hidePopup() {
    const bool wasOpen = m_open;
    m_open = false;
    FlatComboBox::hidePopup();
    // The list closes before the clicked item is taken: report it once the
    // event loop turns, when the choice is in.
    if (!wasOpen) return;
    m_closingUp = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_closingUp = false;
            emit closedUp();
        },
        Qt::QueuedConnection);
}

void CloseUpComboBox::wheelEvent(QWheelEvent* event) {
    // A wheel turned over the page must not change the list's item unseen.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    FlatComboBox::wheelEvent(event);
}
