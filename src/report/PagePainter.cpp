/*
 * Draws the page model on Qt paint devices. paintPage scales report units to the device's
 * resolution and draws each item by kind, and paintPages walks a document's pages in a given
 * order, setting each page's layout before the device turns to it. Printing, PDF export and image
 * export all end in paintPage; the printer path first works out the chosen pages and the copies
 * the printer does not make. textRangeRects lays out a text box as it is drawn to find where a
 * range of its characters lands.
 */
#include "report/PagePainter.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextLayout>
#include <numeric>

#include "platform/Error.h"
#include "report/TextFit.h"

namespace Report {

namespace {

// Double has no Qt pen style of its own because drawSegment draws it as two solid lines, so it
// falls to SolidLine together with Solid.
Qt::PenStyle penStyle(LineStyle s) {
    switch (s) {
        case LineStyle::Dash:
            return Qt::DashLine;
        case LineStyle::Dot:
            return Qt::DotLine;
        case LineStyle::DashDot:
            return Qt::DashDotLine;
        case LineStyle::Solid:
        case LineStyle::Double:
            break;
    }
    return Qt::SolidLine;
}

QPen pen(QColor color, double width, LineStyle style) {
    QPen p(color, width, penStyle(style));
    // Flat caps end a segment exactly at its points, so the sides of a frame do not stick out past
    // the corners by half the pen width.
    p.setCapStyle(Qt::FlatCap);
    return p;
}

void drawSegment(QPainter& p, QPointF a, QPointF b, LineStyle style, double width, QColor color,
                 QPointF inward) {
    if (style == LineStyle::Double) {
        // Two thin lines, the outer on the edge and the inner inside it.
        p.setPen(pen(color, width, LineStyle::Solid));
        p.drawLine(a, b);
        // The second line sits two widths inward, with a gap of about one width between them:
        // width 1 on a top edge gives lines at y and y + 2.
        const QPointF off = inward * (width * 2);
        p.drawLine(a + off, b + off);
        return;
    }
    p.setPen(pen(color, width, style));
    p.drawLine(a, b);
}

// Each side is drawn on its own with a direction pointing into the rectangle, which is where the
// inner line of a Double frame goes.
void drawFrame(QPainter& p, const QRectF& r, const Frame& f) {
    if (f.sides == NoSides) return;
    if (f.sides & Left)
        drawSegment(p, r.topLeft(), r.bottomLeft(), f.style, f.width, f.color, {1, 0});
    if (f.sides & Top) drawSegment(p, r.topLeft(), r.topRight(), f.style, f.width, f.color, {0, 1});
    if (f.sides & Right)
        drawSegment(p, r.topRight(), r.bottomRight(), f.style, f.width, f.color, {-1, 0});
    if (f.sides & Bottom)
        drawSegment(p, r.bottomLeft(), r.bottomRight(), f.style, f.width, f.color, {0, -1});
}

// The fill goes first and the frame last, so the text lies over the fill and the frame over both;
// `dpi` is passed on to deviceFont with the fitted font.
void draw(QPainter& p, const TextBox& t, int dpi) {
    if (t.fill.isValid()) p.fillRect(t.rect, t.fill);
    if (!t.text.isEmpty()) {
        // fitText chooses the size and alignment the text is drawn with, smaller when it does not
        // fit; textRangeRects makes the same call so its rectangles match what is painted.
        const FittedText fit = fitText(t, p.device());
        p.setFont(deviceFont(fit.font, dpi));
        p.setPen(t.font.color);
        // The gaps come off each side: a box 100 units wide with gapX 2 lays its text out in 96.
        const QRectF inner = t.rect.adjusted(t.gapX, t.gapY, -t.gapX, -t.gapY);
        // A text too long even at the smallest size is cut at the rectangle.
        p.drawText(inner, layoutFlags(t, fit.align), t.text);
    }
    drawFrame(p, t.rect, t.frame);
}

void draw(QPainter& p, const Picture& pic) {
    const QImage img = pic.image();
    if (!img.isNull()) {
        QRectF target = pic.rect;
        QSizeF size = img.size();
        // Without stretch the image keeps its own pixel size. With keepAspect it takes the largest
        // size that fits the box with its proportions: 200 × 100 in a 50 × 50 box becomes 50 × 25.
        if (pic.stretch)
            size = pic.keepAspect ? size.scaled(pic.rect.size(), Qt::KeepAspectRatio)
                                  : pic.rect.size();
        target.setSize(size);
        // Otherwise the image stays at the box's top-left corner, which target took from pic.rect.
        if (pic.center) target.moveCenter(pic.rect.center());
        p.save();
        // The clip stops an unstretched image larger than its box from painting outside it; save
        // and restore undo the clip and the smoothing for the items that follow.
        p.setClipRect(pic.rect, Qt::IntersectClip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, img);
        p.restore();
    }
    drawFrame(p, pic.rect, pic.frame);
}

void draw(QPainter& p, const Line& l) {
    drawSegment(p, l.from, l.to, l.style, l.width, l.color, {0, 0});
}

void draw(QPainter& p, const Rect& r) {
    if (r.fill.isValid()) p.fillRect(r.rect, r.fill);
    drawFrame(p, r.rect, r.frame);
}

}  // namespace

void paintPage(QPainter& painter, const Page& page) {
    QPaintDevice* dev = painter.device();
    // A painter with no device falls back to 96 dpi, where one report unit is one device pixel and
    // the scale below is 1.
    const int dpiX = dev ? dev->logicalDpiX() : 96;
    const int dpiY = dev ? dev->logicalDpiY() : 96;
    painter.save();
    // After this scale, coordinates are in report units: at 600 dpi one unit spans 6.25 device
    // pixels.
    painter.scale(dpiX / ReportUnits::kPerInch, dpiY / ReportUnits::kPerInch);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const Item& item : page.items)
        std::visit(
            [&](const auto& it) {
                using T = std::decay_t<decltype(it)>;
                // Only text boxes need the device resolution, for their font; the other kinds draw
                // with the scaled painter alone.
                if constexpr (std::is_same_v<T, TextBox>)
                    draw(painter, it, dpiY);
                else
                    draw(painter, it);
            },
            item);
    painter.restore();
}

