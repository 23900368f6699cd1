#include "report/PageModel.h"

#include <QStringList>

namespace Report {

QImage Picture::image() const { return QImage::fromData(data); }

void translate(Item& item, double dx, double dy) {
    std::visit(
        [&](auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, Line>) {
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
    QSizeF units(ReportUnits::mm(mm.width()), ReportUnits::mm(mm.height()));
    return orientation == QPageLayout::Landscape ? units.transposed() : units;
}

QPageLayout Page::layout() const {
    return QPageLayout(paper, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QStringList Page::texts() const {
    QStringList out;
    for (const TextBox* t : all<TextBox>()) out << t->text;
    return out;
}

}  // namespace Report
