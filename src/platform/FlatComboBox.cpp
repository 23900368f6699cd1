/*
 * Paints a combo box itself instead of through the style: the field in the palette's Base colour,
 * a frame that is either one chosen colour or the style's edit frame, the style's down arrow and
 * the current item's label. The setters only store into the palette or m_frame, and paintEvent
 * reads them on each repaint.
 */
#include "platform/FlatComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

void FlatComboBox::setFieldColour(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Button, colour);
    setPalette(p);
}

void FlatComboBox::setFrameColour(const QColor& colour) {
    m_frame = colour;
    update();
}

void FlatComboBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The style shows the focus only when the keyboard moved it; a click
    // gives it just as well.
    if (opt.state & QStyle::State_HasFocus) opt.state |= QStyle::State_KeyboardFocusChange;
    // Hover is dropped so that the field keeps one look under the mouse.
    opt.state &= ~QStyle::State_MouseOver;
    // The colour group follows whether the widget is enabled and whether its window is active.
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    const QRect r = rect();
    p.fillRect(r, palette().brush(group, QPalette::Base));
    // A valid frame colour gives a one-pixel outline, and focus adds a Highlight ring one pixel
    // inside it.
    if (m_frame.isValid()) {
        p.setPen(m_frame);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (hasFocus()) {
            p.setPen(palette().color(group, QPalette::Highlight));
            p.drawRect(r.adjusted(1, 1, -2, -2));
        }
    } else {
        QStyleOptionFrame frame;
        // Only the base QStyleOption part (rect, state, palette) is copied.
        frame.QStyleOption::operator=(opt);
        frame.lineWidth = 1;
        frame.state |= QStyle::State_Sunken;
        p.drawPrimitive(QStyle::PE_FrameLineEdit, frame);
    }
    QStyleOption arrow(opt);
    arrow.rect = style()
                     ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this)
                     .adjusted(2, 2, -2, -2);
    p.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
    // The chosen item, in the colour of an edit's text.
    opt.palette.setBrush(QPalette::ButtonText, palette().brush(group, QPalette::Text));
    p.setPen(palette().color(group, QPalette::Text));
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}
