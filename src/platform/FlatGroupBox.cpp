/*
 * Draws a group box with a plain one-pixel line, a shade darker than the Window colour, in place
 * of the style's frame, then has the style draw the rest with its frame turned off. The underline
 * is set on the painter's font only, so child widgets keep their own fonts.
 */
#include "platform/FlatGroupBox.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

void FlatGroupBox::setTitleUnderlined(bool underlined) {
    m_underlined = underlined;
    update();
}

void FlatGroupBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionGroupBox opt;
    initStyleOption(&opt);
    if (opt.subControls & QStyle::SC_GroupBoxFrame) {
        // A plain line where the style draws its frame, just around the contents.
        const QRect contents =
            style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, this);
        QRect frame = rect().adjusted(0, 0, -1, -1);
        frame.setTop(contents.top() - 2);
        p.setPen(palette().color(QPalette::Window).darker(125));
        p.drawRect(frame);
        opt.subControls &= ~QStyle::SC_GroupBoxFrame;
    }
    if (m_underlined) {
        QFont f = font();
        f.setUnderline(true);
        p.setFont(f);
    }
    p.drawComplexControl(QStyle::CC_GroupBox, opt);
}
