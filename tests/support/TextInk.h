#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTest>

#include "report/PageModel.h"
#include "report/PagePainter.h"
#include "report/TextFit.h"

// Where a text box's text lands on paper, read from the pixels of the box
// painted alone (no frame, no fill) with some paper around it: for tests
// that a text stays inside its box and is drawn whole.
namespace TextInk {

inline constexpr double kDpi = 192;
inline constexpr double kAround = 60;  // report units of paper around the box

// The box's rectangle inside its text gaps.
inline QRectF innerOf(const Report::TextBox& t) {
    return t.rect.adjusted(t.gapX, t.gapY, -t.gapX, -t.gapY);
}

// The rectangle of the dark pixels of the box's text, in report units on
// the page; empty when nothing is drawn.
inline QRectF inkOf(const Report::TextBox& box) {
    Report::TextBox t = box;
    t.frame = {};
    t.fill = {};
    Report::Page page;
    page.items.push_back(t);
    const double scale = kDpi / ReportUnits::kPerInch;
    const QRectF area = t.rect.adjusted(-kAround, -kAround, kAround, kAround);
    QImage img((area.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    const int dpm = qRound(kDpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.translate(-area.topLeft() * scale);
        Report::paintPage(p, page);
    }
    int left = img.width(), top = img.height(), right = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qGray(line[x]) < 160) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0) return {};
    return QRectF(left / scale, top / scale, (right + 1 - left) / scale, (bottom + 1 - top) / scale)
        .translated(area.topLeft());
}

// Empty when the box's text is drawn inside the box's gaps (antialiased
// edges aside); otherwise where it runs over.
inline QString overflow(const Report::TextBox& t) {
    const QRectF ink = inkOf(t);
    if (ink.isEmpty()) return QStringLiteral("%1: nothing drawn").arg(t.name);
    const QRectF inner = innerOf(t);
    if (inner.adjusted(-0.75, -0.75, 0.75, 0.75).contains(ink)) return {};
    return QStringLiteral("%1: text at (%2, %3)-(%4, %5), box (%6, %7)-(%8, %9)")
        .arg(t.name)
        .arg(ink.left(), 0, 'f', 1)
        .arg(ink.top(), 0, 'f', 1)
        .arg(ink.right(), 0, 'f', 1)
        .arg(ink.bottom(), 0, 'f', 1)
        .arg(inner.left(), 0, 'f', 1)
        .arg(inner.top(), 0, 'f', 1)
        .arg(inner.right(), 0, 'f', 1)
        .arg(inner.bottom(), 0, 'f', 1);
}

// Empty when the box's text is drawn whole: its ink is as large as that of
// the same text at the same size in a box with room to spare (nothing cut,
// neither at the sides nor accents and descenders); otherwise the two.
inline QString whole(const Report::TextBox& t) {
    Report::TextBox roomy = t;
    roomy.font.size = Report::fitText(t).font.size;
    roomy.rect.setSize(
        {t.wordWrap ? t.rect.width() : t.rect.width() * 2 + 100, t.rect.height() * 3 + 40});
    const QRectF want = inkOf(roomy);
    const QRectF got = inkOf(t);
    if (std::abs(got.width() - want.width()) < 0.75 &&
        std::abs(got.height() - want.height()) < 0.75)
        return {};
    return QStringLiteral("%1: drawn %2 x %3 of %4 x %5")
        .arg(t.name)
        .arg(got.width(), 0, 'f', 1)
        .arg(got.height(), 0, 'f', 1)
        .arg(want.width(), 0, 'f', 1)
        .arg(want.height(), 0, 'f', 1);
}

// Whether the text's start is drawn: its ink begins at the box's left
// inner edge (the glyph's own side bearing aside).
inline bool startsAtLeft(const Report::TextBox& t) {
    const QRectF ink = inkOf(t);
    return !ink.isEmpty() && ink.left() - innerOf(t).left() < 2;
}

// Empty when the box's text is drawn as a report draws a data text: inside
// its box and whole, smaller when need be; or, when it does not fit even at
// the smallest size, at that size from its start. `mustBeWhole`: it must fit.
inline QString byTheRule(const Report::TextBox& t, bool mustBeWhole) {
    if (const QString out = overflow(t); !out.isEmpty()) return out;
    const Report::FittedText fit = Report::fitText(t);
    if (!fit.clipped) return whole(t);
    if (mustBeWhole) return QStringLiteral("%1: cut even at the smallest size").arg(t.name);
    if (fit.font.size != Report::kMinTextSize)
        return QStringLiteral("%1: cut at %2").arg(t.name).arg(fit.font.size);
    return startsAtLeft(t) ? QString() : QStringLiteral("%1: its start is not drawn").arg(t.name);
}

// The columns of a table of long values: the field that gets the value, the
// value, the box that prints it, and whether it must be printed whole.
inline void addColumns() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("mustBeWhole");
}

