/*
 * Implements the page model's helpers: moving an item, reading its name, decoding a picture's
 * image, the paper's size in report units and its print layout, and searching the texts of a
 * document's pages. Each helper goes over the item variant with std::visit or get_if, so only
 * TextBox items are searched.
 */
#include "report/PageModel.h"

#include <QStringList>

namespace Report {

QImage Picture::image() const { return QImage::fromData(data); }

void translate(Item& item, double dx, double dy) {
    std::visit(
        [&](auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, Line>) {
                // A line has no rectangle, so both its ends move and its length and direction
                // stay.
                it.from += QPointF(dx, dy);
                it.to += QPointF(dx, dy);
            } else {
                it.rect.translate(dx, dy);
            }
        },
        item);
}

const QString& nameOf(const Item& item) {
    return std::visit([](const auto& it) -> const QString& { return it.name; }, item);
}

QSizeF Page::size() const {
    const QSizeF mm = paper.size(QPageSize::Millimeter);
    // Millimetres become report units: A4 portrait, 210 × 297 mm, gives about 793.7 × 1122.5 units
    // at 96 per inch.
    QSizeF units(ReportUnits::mm(mm.width()), ReportUnits::mm(mm.height()));
    return orientation == QPageLayout::Landscape ? units.transposed() : units;
}

QPageLayout Page::layout() const {
    // Zero margins, because positions count from the paper's top-left corner and not from a
    // printable area.
    return QPageLayout(paper, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

std::vector<TextHit> findText(const Document& doc, const QString& needle, Qt::CaseSensitivity cs) {
    std::vector<TextHit> hits;
    // An empty needle gives no hits; with it the search step below, needle.size(), would be zero.
    if (needle.isEmpty()) return hits;
    for (size_t p = 0; p < doc.pages.size(); ++p) {
        const std::vector<Item> items = doc.page(p).items;
        for (size_t i = 0; i < items.size(); ++i) {
            const auto* t = std::get_if<TextBox>(&items[i]);
            if (!t) continue;
            // Each search resumes after the previous hit, so hits never overlap: "aa" in "aaa" is
            // found once, at 0.
            for (qsizetype at = t->text.indexOf(needle, 0, cs); at >= 0;
                 at = t->text.indexOf(needle, at + needle.size(), cs))
                hits.push_back({int(p), int(i), int(at), int(needle.size())});
        }
    }
    return hits;
}

QStringList Page::texts() const {
    QStringList out;
    for (const TextBox* t : all<TextBox>()) out << t->text;
    return out;
}

}  // namespace Report
