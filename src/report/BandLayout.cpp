#include "report/BandLayout.h"

#include <algorithm>

#include "data/Dataset.h"

namespace Report {

void DatasetRows::first() { ds_.first(); }
void DatasetRows::next() { ds_.next(); }
bool DatasetRows::eof() const { return ds_.eof(); }
QString DatasetRows::text(const QString& field) const { return ds_.text(field); }

ListRows::ListRows(QList<QHash<QString, QString>> rows) {
    for (const auto& r : rows) append(r);
}

void ListRows::append(const QHash<QString, QString>& row) {
    QHash<QString, QString> lower;
    for (auto it = row.begin(); it != row.end(); ++it) lower.insert(it.key().toLower(), it.value());
    rows_.append(lower);
}

QString ListRows::text(const QString& field) const {
    if (eof()) return {};
    return rows_[pos_].value(field.toLower());
}

TextBox& Band::text(const QRectF& rect, const QString& text, const Font& font,
                    Qt::Alignment align) {
    TextBox t;
    t.rect = rect;
    t.text = text;
    t.font = font;
    t.align = align;
    items.emplace_back(std::move(t));
    return std::get<TextBox>(items.back());
}

Picture& Band::picture(const QRectF& rect, const QByteArray& data) {
    Picture p;
    p.rect = rect;
    p.data = data;
    items.emplace_back(std::move(p));
    return std::get<Picture>(items.back());
}

Line& Band::line(QPointF from, QPointF to, QColor color, double width, LineStyle style) {
    items.emplace_back(Line{{}, from, to, color, width, style});
    return std::get<Line>(items.back());
}

Rect& Band::rect(const QRectF& rect, QColor fill, const Frame& frame) {
    items.emplace_back(Rect{{}, rect, fill, frame});
    return std::get<Rect>(items.back());
}

double Band::extent() const {
    if (height > 0) return height;
    double bottom = 0;
    for (const Item& i : items)
        std::visit(
            [&](const auto& it) {
                using T = std::decay_t<decltype(it)>;
                if constexpr (std::is_same_v<T, Line>)
                    bottom = std::max({bottom, it.from.y(), it.to.y()});
                else
                    bottom = std::max(bottom, it.rect.bottom());
            },
            i);
    return bottom;
}

namespace {

QSizeF paperSize(const PageDesign& d) {
    Page p;
    p.paper = d.paper;
    p.orientation = d.orientation;
    return p.size();
}

class Engine {
public:
    explicit Engine(Document& doc) : doc_(doc) {}

    void run(const PageDesign& d) {
        d_ = &d;
        if (d.rows) d.rows->first();
        newPage(true);
        if (d.rows && d.masterData) {
            const int columns = std::max(1, d.columns);
            const double printable = paperSize(d).width() - d.margins.left() - d.margins.right();
            const double colWidth = d.columnWidth > 0 ? d.columnWidth : printable / columns;
            for (; !d.rows->eof(); d.rows->next()) {
                Band b = fill(d.masterData);
                if (columns > 1)
                    placeInColumn(b, columns, colWidth);
                else
                    place(b);
                if (d.child) {
                    endColumnRow();
                    Band c = fill(d.child);
                    place(c);
                }
            }
        }
        endColumnRow();
        if (d.summary) {
            Band s = fill(d.summary);
            place(s);
        }
        finishPage();
    }

private:
    Band fill(const BandFiller& filler) {
        Band b;
        b.pageNumber = int(doc_.pages.size());
        filler(b);
        return b;
    }

    Page& page() { return doc_.pages.back(); }

    void newPage(bool first = false) {
        if (!first) finishPage();
        Page p;
        p.paper = d_->paper;
        p.orientation = d_->orientation;
        doc_.pages.push_back(p);
        const QSizeF size = page().size();
        y_ = d_->margins.top();
        bottom_ = size.height() - d_->margins.bottom();
        bodyPlaced_ = false;
        footer_ = Band();
        if (d_->pageFooter) {
            footer_ = fill(d_->pageFooter);
            if (footer_.visible) bottom_ -= footer_.extent();
        }
        if (first && d_->reportTitle) {
            Band t = fill(d_->reportTitle);
            put(t, d_->margins.left());
        }
        if (d_->pageHeader) {
            Band h = fill(d_->pageHeader);
            put(h, d_->margins.left());
        }
    }

    void finishPage() {
        endColumnRow();
        if (footer_.visible && !footer_.items.empty()) {
            const double top = page().size().height() - d_->margins.bottom() - footer_.extent();
            for (Item i : footer_.items) {
                translate(i, d_->margins.left(), top);
                page().items.push_back(std::move(i));
            }
        }
        footer_ = Band();
    }

    // Adds the band's items at (x, y_) and moves y_ below it.
    void put(const Band& b, double x) {
        if (!b.visible) return;
        mark(b);
        for (Item i : b.items) {
            translate(i, x, y_);
            page().items.push_back(std::move(i));
        }
        y_ += b.extent();
    }

    void mark(const Band& b) {
        if (!b.outline.isEmpty())
            doc_.outline.push_back({b.outline, int(doc_.pages.size()) - 1, y_});
    }

    void breakIfNeeded(const Band& b) {
        if (!bodyPlaced_) return;
        if (b.startNewPage || y_ + b.extent() > bottom_ + 0.01) newPage();
    }

    void place(const Band& b) {
        if (!b.visible) return;
        breakIfNeeded(b);
        put(b, d_->margins.left());
        bodyPlaced_ = true;
    }

    void placeInColumn(const Band& b, int columns, double colWidth) {
        if (!b.visible) return;
        if (col_ == 0) breakIfNeeded(b);
        const double x = d_->margins.left() + col_ * colWidth;
        mark(b);
        for (Item i : b.items) {
            translate(i, x, y_);
            page().items.push_back(std::move(i));
        }
        rowHeight_ = std::max(rowHeight_, b.extent());
        bodyPlaced_ = true;
        if (++col_ == columns) endColumnRow();
    }

    void endColumnRow() {
        if (col_ == 0) return;
        y_ += rowHeight_;
        col_ = 0;
        rowHeight_ = 0;
    }

    Document& doc_;
    const PageDesign* d_ = nullptr;
    double y_ = 0, bottom_ = 0, rowHeight_ = 0;
    int col_ = 0;
    bool bodyPlaced_ = false;
    Band footer_;
};

}  // namespace

Document layout(const QList<PageDesign>& designs, const QString& title) {
    Document doc;
    doc.title = title;
    Engine engine(doc);
    for (const PageDesign& d : designs) engine.run(d);
    return doc;
}

}  // namespace Report
