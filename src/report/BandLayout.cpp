/*
 * Adapts three row sources to one interface: an open dataset, a statement stepped one row at a
 * time, and rows held in memory. It lets templates fill bands with items and lays those bands out
 * onto pages. layout runs one Engine over every design. Each run fills bands through their fillers
 * and places them downward from a running y, above a bottom limit that leaves room for the footer.
 * It breaks to a new page when a band would cross that limit and appends each finished page to the
 * document. Master bands in several columns share a row as tall as its tallest band.
 */
#include "report/BandLayout.h"

#include <algorithm>

#include "data/Database.h"
#include "data/Dataset.h"
#include "platform/Error.h"
#include "report/TextFit.h"

namespace Report {

void DatasetRows::first() { m_ds.first(); }
void DatasetRows::next() { m_ds.next(); }
bool DatasetRows::eof() const { return m_ds.eof(); }
QString DatasetRows::text(const QString& field) const { return m_ds.text(field); }

StatementRows::StatementRows(Database& db, const QString& sql) : m_db(db), m_sql(sql) {}

StatementRows::~StatementRows() = default;

void StatementRows::first() {
    // The previous statement is released before the new one is made, so two are never open at once
    // when first() reruns the query.
    m_statement.reset();
    m_statement = std::make_unique<Statement>(m_db, m_sql);
    m_columns.clear();
    // Columns are inserted from last to first, so when two share a case-folded name the lower
    // index overwrites the other and the first column wins.
    for (int i = m_statement->columnCount() - 1; i >= 0; --i)
        m_columns.insert(m_statement->columnName(i).toCaseFolded(), i);
    // Steps onto the first row; an empty result leaves eof true at once.
    next();
}

void StatementRows::next() {
    // A statement already released, as after the end, counts as the end too.
    m_eof = !m_statement || !m_statement->step();
    if (m_eof) {
        // The statement goes back to the database's own at the end.
        m_statement.reset();
        return;
    }
    // The row is kept in m_row, so text() still answers for the last row after the statement is
    // gone.
    m_row = m_statement->storedRow();
}

QString StatementRows::text(const QString& field) const {
    const int i = m_columns.value(field.toCaseFolded(), -1);
    // An unknown field throws rather than reading as empty, as ListRows does.
    if (i < 0) throw Error(QStringLiteral("Campo «%1» no encontrado").arg(field));
    // Text columns are decoded straight from their UTF-8 bytes; every other type goes through
    // Dataset's formatting, so values read as a dataset's would.
    if (m_row.type(i) == StoredRow::Text) {
        const QByteArrayView b = m_row.bytes(i);
        return QString::fromUtf8(b.data(), b.size());
    }
    return Dataset::valueText(m_row.value(i));
}

ListRows::ListRows(QList<QHash<QString, QString>> rows) {
    for (const auto& r : rows) append(r);
}

void ListRows::append(const QHash<QString, QString>& row) {
    QHash<QString, QString> lower;
    // Keys are lower-cased once here so that text() matches any case with one lookup; of two keys
    // differing only in case, just one survives.
    for (auto it = row.begin(); it != row.end(); ++it) lower.insert(it.key().toLower(), it.value());
    m_rows.append(lower);
}

QString ListRows::text(const QString& field) const {
    // Past the last row there is no row, so every field reads empty.
    if (eof()) return {};
    return m_rows[m_pos].value(field.toLower());
}

TextBox& Band::text(const QRectF& rect, const QString& text, const Font& font,
                    Qt::Alignment align) {
    TextBox t;
    t.rect = rect;
    t.text = text;
    t.font = font;
    t.align = align;
    // items is a deque, so appending keeps earlier references valid and the reference returned
    // stays usable while more items are added.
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
    // An explicit height wins even when items reach lower: items down to 30 in a band of height 20
    // still give 20.
    if (height > 0) return height;
    double bottom = 0;
    // A line counts by the lower of its two ends, and every other item by its rect's bottom. Tops
    // are ignored, so items from 5 to 12 give 12.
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

// A throwaway Page computes the paper's size in the design's orientation.
QSizeF paperSize(const PageDesign& d) {
    Page p;
    p.paper = d.paper;
    p.orientation = d.orientation;
    return p.size();
}

class Engine {
public:
    explicit Engine(Document& doc) : m_doc(doc) {}

    void run(const PageDesign& d) {
        // Kept for the whole run, because newPage, fill and the placing steps all read the design
        // through it.
        m_design = &d;
        // Rows are rewound before the first page, so a page header filled in newPage sees the
        // first row.
        if (d.rows) d.rows->first();
        newPage(true);
        if (d.rows && d.masterData) {
            // Zero or negative column counts act as one.
            const int columns = std::max(1, d.columns);
            const double printable = paperSize(d).width() - d.margins.left() - d.margins.right();
            // With a printable width of 600 and 3 columns, each column is 200 wide unless
            // columnWidth is set.
            const double colWidth = d.columnWidth > 0 ? d.columnWidth : printable / columns;
            for (; !d.rows->eof(); d.rows->next()) {
                Band b = fill(d.masterData);
                if (columns > 1)
                    placeInColumn(b, columns, colWidth);
                else
                    place(b);
                if (d.child) {
                    // A child band starts below the current column row and then takes the full
                    // width.
                    endColumnRow();
                    Band c = fill(d.child);
                    place(c);
                }
            }
        }
        // Closes a partly filled column row so the summary goes below it.
        endColumnRow();
        if (d.summary) {
            Band s = fill(d.summary);
            place(s);
        }
        // The last page is finished here, because newPage finishes the previous page only when it
        // starts another.
        finishPage();
    }

private:
    Band fill(const BandFiller& filler) {
        Band b;
        // The document holds only finished pages, so their count plus one numbers the page being
        // laid out.
        b.pageNumber = pageIndex() + 1;  // from 1
        filler(b);
        return b;
    }

    // The page being laid out goes into the document once it is finished.
    Page& page() { return m_page; }
    int pageIndex() const { return int(m_doc.pages.size()); }

    void newPage(bool first = false) {
        if (!first) finishPage();
        m_page = Page();
        m_page.paper = m_design->paper;
        m_page.orientation = m_design->orientation;
        const QSizeF size = page().size();
        m_y = m_design->margins.top();
        // The footer is filled at the start of the page so that its height can be taken off the
        // bottom limit; it is placed only when the page finishes.
        m_bottom = size.height() - m_design->margins.bottom();
        m_bodyPlaced = false;
        m_footer = Band();
        if (m_design->pageFooter) {
            m_footer = fill(m_design->pageFooter);
            if (m_footer.visible) m_bottom -= m_footer.extent();
        }
        // Title and header are put directly rather than placed, so they never break the page and
        // leave m_bodyPlaced false.
        if (first && m_design->reportTitle) {
            Band t = fill(m_design->reportTitle);
            put(t, m_design->margins.left());
        }
        if (m_design->pageHeader) {
            Band h = fill(m_design->pageHeader);
            put(h, m_design->margins.left());
        }
    }

    void finishPage() {
        endColumnRow();
        if (m_footer.visible && !m_footer.items.empty()) {
            // The footer sits flush above the bottom margin, however much of the page the body
            // used.
            const double top =
                page().size().height() - m_design->margins.bottom() - m_footer.extent();
            for (Item& i : m_footer.items) {
                translate(i, m_design->margins.left(), top);
                page().items.push_back(std::move(i));
            }
        }
        m_footer = Band();
        keepPrintedText(m_page);
        // The finished page is appended to the document, and the next newPage resets m_page.
        m_doc.pages.append(m_page);
    }

    // Adds the band's items at (x, m_y) and moves m_y below it.
    void put(Band& b, double x) {
        if (!b.visible) return;
        // Measured before addItems empties the band, after which a band without a set height would
        // measure 0.
        const double extent = b.extent();
        addItems(b, x);
        m_y += extent;
    }

    // Moves the band's items to (x, m_y) on the page, and adds its outline
    // entry there; the band is left without them.
    void addItems(Band& b, double x) {
        if (!b.outline.isEmpty())
            m_doc.outline.push_back({b.outline.left(PageLimits::kNameChars), pageIndex(), m_y});
        for (Item& i : b.items) {
            translate(i, x, m_y);
            page().items.push_back(std::move(i));
        }
        // The items were moved out, so clearing them keeps the band from adding them twice.
        b.items.clear();
    }

    void breakIfNeeded(const Band& b) {
        // While no body band is on the page, a band stays there even if too tall or marked for a
        // new page; this keeps an oversized band from breaking pages without end.
        if (!m_bodyPlaced) return;
        // The 0.01 tolerance lets a band ending on the limit stay despite rounding.
        if (b.startNewPage || m_y + b.extent() > m_bottom + 0.01) newPage();
    }

    void place(Band& b) {
        if (!b.visible) return;
        breakIfNeeded(b);
        put(b, m_design->margins.left());
        m_bodyPlaced = true;
    }

    void placeInColumn(Band& b, int columns, double colWidth) {
        if (!b.visible) return;
        // Only the first band of a column row can break the page; the rest of the row joins it.
        if (m_col == 0) breakIfNeeded(b);
        // The row is as tall as its tallest band so far; m_y moves only when the row ends.
        m_rowHeight = std::max(m_rowHeight, b.extent());
        addItems(b, m_design->margins.left() + m_col * colWidth);
        m_bodyPlaced = true;
        // With 3 columns, the third band closes the row and the next band starts again at column
        // 0.
        if (++m_col == columns) endColumnRow();
    }

    void endColumnRow() {
        if (m_col == 0) return;
        m_y += m_rowHeight;
        m_col = 0;
        m_rowHeight = 0;
    }

    Document& m_doc;
    Page m_page;
    const PageDesign* m_design = nullptr;
    double m_y = 0, m_bottom = 0, m_rowHeight = 0;
    int m_col = 0;
    bool m_bodyPlaced = false;
    Band m_footer;
};

}  // namespace

Document layout(const QList<PageDesign>& designs, const QString& title) {
    Document doc;
    doc.title = title;
    Engine engine(doc);
    // One engine serves every design, and pageIndex counts the document's pages, so page numbers
    // keep counting across designs.
    for (const PageDesign& d : designs) engine.run(d);
    return doc;
}

}  // namespace Report
