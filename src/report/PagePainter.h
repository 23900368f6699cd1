#pragma once

#include <QImage>
#include <QString>
#include <optional>

#include "report/PageModel.h"

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace Report {

// Paints a page on a painter whose origin is the paper's top-left corner,
// scaling report units (96 per inch) to the resolution of the painter's
// device; fonts given in pixels scale with it.
void paintPage(QPainter& painter, const Page& page);

// Paints every page on a printer or PDF writer, each page with its own paper
// and orientation. With `fitTo` (a layout the user chose in the page set-up),
// every page goes on that paper instead, scaled down to fit when needed.
void paintDocument(const Document& doc, QPagedPaintDevice& device, QPainter& painter,
                   const std::optional<QPageLayout>& fitTo = std::nullopt);

// Turns the device's pages as paintDocument does, each with its paper and
// orientation, but paints nothing on them: the preview draws the pages it
// shows itself, when it shows them (report/Preview.h).
void turnPages(const Document& doc, QPagedPaintDevice& device);

// Prints on a printer (full-page mode), only the pages of the printer's page
// range when it has one; the copies the printing system does not make itself
// (a PDF file) are printed here, collated as asked. Throws Error when it
// cannot start.
void printDocument(const Document& doc, QPrinter& printer,
                   const std::optional<QPageLayout>& fitTo = std::nullopt);

// Writes the document to a PDF file. Throws Error naming the file when it
// cannot be written.
void exportPdf(const Document& doc, const QString& path);

// One page as a picture at the given resolution (white paper).
QImage renderPage(const Page& page, double dpi = 96);

// Writes every page as a picture file of the given format ("PNG", "JPG",
// "BMP") at the resolution: the path itself for a document of one page,
// else the path's name numbered page by page ("acta-01.png"). Returns the
// files written; throws Error naming the file it cannot write.
QStringList exportImages(const Document& doc, const QString& path, const char* format,
                         double dpi = 150);

// Where the characters [start, start + length) of the text box stand when it
// is painted, one box per line they take, in report units: where the
// preview marks a found text.
QList<QRectF> textRangeRects(const TextBox& box, int start, int length);

}  // namespace Report