namespace {

// Paints the document's pages in the order given, each made whole in turn;
// without a painter, only turns the device's pages.
void paintPages(const Document& doc, const std::vector<size_t>& order, QPagedPaintDevice& device,
                QPainter* painter, const std::optional<QPageLayout>& fitTo) {
    for (size_t n = 0; n < order.size(); ++n) {
        // The first page is the one the device already holds; the callers in this file set its
        // layout before the painter begins.
        if (n > 0) {
            // The layout of the next page must be set before it begins.
            const QPageLayout layout = doc.pages.sheet(order[n]).layout();
            // With fitTo every page stays on the chosen paper; otherwise the layout changes only
            // when it differs, such as a landscape page after a portrait one.
            if (!fitTo && !device.pageLayout().isEquivalentTo(layout)) device.setPageLayout(layout);
            device.newPage();
        }
        // Without a painter the page is never decoded; only the cheap sheet above is read.
        if (!painter) continue;
        const Page page = doc.page(order[n]);
        if (fitTo) {
            // The page on the chosen paper: the painter starts at its
            // printable area; scaled down when the page is larger.
            const QRectF area = fitTo->paintRect(QPageLayout::Inch);
            // The scale is at most 1, so pages only shrink: an A4 page, 8.27 × 11.69 in, in a
            // printable area of 7.5 × 10 in is scaled by min(1, 0.907, 0.855) = 0.855.
            const QSizeF pageInch = page.size() / ReportUnits::kPerInch;
            const double scale =
                std::min({1.0, area.width() / pageInch.width(), area.height() / pageInch.height()});
            painter->save();
            painter->scale(scale, scale);
            paintPage(*painter, page);
            painter->restore();
        } else {
            paintPage(*painter, page);
        }
    }
}

std::vector<size_t> allPages(const Document& doc) {
    std::vector<size_t> all(doc.pages.size());
    // Indices 0 to size − 1, the document's own order.
    std::iota(all.begin(), all.end(), size_t(0));
    return all;
}

}  // namespace

