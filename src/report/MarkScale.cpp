/*
 * Draws the parts of a mark scale onto a band: a two-line caption, level codes, dotted level
 * boundaries and green bars. Each part is positioned with x(), which maps mark m to m_zero plus m
 * times kBarPerPoint.
 */
#include "report/MarkScale.h"

#include "platform/Numbers.h"
#include "report/Boxes.h"

namespace Report {

void MarkScale::caption(Band& b, double left, double top, double width, double lineHeight) {
    b.text({left, top, width, lineHeight}, QStringLiteral("Calificación"), bold(9), kCentre).gapY =
        0;
    b.text({left, top + lineHeight, width, lineHeight}, QStringLiteral("Numérica"), bold(9),
           kCentre)
        .gapY = 0;
}

TextBox& MarkScale::levelCode(Band& b, const QString& code, double from, double to, double top,
                              double height, double size) const {
    // The box spans x(from) to x(to), so from 5 to 6 it is one kBarPerPoint wide.
    auto& t = b.text({x(from), top, x(to) - x(from), height}, code, bold(size),
                     Qt::AlignHCenter | Qt::AlignBottom);
    t.gapY = 0;
    return t;
}

void MarkScale::levelLines(Band& b, double top, double bottom) const {
    for (double m : {5.0, 6.0, 7.0, 9.0})
        b.line({x(m), top}, {x(m), bottom}, Qt::gray, 1, LineStyle::Dot);
}

Rect& MarkScale::bar(Band& b, double rowTop, double rowHeight, double height, const QString& mark,
                     double frameWidth) const {
    // A mark not given draws a bar of no length; otherwise mark 7.5 ends at x(7.5).
    const double length = mark == Numbers::kNotSat ? 0 : Numbers::parse(mark) * kBarPerPoint;
    // The bar is centred in the row: a row height of 20 and a bar height of 12 put its top 4 below
    // rowTop.
    return b.rect({m_zero, rowTop + (rowHeight - height) / 2, length, height}, QColor(0, 128, 0),
                  Frame::all(frameWidth, LineStyle::Solid, Qt::white));
}

}  // namespace Report
