#pragma once

#include "report/PageModel.h"

// How the templates of every report write their text boxes.
namespace Report {

inline constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
inline constexpr Qt::Alignment kLeftMiddle = Qt::AlignLeft | Qt::AlignVCenter;
inline constexpr Qt::Alignment kRightMiddle = Qt::AlignRight | Qt::AlignVCenter;

// Bold Arial at a size in report units.
inline Font bold(double px) { return Font::px(px, true); }

// A thin solid black frame on the given sides of a text box; returns the box.
inline TextBox& framed(TextBox& t, unsigned sides = AllSides) {
    t.frame = Frame::all();
    t.frame.sides = sides;
    return t;
}

}  // namespace Report
