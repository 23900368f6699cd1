#include "report/TextFit.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QTextLayout>

namespace Report {

int layoutFlags(const TextBox& box, Qt::Alignment align) {
    // Centred texts keep their trailing blanks, as they were designed.
    int flags = int(align) | Qt::TextIncludeTrailingSpaces;
    if (box.wordWrap) flags |= Qt::TextWordWrap;
    return flags;
}

QFont deviceFont(const Font& f, int deviceDpi) {
    QFont q(f.family);
    q.setPointSizeF(f.size * 72.0 / deviceDpi);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setHintingPreference(QFont::PreferNoHinting);  // the same line breaks on every device
    return q;
}

namespace {

// How far a text may run past its box and still fit, in report units.
constexpr double kSlack = 0.01;

// A fit depends on the text, the font, the room and the device only; a
// report repeats most of its texts page after page.
struct FitKey {
    QString text;
    QString family;
    double size, width, height;
    int flags, dpi, deviceType;
    bool bold, italic, underline;
    bool operator==(const FitKey&) const = default;
};

size_t qHash(const FitKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.text, k.family, k.size, k.width, k.height, k.flags, k.dpi,
                      k.deviceType, k.bold, k.italic, k.underline);
}

struct FitValue {
    double size;
    Qt::Alignment align;
    bool clipped;
};

FittedText measure(const TextBox& box, const QSizeF& inner, const QPaintDevice* dev);

}  // namespace

const QPaintDevice* referenceDevice() {
    static const QImage reference = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dpm = qRound(ReportUnits::kPerInch / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &reference;
}

FittedText fitText(const TextBox& box, const QPaintDevice* device) {
    FittedText fit{box.font, box.align, false};
    const QSizeF inner = box.rect.adjusted(box.gapX, box.gapY, -box.gapX, -box.gapY).size();
    if (box.text.isEmpty() || inner.width() <= 0 || inner.height() <= 0) return fit;

    const QPaintDevice* dev = device ? device : referenceDevice();
    const FitKey key{box.text,           box.font.family,   box.font.size,
                     inner.width(),      inner.height(),    layoutFlags(box, box.align),
                     dev->logicalDpiY(), dev->devType(),    box.font.bold,
                     box.font.italic,    box.font.underline};
    thread_local QHash<FitKey, FitValue> known;
    const auto it = known.constFind(key);
    if (it != known.cend()) {
        fit.font.size = it->size;
        fit.align = it->align;
        fit.clipped = it->clipped;
        return fit;
    }
    fit = measure(box, inner, dev);
    if (known.size() > 50000) known.clear();
    known.insert(key, {fit.font.size, fit.align, fit.clipped});
    return fit;
}

namespace {

FittedText measure(const TextBox& box, const QSizeF& inner, const QPaintDevice* dev) {
    FittedText fit{box.font, box.align, false};

    const int dpi = dev->logicalDpiY();
    const int flags = layoutFlags(box, box.align);
    // The extent of the laid-out text at a size, in report units.
    const auto extent = [&](double size) {
        Font f = box.font;
        f.size = size;
        const QFontMetricsF metrics(deviceFont(f, dpi), dev);
        return metrics.boundingRect(QRectF(QPointF(0, 0), inner), flags, box.text).size();
    };
    const auto fits = [&](const QSizeF& s) {
        return s.width() <= inner.width() + kSlack && s.height() <= inner.height() + kSlack;
    };

    if (fits(extent(box.font.size))) return fit;
    const double floor = std::min(kMinTextSize, box.font.size);
    const QSizeF atFloor = extent(floor);
    if (!fits(atFloor)) {
        fit.font.size = floor;
        fit.clipped = true;
        if (atFloor.width() > inner.width() + kSlack)
            fit.align = (fit.align & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
        if (atFloor.height() > inner.height() + kSlack)
            fit.align = (fit.align & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
        return fit;
    }
    // The largest size that fits, to a hundredth of a unit.
    double lo = floor, hi = box.font.size;
    while (hi - lo > 0.01) {
        const double mid = (lo + hi) / 2;
        (fits(extent(mid)) ? lo : hi) = mid;
    }
    fit.font.size = lo;
    return fit;
}

}  // namespace

QString printedText(const TextBox& box) {
    // Shorter texts are kept whole, without the cost of measuring them.
    constexpr qsizetype kMeasuredFrom = 1'000;
    if (box.text.size() < kMeasuredFrom) return box.text;
    const FittedText fit = fitText(box);
    if (!fit.clipped) return box.text;

    // Laid out as drawText lays it out at the size it is drawn at.
    const QSizeF inner = box.rect.adjusted(box.gapX, box.gapY, -box.gapX, -box.gapY).size();
    QString text = box.text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, deviceFont(fit.font, int(ReportUnits::kPerInch)), referenceDevice());
    QTextOption option(fit.align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(box.wordWrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    // The lines that stand in the box, whole or in part; on a line longer
    // than the box, the characters up to its edge. Devices measure a text a
    // little apart (a line's height rounded to the device's pixels): a few
    // lines and characters more are kept, for any device to find there what
    // it prints.
    constexpr int kSpareLines = 2, kSpareChars = 3;
    QString out;
    double height = 0;
    int spareLines = kSpareLines;
    layout.beginLayout();
    while (spareLines > 0) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(inner.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
        if (height > inner.height() + kSlack) --spareLines;
        const int start = line.textStart(), end = start + line.textLength();
        int keep = end;
        if (line.naturalTextWidth() > inner.width()) {
            keep = line.xToCursor(inner.width(), QTextLine::CursorOnCharacter);
            for (int i = 0; i < kSpareChars && keep < end; ++i)
                keep = layout.nextCursorPosition(keep);
        }
        out += QStringView(box.text).sliced(start, keep - start);
        // A line cut short still ends where it ended.
        if (keep < end && end < box.text.size()) out += QLatin1Char('\n');
    }
    layout.endLayout();
    return out;
}

void keepPrintedText(Page& page) {
    qsizetype room = PageLimits::kPageChars;
    for (Item& item : page.items) {
        auto* box = std::get_if<TextBox>(&item);
        if (!box) continue;
        box->text = printedText(*box);
        qsizetype most = std::min<qsizetype>(room, PageLimits::kTextChars);
        if (box->text.size() > most) {
            // Never half a character beyond 16 bits.
            if (most > 0 && box->text.at(most - 1).isHighSurrogate()) --most;
            box->text.truncate(most);
        }
        room -= box->text.size();
    }
}

}  // namespace Report