void paintDocument(const Document& doc, QPagedPaintDevice& device, QPainter& painter,
                   const std::optional<QPageLayout>& fitTo) {
    paintPages(doc, allPages(doc), device, &painter, fitTo);
}

void turnPages(const Document& doc, QPagedPaintDevice& device) {
    paintPages(doc, allPages(doc), device, nullptr, std::nullopt);
}

void printDocument(const Document& doc, QPrinter& printer,
                   const std::optional<QPageLayout>& fitTo) {
    // The pages the user chose in the print dialog, if he chose some.
    std::vector<size_t> chosen;
    // A range counts only when the user picked PageRange and the ranges are not empty; the printer
    // numbers pages from 1, the document from 0.
    const bool ranged =
        printer.printRange() == QPrinter::PageRange && !printer.pageRanges().isEmpty();
    for (size_t i = 0; i < doc.pages.size(); ++i)
        if (!ranged || printer.pageRanges().contains(int(i) + 1)) chosen.push_back(i);
    // From here on the printer receives only the chosen pages, so its range no longer describes
    // them and is set to all pages.
    if (ranged) printer.setPrintRange(QPrinter::AllPages);
    // When the printer makes the copies itself one pass is enough; otherwise copyCount passes are
    // painted here, at least one.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    std::vector<size_t> order;
    // Collated, each copy is the whole selection in turn: pages 1 and 2 with two copies give 1, 2,
    // 1, 2. Uncollated, each page repeats: 1, 1, 2, 2.
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c) order.insert(order.end(), chosen.begin(), chosen.end());
    } else {
        for (size_t p : chosen) order.insert(order.end(), size_t(copies), p);
    }
    // Nothing to print, such as a range with no page of the document: the printer is never begun.
    if (order.empty()) return;
    // Full-page mode puts the origin at the paper's corner, as paintPage expects; with fitTo the
    // origin is the printable area and paintPages scales into it.
    printer.setFullPage(!fitTo);
    printer.setDocName(doc.title);
    // The first page's layout must be set before begin(); paintPages changes it for later pages.
    if (fitTo)
        printer.setPageLayout(*fitTo);
    else
        printer.setPageLayout(doc.pages.sheet(order.front()).layout());  // landscape too
    QPainter painter;
    if (!painter.begin(&printer)) throw Error(QStringLiteral("No se puede imprimir el informe"));
    paintPages(doc, order, printer, &painter, fitTo);
    painter.end();
}

void exportPdf(const Document& doc, const QString& path) {
    QPdfWriter writer(path);
    writer.setTitle(doc.title);
    writer.setCreator(QStringLiteral("Tolvaner"));
    // At 600 dpi paintPage scales each report unit by 600 / 96 = 6.25.
    writer.setResolution(600);
    // An empty document still gets a layout, the default Page's A4 portrait, before painting
    // starts.
    const Page first = doc.pages.empty() ? Page() : doc.pages.sheet(0);
    writer.setPageLayout(first.layout());  // orientation included: landscape reports
    QPainter painter;
    if (!painter.begin(&writer))
        throw Error(QStringLiteral("No se puede escribir el archivo %1")
                        .arg(QDir::toNativeSeparators(path)));
    paintDocument(doc, writer, painter);
    // end() finishes the file, so its failure also means the file was not written.
    if (!painter.end())
        throw Error(QStringLiteral("No se puede escribir el archivo %1")
                        .arg(QDir::toNativeSeparators(path)));
}

