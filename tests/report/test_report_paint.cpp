/*
 * Checks how report pages are laid out and painted. A text too long for its box is stored cut, yet
 * paints pixel for pixel like the whole text, and text shrinks to fit its box before it is cut.
 * PDF export keeps accented text and page orientation. Pictures, frames and pixel fonts draw where
 * and as large as they should, and printing keeps to page ranges and copies. Most checks render a
 * Page with renderPage and count dark pixels, or export a PDF and read it back with pdftotext and
 * pdfinfo; texts come from seeded generators, so every run sees the same data.
 */
#include <QBuffer>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "platform/Error.h"
#include "report/BandLayout.h"
#include "report/PagePainter.h"
#include "report/Preview.h"
#include "report/TextFit.h"
#include "support/Peers.h"
#include "support/ReportFiles.h"
#include "support/TextInk.h"
#include "support/Waits.h"

using namespace Report;
using ReportFiles::imageBytes;
using ReportFiles::runTool;

namespace {

// The horizontal extent of the dark pixels of an image, [left, right].
QPair<int, int> inkSpan(const QImage& img, const QRect& area) {
    // Starting at INT_MAX and -1 means an area with no dark pixel returns {INT_MAX, -1}, and
    // callers read a second value of -1 as nothing drawn. Dark means a gray level under 128, so
    // faint anti-aliased edges are not counted.
    int left = INT_MAX, right = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

Page pageWith(Item item) {
    Page p;
    p.items.push_back(std::move(item));
    return p;
}

TextBox textBox(const QRectF& r, const QString& text, Font font, Qt::Alignment align) {
    TextBox t;
    t.rect = r;
    t.text = text;
    t.font = font;
    t.align = align;
    return t;
}

// `count` words of lower-case letters, a few of them long, no two texts
// alike: what a teacher might type, and then some.
QString words(int count, quint32 seed) {
    // Seeded, so the same seed gives the same text on every run and each data row sees identical
    // input.
    QRandomGenerator random(seed);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        // random.bounded(n) yields 0 to n-1, so most words are 1 to 9 letters long; when i is a
        // multiple of 97, starting with the first word, the length is drawn from 1 to 40 instead.
        QString w(1 + int(random.bounded(i % 97 ? 9 : 40)), QLatin1Char('a'));
        for (QChar& c : w) c = QChar(u'a' + random.bounded(26));
        out << w;
    }
    return out.join(QLatin1Char(' '));
}

// The text in lines of `width` characters.
QString linesOf(const QString& text, int width) {
    QStringList out;
    // Cuts at every `width` characters with no regard to words: a text of 401 characters at width
    // 200 gives lines of 200, 200 and 1.
    for (qsizetype i = 0; i < text.size(); i += width) out << text.mid(i, width);
    return out.join(QLatin1Char('\n'));
}

}  // namespace