// Empty when every page that has a box of that name prints the value in it
// by the rule (and one does); otherwise what is wrong.
inline QString printedByTheRule(const Report::Document& doc, const QString& box,
                                const QString& value, bool mustBeWhole) {
    bool printed = false;
    for (const Report::Page& p : doc.pages) {
        const auto* t = p.find<Report::TextBox>(box);
        if (!t) continue;
        printed = true;
        if (!t->text.contains(value)) return QStringLiteral("%1 prints \"%2\"").arg(box, t->text);
        if (const QString wrong = byTheRule(*t, mustBeWhole); !wrong.isEmpty()) return wrong;
    }
    return printed ? QString() : QStringLiteral("no box %1").arg(box);
}

// The longest values the fields allow, in capitals with accents, Ñ, wide
// letters and descenders, and a few values as long as they often are.
namespace Long {
inline const QString kApe1 = QStringLiteral("ÁLVAREZ DE TOLEDO Y PÉÑGJÚÍQYW");  // 30
inline const QString kApe2 = QStringLiteral("MÚÑIZ DE LA PEÑA Y GÓMEZ-JÁURE");  // 30
inline const QString kNomb = QStringLiteral("MARÍA DE LOS ÁNGELES JOSEFINAÑ");  // 30
// As the lists and the record join a name, and as the individual report.
inline const QString kListName = kApe1 + u' ' + kApe2 + QStringLiteral(", ") + kNomb;
inline const QString kDisplayName = kNomb + u' ' + kApe1 + u' ' + kApe2;
// A name of 50 characters: it must be printed whole.
inline const QString kName50 = QStringLiteral("FERNÁNDEZ-VILLAVERDE SANTISTEBAN, MARÍA DE LA PEÑA");
// The school: the name as long as the school form takes it (50) and as long
// as an import brings it (100), the locality (60) and province (40).
inline const QString kDeno50 = QStringLiteral("COLEGIO PÚBLICO NUESTRA SEÑORA DE LOS ÁNGELES JÚÑQ");
inline const QString kDeno = QStringLiteral(
    "COLEGIO DE EDUCACIÓN INFANTIL Y PRIMARIA NUESTRA SEÑORA DE LOS ÁNGELES Y SANTIAGO "
    "APÓSTOL DE PEÑAGJQ");
inline const QString kLoca =
    QStringLiteral("SAN JUAN DE LA PEÑA Y SANTA MARÍA DE LOS ÁNGELES DEL MONTEGQ");
inline const QString kProvi = QStringLiteral("SANTA MARÍA DE LA PEÑA Y SAN JUAN GÓMEZQ");
inline const QString kCie = QStringLiteral("WWWWWWWWWWWWWWWW");  // 16
inline const QString kNumero = QStringLiteral("999999");
inline const QString kGrupo = QStringLiteral("ÑGJ");
}  // namespace Long

}  // namespace TextInk
