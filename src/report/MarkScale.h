#pragma once

#include <QString>

#include "report/BandLayout.h"

namespace Report {

// One point of mark on the bar scales: a centimetre, as the reports were drawn.
inline constexpr double kBarPerPoint = 37.792854;

// The scale of marks 0 to 10 that the reports draw a mark's bar on, with
// mark 0 at `zero` from the band's left.
class MarkScale {
public:
    explicit constexpr MarkScale(double zero) : m_zero(zero) {}

    constexpr double x(double mark) const { return m_zero + mark * kBarPerPoint; }

    // "Calificación" over "Numérica", each line `lineHeight` tall, centred
    // in the column from `left`, `width` wide, above the marks.
    static void caption(Band& b, double left, double top, double width, double lineHeight);

    // A level code ("IN", "SU", ...) at the foot of a box over the stretch of
    // the scale from mark `from` to mark `to`.
    TextBox& levelCode(Band& b, const QString& code, double from, double to, double top,
                       double height, double size) const;

    // The boundaries of the levels (5, 6, 7 and 9), dotted grey, from top to
    // bottom.
    void levelLines(Band& b, double top, double bottom) const;

    // A mark's bar from mark 0, green in a white frame `frameWidth` wide,
    // `height` tall and centred in the row from `rowTop`, `rowHeight` tall.
    // A mark not given ("---") has no length.
    Rect& bar(Band& b, double rowTop, double rowHeight, double height, const QString& mark,
              double frameWidth) const;

private:
    double m_zero;
};

}  // namespace Report
