#pragma once

#include <QFont>

#include "report/PageModel.h"

class QPaintDevice;

// How a text box's text is drawn. A text that does not fit its box is drawn
// smaller until it does: on its lines when the box does not wrap (a name, a
// school, a date never runs over the frame nor onto a second line), within
// the box's height when it wraps. Below kMinTextSize it is not shrunk
// further: it is drawn from its start (left and top, so that its first word
// stays) and cut at the box.
namespace Report {

inline constexpr double kMinTextSize = ReportUnits::points(6);

struct FittedText {
    Font font;             // at the size it is drawn
    Qt::Alignment align;   // the box's, or its start when it is cut
    bool clipped = false;  // cut at the box even at kMinTextSize
};

// A 96-dpi picture, where a pixel is a report unit: the device a text is
// measured on when none is given.
const QPaintDevice* referenceDevice();

// The fit of a box's text on a device; no device: the reference device.
// Sizes are in report units, whatever the device.
FittedText fitText(const TextBox& box, const QPaintDevice* device = nullptr);

// The part of a box's text that the box prints: all of it when it fits at
// some size; else, as it is drawn at kMinTextSize from its start, its lines
// up to the first that runs past the box's bottom and, on each line, the
// characters up to the first that runs past its right side, with a few lines
// and characters more for what another device prints. Drawn in the box, it
// looks as the whole text does. A text of less than a thousand characters is
// not measured.
QString printedText(const TextBox& box);

// Cuts the page's texts to what their boxes print, then, should they still
// hold more than a page may (PageLimits: characters no box shows, that take
// no room), to that: what a report lays out is stored and read back whole.
void keepPrintedText(Page& page);

// The flags of QPainter::drawText for a box's text with that alignment.
int layoutFlags(const TextBox& box, Qt::Alignment align);

// A font whose size is in report units, for a painter scaled from report
// units to the device: QFont takes the device's resolution into its point
// size while the painter's scale enlarges it again, so the size is given in
// points of the device.
QFont deviceFont(const Font& font, int deviceDpi);

}  // namespace Report
