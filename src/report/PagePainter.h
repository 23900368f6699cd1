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

// Prints on a printer (full-page mode), only the pages of the printer's page
// range when it has one. Throws Error when it cannot start.
void printDocument(const Document& doc, QPrinter& printer,
                   const std::optional<QPageLayout>& fitTo = std::nullopt);

// Writes the document to a PDF file. Throws Error naming the file when it
// cannot be written.
void exportPdf(const Document& doc, const QString& path);

// One page as a picture at the given resolution (white paper).
QImage renderPage(const Page& page, double dpi = 96);

}  // namespace Report