QStringList exportImages(const Document& doc, const QString& path, const char* format, double dpi) {
    QStringList written;
    const QFileInfo info(path);
    // The page number is padded to the digits of the page count, at least two: 9 pages give -01 to
    // -09, 150 pages give -001 to -150.
    const int digits = int(QString::number(doc.pages.size()).size());
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        // A single page keeps the path as given, with no number added.
        const QString file = doc.pages.size() == 1
                                 ? path
                                 : info.dir().filePath(QStringLiteral("%1-%2.%3")
                                                           .arg(info.completeBaseName())
                                                           .arg(int(i) + 1, std::max(2, digits), 10,
                                                                QLatin1Char('0'))
                                                           .arg(info.suffix()));
        // Each page is decoded, rendered and saved in turn, so only one page image is held at a
        // time; the first failure stops the export and the files already written stay.
        if (!renderPage(doc.page(i), dpi).save(file, format))
            throw Error(QStringLiteral("No se puede escribir el archivo %1")
                            .arg(QDir::toNativeSeparators(file)));
        written << file;
    }
    return written;
}

// Follows draw(TextBox): the same fitted font, the same inner rectangle and the same alignment, so
// the rectangles match what is painted.
QList<QRectF> textRangeRects(const TextBox& box, int start, int length) {
    // Laid out as drawText lays out the box's text, on the reference device,
    // where a pixel is a report unit.
    const QPaintDevice* probe = referenceDevice();
    QString text = box.text;
    // QTextLayout breaks lines at QChar::LineSeparator where drawText breaks at '\n'; replacing
    // one character with one keeps every index the same.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // At the size and alignment the box is drawn with, shrunk to fit or not.
    const FittedText fit = fitText(box, probe);
    // With kPerInch as the dpi, the font is built for a device where one pixel is one report unit.
    QTextLayout layout(text, deviceFont(fit.font, int(ReportUnits::kPerInch)), probe);
    QTextOption option(fit.align & Qt::AlignHorizontal_Mask);
    // ManualWrap breaks only at the separators, as a box that does not wrap keeps its lines.
    option.setWrapMode(box.wordWrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    const QRectF inner = box.rect.adjusted(box.gapX, box.gapY, -box.gapX, -box.gapY);
    double height = 0;
    layout.beginLayout();
    // Lines are stacked from y 0; their total height is needed before the block can be aligned
    // vertically.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(inner.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    double top = inner.top();
    if (fit.align & Qt::AlignVCenter)
        top += (inner.height() - height) / 2;
    else if (fit.align & Qt::AlignBottom)
        top += inner.height() - height;

    QList<QRectF> out;
    const int end = start + length;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The range is clipped to each line, and a line it does not touch gives no rectangle, so a
        // range over three lines gives up to three rectangles.
        const int from = std::max(start, line.textStart());
        const int to = std::min(end, line.textStart() + line.textLength());
        if (from >= to) continue;
        // cursorToX measures from the line's start; min and abs keep the width positive when the
        // text runs right to left.
        const double x1 = line.cursorToX(from), x2 = line.cursorToX(to);
        out << QRectF(inner.left() + std::min(x1, x2), top + line.y(), std::abs(x2 - x1),
                      line.height());
    }
    return out;
}

QImage renderPage(const Page& page, double dpi) {
    // An A4 page at 150 dpi: 793.7 × 1122.5 units times 150 / 96 gives an image of about 1240 ×
    // 1754 pixels.
    const QSizeF size = page.size() * (dpi / ReportUnits::kPerInch);
    QImage img(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // Dots per metre: 150 dpi is 5906. QImage derives its logical dpi from these, and paintPage
    // reads that dpi, so the page fills the image exactly.
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // The image starts uninitialised; items without a fill leave this white showing.
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page);
    return img;
}

}  // namespace Report