// Each private slot is one Qt Test function; a slot ending in _data supplies the rows that the
// slot of the same name without that suffix runs once each.
class TestReportPaint : public QObject {
    Q_OBJECT
private slots:
    // A text longer than its box prints is laid out cut to what the box
    // prints: the page is drawn as the whole text draws it, on the screen
    // and on a printer, and the store holds it whole.
    void textsAreLaidOutAsTheirBoxesPrintThem_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("cut");
        // One random text shared by four rows, so those rows differ only in the box's shape and
        // wrapping.
        const QString observation = words(11'000, 1);  // some 70,000 characters
        QTest::newRow("an observation of 70,000 characters")
            << QRectF(40, 490, 661, 170) << observation << true << true;
        QTest::newRow("the same on one line")
            << QRectF(40, 20, 400, 18) << observation << false << true;
        // Hard line breaks every 200 characters with wrapping off, so every line overflows the
        // 300-unit width on its own.
        QTest::newRow("lines of their own, each too long")
            << QRectF(40, 20, 300, 200) << linesOf(observation, 200) << false << true;
        // A run of 3,000 m letters has no break point, so wrapping cannot make the first word fit
        // the box's width.
        QTest::newRow("a word wider than the box")
            << QRectF(40, 20, 300, 200) << QString(3'000, u'm') + " " + observation << true << true;
        // Lines that end at the box's bottom, at the size a text is cut at.
        Font smallest = Font::pt(10);
        // One line's height at kMinTextSize on the reference device at ReportUnits::kPerInch, the
        // size a cut text is drawn at; ten such lines plus 2 units put the last whole line right
        // at the box's bottom, where an off-by-one in the cut would show.
        smallest.size = kMinTextSize;
        const double line =
            QFontMetricsF(deviceFont(smallest, int(ReportUnits::kPerInch)), referenceDevice())
                .height();
        QTest::newRow("lines that end at the bottom")
            << QRectF(40, 20, 300, 10 * line + 2) << observation << true << true;
        // 300 words in a box the size of the page are expected to fit, so the stored text must
        // stay whole.
        QTest::newRow("a long text the box holds")
            << QRectF(0, 0, 790, 1100) << words(300, 2) << true << false;
    }
    // Lays out one page holding the box and a following text, then checks that the stored page
    // keeps both items, cuts the first text only where the row expects it and within
    // PageLimits::kTextChars, and paints like a page holding the full text.
    void textsAreLaidOutAsTheirBoxesPrintThem() {
        QFETCH(QRectF, rect);
        QFETCH(QString, text);
        QFETCH(bool, wrap);
        QFETCH(bool, cut);
        PageDesign d;
        d.margins = {};
        // layout calls this band builder while it runs, so capturing the test's locals by
        // reference is enough.
        d.reportTitle = [&](Band& b) {
            TextBox& t = b.text(rect, text, Font::pt(10));
            t.wordWrap = wrap;
            t.frame = Frame::all();
            // A second item after the long box: it must remain items[1], unchanged, so cutting the
            // first text cannot drop or reorder what follows.
            b.text({0, rect.bottom() + 10, 300, 20}, "Después del texto");
        };
        const Document doc = layout({d});
        QCOMPARE(doc.pages.size(), size_t(1));
        const Page stored = doc.page(0);
        QCOMPARE(stored.items.size(), size_t(2));
        QCOMPARE(std::get<TextBox>(stored.items[1]).text, "Después del texto");
        const QString kept = std::get<TextBox>(stored.items[0]).text;
        // The stored text is shorter exactly when the row expects a cut; an uncut text must keep
        // every character.
        QCOMPARE(kept.size() < text.size(), cut);
        QVERIFY(kept.size() <= qsizetype(PageLimits::kTextChars));
        // The stored page with its text put back whole: any removed character that would have
        // shown on paper changes the pixels.
        Page whole = stored;
        std::get<TextBox>(whole.items[0]).text = text;
        // Checked at a screen and a printer resolution, since glyph widths and line breaks differ
        // between them and the cut must hold at both.
        for (double dpi : {96.0, 300.0})
            QVERIFY2(renderPage(stored, dpi) == renderPage(whole, dpi),
                     qPrintable(QStringLiteral("at %1 dpi, %2 of %3 characters kept")
                                    .arg(dpi)
                                    .arg(kept.size())
                                    .arg(text.size())));
    }

    void pdfKeepsAccentedTextAndOrientation() {
        // The test needs pdftotext to read the exported PDF back; the macro is given the check and
        // the message for when it fails.
        TOLVANER_PEER_NEEDED(!QStandardPaths::findExecutable("pdftotext").isEmpty(),
                             "pdftotext (poppler-utils) is not installed");
        PageDesign portrait;
        portrait.reportTitle = [](Band& b) {
            b.text({0, 0, 700, 30}, "RESULTADOS  DE  LA  EVALUACIÓN", Font::px(16, true),
                   Qt::AlignHCenter | Qt::AlignVCenter)
                .frame = Frame::all();
            b.text({0, 40, 700, 30}, "Nivel alcanzado por la alumna: Número, año, señal",
                   Font::pt(10).setItalic());
        };
        PageDesign landscape;
        landscape.orientation = QPageLayout::Landscape;
        landscape.reportTitle = [](Band& b) {
            b.text({0, 0, 1000, 30}, "ACTA DE LA EVALUACIÓN FINAL INDIVIDUALIZADA",
                   Font::px(15, true), Qt::AlignHCenter);
        };
        QTemporaryDir dir;
        const QString pdf = dir.filePath("informe.pdf");
        // Both designs go into one document, so a single PDF holds a portrait page followed by a
        // landscape page.
        exportPdf(layout({portrait, landscape}, "Informe"), pdf);
        if (qEnvironmentVariableIsSet("TOLVANER_KEEP_PDF"))  // to look at it by hand
            QFile::copy(pdf, qEnvironmentVariable("TOLVANER_KEEP_PDF"));

        // Reading the text back shows that the accented letters are stored as text, not only drawn
        // as shapes.
        const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
        QVERIFY2(text.contains("EVALUACIÓN"), qPrintable(text));
        QVERIFY(text.contains("Número, año, señal"));
        QVERIFY(text.contains("ACTA DE LA EVALUACIÓN FINAL INDIVIDUALIZADA"));

        // pdfinfo reports each page's size in points; when its output is empty the size checks are
        // left out.
        const QString info = runTool("pdfinfo", {"-f", "1", "-l", "2", pdf});
        if (!info.isEmpty()) {
            // A4 is about 595 by 842 points; the pattern allows 841 or 842 and any decimals, and
            // the swapped width and height on page 2 show that it lies landscape.
            QVERIFY2(info.contains(QRegularExpression("Page +1 size: +595(\\.\\d+)? x 84[12]")),
                     qPrintable(info));
            QVERIFY2(info.contains(QRegularExpression("Page +2 size: +84[12](\\.\\d+)? x 595")),
                     qPrintable(info));
        }
    }

    void pdfToAnUnwritablePathIsAnError() {
        Document doc;
        doc.pages.append(Page());
        // A folder that does not exist cannot take the file, and exportPdf reports this by
        // throwing Error.
        QVERIFY_THROWS_EXCEPTION(Error, exportPdf(doc, "/nonexistent-folder/x/informe.pdf"));
    }

    void pictureFromImageBytes_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << QByteArray("PNG");
        QTest::newRow("bmp") << QByteArray("BMP");
        QTest::newRow("jpeg") << QByteArray("JPG");
    }
    void pictureFromImageBytes() {
        QFETCH(QByteArray, format);
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        Picture pic;
        pic.rect = QRectF(100, 100, 170, 76);
        pic.data = imageBytes(red, format.constData());
        QVERIFY(!pic.image().isNull());
        // The 40 x 20 image is twice as wide as it is high; in a 170 x 76 box the height limits
        // it, so it spans x 100 to 252 and y 100 to 176. JPEG colours are not exact, hence the
        // thresholds instead of equality.
        const QImage img = renderPage(pageWith(pic));
        // Stretched into the box keeping its proportions: 152 x 76, top left.
        QVERIFY(QColor(img.pixel(110, 110)).red() > 240);
        QVERIFY(QColor(img.pixel(110, 110)).green() < 30);
        QVERIFY(QColor(img.pixel(245, 170)).green() < 30);
        // x 262 lies past the picture's right edge at 252 but still inside the box, so the room
        // the proportions leave stays white.
        QCOMPARE(img.pixel(262, 110), qRgb(255, 255, 255));  // beyond 152 wide
        QCOMPARE(img.pixel(110, 180), qRgb(255, 255, 255));
    }

