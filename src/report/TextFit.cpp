#include "report/TextFit.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintDevice>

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
    constexpr double kSlack = 0.01;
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

}  // namespace Report
