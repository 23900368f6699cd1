#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

// What the user sees of a window: the colours of its pixels, read from a grab
// of the whole window, so that what a control's parents paint beneath it
// counts too. For tests that a control is drawn in its colour.
class WindowShot {
public:
    explicit WindowShot(const QWidget* widget)
        : m_window(widget->window()), m_image(m_window->grab().toImage()) {}

    // The colour at a point of one of the window's widgets, in its own
    // coordinates.
    QColor at(const QWidget* widget, QPoint point) const {
        return m_image.pixelColor(widget->mapTo(m_window, point));
    }
    // The colour a little inside the widget's bottom left corner: clear of
    // its frame, of a text centred or at the top, and of a group's title.
    QColor inside(const QWidget* widget) const {
        return at(widget, QPoint(4, widget->height() - 5));
    }

    // The part of the grab that shows the widget.
    QImage of(const QWidget* widget) const {
        return m_image.copy(QRect(widget->mapTo(m_window, QPoint(0, 0)), widget->size()));
    }

private:
    QWidget* m_window;
    QImage m_image;
};

inline QColor colourAt(const QWidget* widget, QPoint point) {
    return WindowShot(widget).at(widget, point);
}