    void notAnImageDrawsNothing() {
        Picture pic;
        pic.rect = QRectF(10, 10, 50, 50);
        pic.data = "not an image";
        const QImage img = renderPage(pageWith(pic));
        // Bytes that decode to no image leave no dark pixel in the area; the second value -1 is
        // inkSpan's empty result.
        QCOMPARE(inkSpan(img, QRect(0, 0, 100, 100)).second, -1);
    }

    void pixelFontsScaleWithTheDevice() {
        const Page page = pageWith(textBox({50, 50, 400, 40}, "Competencia matemática",
                                           Font::px(13, true), Qt::AlignLeft | Qt::AlignTop));
        // The same page at twice the resolution: a pixel-sized font must double its drawn width
        // with the device.
        const QImage at96 = renderPage(page, 96);
        const QImage at192 = renderPage(page, 192);
        const auto a = inkSpan(at96, QRect(40, 40, 420, 60));
        const auto b = inkSpan(at192, QRect(80, 80, 840, 120));
        // Ratio of ink widths; 1.9 to 2.1 allows for hinting and rounding at the two sizes. The
        // second area is the first one doubled, to match the doubled device.
        const double ratio = double(b.second - b.first) / (a.second - a.first);
        QVERIFY2(ratio > 1.9 && ratio < 2.1, qPrintable(QString::number(ratio)));
        // 13 pixels: a bold text of 22 letters spans well over 100 units.
        QVERIFY(a.second - a.first > 120 && a.second - a.first < 220);
        // Points: 12 pt is 16 pixels.
        QCOMPARE(Font::pt(12).size, 16.0);
    }

