#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "Waits.h"

// Clicks and keys as the user makes them: through the window, so that they
// reach an open list, the focus and the window's state as real ones do.
namespace UserInput {

inline void click(QWidget* w, QPoint at) {
    QWidget* window = w->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, w->mapTo(window, at));
}

inline void key(QWidget* w, Qt::Key key) { QTest::keyClick(w->window()->windowHandle(), key); }

// Takes the mouse off the window's controls.
inline void mouseAway(QWidget* w) { QTest::mouseMove(w->window()->windowHandle(), QPoint(1, 1)); }

// Gives a list the focus by a click on it, as the user does: its list opens
// and is closed again with Escape.
inline void focusByMouse(QComboBox* list) {
    click(list, list->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(list->view()->isVisible(), Waits::kHangMs);
    key(list, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!list->view()->isVisible(), Waits::kHangMs);
    mouseAway(list);
    QTRY_VERIFY_WITH_TIMEOUT(list->hasFocus(), Waits::kHangMs);
}

// Gives a control the focus with the Tab key from the control before it.
inline void focusByTab(QWidget* w) {
    QWidget* before = w->previousInFocusChain();
    while (before != w && (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible() ||
                           !before->isEnabled()))
        before = before->previousInFocusChain();
    before->setFocus(Qt::OtherFocusReason);
    key(w, Qt::Key_Tab);
    QTRY_VERIFY_WITH_TIMEOUT(w->hasFocus(), Waits::kHangMs);
}

}  // namespace UserInput
