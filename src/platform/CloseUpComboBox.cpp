#include "platform/CloseUpComboBox.h"

#include <QWheelEvent>

void CloseUpComboBox::showPopup() {
    m_open = true;
    QComboBox::showPopup();
}

void CloseUpComboBox::hidePopup() {
    const bool wasOpen = m_open;
    m_open = false;
    QComboBox::hidePopup();
    // The list closes before the clicked item is taken: report it once the
    // event loop turns, when the choice is in.
    if (wasOpen)
        QMetaObject::invokeMethod(
            this, [this] { emit closedUp(); }, Qt::QueuedConnection);
}

void CloseUpComboBox::wheelEvent(QWheelEvent* event) {
    // A wheel turned over the page must not change the list's item unseen.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}