    void centringKeepsTrailingBlanks() {
        const QRectF box(0, 0, 300, 30);
        const Font f = Font::px(13);
        // Centring a text with trailing spaces must move its letters left by half the width of the
        // blanks, so the blanks are measured, not stripped.
        const QImage plain = renderPage(pageWith(textBox(box, "Curso", f, Qt::AlignCenter)));
        const QImage blanks =
            renderPage(pageWith(textBox(box, "Curso          ", f, Qt::AlignCenter)));
        // Left edges of the ink compared: a positive shift means the padded text starts further
        // left.
        const int shift = inkSpan(plain, QRect(0, 0, 300, 30)).first -
                          inkSpan(blanks, QRect(0, 0, 300, 30)).first;
        QVERIFY2(shift > 10, qPrintable(QString::number(shift)));
    }

    // A text that does not fit its box is drawn smaller until it does, down
    // to 6 points; only then is it cut at the box, from its start.
    void textFitsItsBox_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("px");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("align");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("drawn");  // "as designed", "smaller", "at the floor"
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        const int centre = Qt::AlignCenter;
        // The longest name a list prints: three parts of 30 characters.
        const QString longest = QStringLiteral("ÁLVAREZ DE TOLEDO Y PÉÑGJÚÍQY, ") +
                                QStringLiteral("MÚÑIZ DE LA PEÑA Y GÓMEZ-JÁURE, ") +
                                QStringLiteral("MARÍA DE LOS ÁNGELES JOSEFINAÑ");
        QTest::newRow("short name") << QRectF(0, 0, 300, 18) << "Ruiz Gil, Ana" << 12.0 << false
                                    << left << false << "as designed";
        QTest::newRow("name of 50 capitals in the record's cell")
            << QRectF(0, 0, 300, 18) << "FERNÁNDEZ-VILLAVERDE SANTISTEBAN, MARÍA DE LA PEÑA" << 12.0
            << false << left << false << "smaller";
        QTest::newRow("name of 50 capitals in the individual report's cell")
            << QRectF(0, 0, 360, 24) << "MARÍA ÁNGELES FERNÁNDEZ-VILLAVERDE GÓMEZ-JÁUREGUI" << 13.0
            << true << left << false << "smaller";
        // Even at the smallest size this name is wider than the 300-unit cell, so the fitter must
        // stop at kMinTextSize and cut.
        QTest::newRow("longest name the fields allow")
            << QRectF(0, 0, 300, 18) << longest << 12.0 << false << left << false << "at the floor";
        // Centring would spread the overflow over both sides; the cut text must begin at the box's
        // left edge instead.
        QTest::newRow("centred and too long even at the floor: from its start")
            << QRectF(0, 0, 200, 18) << longest << 13.0 << true << centre << false
            << "at the floor";
        QTest::newRow("lines by design, each fits")
            << QRectF(0, 0, 80, 42) << "Sello\ndel\ncentro" << 11.0 << false << centre << false
            << "as designed";
        // A 400-character memo built by repeating one sentence: wrapping fits it to the width, and
        // the font must shrink until its lines fit the 60-unit height.
        QTest::newRow("wrapping memo, smaller to its height")
            << QRectF(0, 0, 400, 60)
            << QStringLiteral("Buena evolución en ÁÉÍÓÚ y Ñ; trabaja con agrado y pregunta. ")
                   .repeated(7)
                   .left(400)
            << 13.0 << false << int(Qt::AlignLeft | Qt::AlignTop) << true << "smaller";
        // A single word cannot wrap, so it must shrink until it fits the 60-unit width.
        QTest::newRow("a word wider than its wrapping box")
            << QRectF(0, 0, 60, 40) << "Villaverdeño" << 13.0 << false << left << true << "smaller";
    }
    void textFitsItsBox() {
        QFETCH(QRectF, rect);
        QFETCH(QString, text);
        QFETCH(double, px);
        QFETCH(bool, bold);
        QFETCH(int, align);
        QFETCH(bool, wrap);
        QFETCH(QString, drawn);
        // Moved 40 units in from the page's corner, so the frame and any ink spilling past the
        // box's top or left still land on the page.
        TextBox t =
            textBox(rect.translated(40, 40), text, Font::px(px, bold), Qt::Alignment(align));
        t.wordWrap = wrap;
        t.frame = Frame::all();

        const FittedText fit = fitText(t);
        // No ink may fall outside the box in any row, whether cut or not.
        QVERIFY2(TextInk::overflow(t).isEmpty(), qPrintable(TextInk::overflow(t)));
        if (drawn == u"as designed") {
            QCOMPARE(fit.font.size, px);
            QVERIFY(!fit.clipped);
        } else if (drawn == u"smaller") {
            QVERIFY2(fit.font.size < px && fit.font.size >= kMinTextSize,
                     qPrintable(QString::number(fit.font.size)));
            QVERIFY(!fit.clipped);
        } else {
            QCOMPARE(fit.font.size, kMinTextSize);
            QVERIFY(fit.clipped);
            QVERIFY(TextInk::startsAtLeft(t));
        }
        // Drawn whole, accents and descenders included, unless cut at the floor.
        if (!fit.clipped) QVERIFY2(TextInk::whole(t).isEmpty(), qPrintable(TextInk::whole(t)));
    }

    void frameSidesAndFill() {
        // An empty text, so only the frame and the fill draw; the box spans x 20 to 119 and y 20
        // to 69.
        TextBox t = textBox({20, 20, 100, 50}, "", Font::px(12), Qt::AlignLeft);
        t.frame = {Left | Top, LineStyle::Solid, 2, Qt::black};
        t.fill = QColor(255, 255, 204);
        const QImage img = renderPage(pageWith(t));
        // Each probe sits on one edge: x 20 on the left side and y 20 on the top one; the right
        // edge at x 119 and the bottom at y 69 must show fill, not line.
        QVERIFY(qGray(img.pixel(20, 45)) < 100);            // left side
        QVERIFY(qGray(img.pixel(70, 20)) < 100);            // top side
        QCOMPARE(img.pixel(70, 45), qRgb(255, 255, 204));   // fill inside
        QCOMPARE(img.pixel(119, 45), qRgb(255, 255, 204));  // no right side
        QCOMPARE(img.pixel(70, 69), qRgb(255, 255, 204));   // no bottom side
    }

    // Printed to a PDF file, which makes no copies itself: the range and the
    // copies are the program's.
    void printingKeepsToTheChosenPages_data() {
        QTest::addColumn<int>("from");  // 0: every page
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QString>("pages");
        QTest::newRow("pages 2 to 3") << 2 << 3 << 1 << true << "2 3";
        // Collated copies repeat the whole run; uncollated ones repeat each page before going on
        // to the next.
        QTest::newRow("two collated copies") << 0 << 0 << 2 << true << "1 2 3 1 2 3";
        QTest::newRow("pages 2 to 3, two uncollated") << 2 << 3 << 2 << false << "2 2 3 3";
    }
    void printingKeepsToTheChosenPages() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QString, pages);
        TOLVANER_PEER_NEEDED(!QStandardPaths::findExecutable("pdftotext").isEmpty(),
                             "pdftotext (poppler-utils) is not installed");
        PageDesign d;
        // Bands 900 units high leave no room for a second band on a page, so row n prints on page
        // n.
        ListRows rows({{{"n", "1"}}, {{"n", "2"}}, {{"n", "3"}}});
        d.rows = &rows;
        d.masterData = [&](Band& b) {
            b.height = 900;
            b.text({0, 0, 300, 20}, "Página del alumno " + rows.text("n"));
        };
        const Document doc = layout({d}, "Informe");
        QTemporaryDir dir;
        // A QPrinter set to PDF output receives the range, copies and collation that a print
        // dialog would set.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("range.pdf"));
        if (from) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        printer.setCopyCount(copies);
        printer.setCollateCopies(collate);
        printDocument(doc, printer);
        const QString text = runTool("pdftotext", {dir.filePath("range.pdf"), "-"});
        QStringList printed;
        // Each page prints "alumno N", so the captured digits list the pages in the order they
        // were printed.
        for (const auto& m : QRegularExpression("alumno (\\d)").globalMatch(text))
            printed << m.captured(1);
        QCOMPARE(printed.join(' '), pages);
    }

    void previewOpensAtFullSizeAndNavigates() {
        PageDesign d;
        ListRows rows({{{"n", "1"}}, {{"n", "2"}}, {{"n", "3"}}});
        d.rows = &rows;
        d.masterData = [&](Band& b) {
            b.height = 900;
            b.text({0, 0, 300, 20}, "Página del alumno " + rows.text("n"));
        };
        PreviewWindow w(layout({d}, "Informe"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
        // The preview opens at actual size: a custom zoom with factor 1, not a fit to width.
        QCOMPARE(w.view()->zoomMode(), QPrintPreviewWidget::CustomZoom);
        QCOMPARE(w.view()->zoomFactor(), 1.0);
        QCOMPARE(w.findChild<QAction*>("actPrintDialog")->iconText(), "Imprimir...");
        QCOMPARE(w.pageCount(), 3);
        QCOMPARE(w.view()->pageCount(), 3);
        // currentPage counts from 1: Next from the first page gives 2, and Last gives 3.
        w.findChild<QAction*>("actNext")->trigger();
        QCOMPARE(w.currentPage(), 2);
        w.findChild<QAction*>("actLast")->trigger();
        QCOMPARE(w.currentPage(), 3);
        QVERIFY(w.findChild<QLabel*>("pageLabel")->text().contains("3 de 3"));
        w.findChild<QAction*>("actZoomIn")->trigger();
        QVERIFY(w.view()->zoomFactor() > 1.0);
        w.findChild<QAction*>("actZoom100")->trigger();
        QCOMPARE(w.view()->zoomFactor(), 1.0);

        // Export from the preview writes the same document; its text is read back only when
        // pdftotext is found.
        QTemporaryDir dir;
        w.exportTo(dir.filePath("x.pdf"));
        if (!QStandardPaths::findExecutable("pdftotext").isEmpty())
            QVERIFY(
                runTool("pdftotext", {dir.filePath("x.pdf"), "-"}).contains("Página del alumno 3"));
        w.findChild<QAction*>("actClose")->trigger();
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestReportPaint)
#include "test_report_paint.moc"
