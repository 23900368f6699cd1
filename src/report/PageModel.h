#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <iterator>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "report/Units.h"

// The page model: what a report template lays out and what the painter, the
// preview, the printer and the PDF export draw. Every position and size is in
// report units (pixels at 96 per inch) from the paper's top-left corner.
namespace Report {

enum Side : unsigned { NoSides = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, AllSides = 15 };

enum class LineStyle { Solid, Dash, Dot, DashDot, Double };

struct Frame {
    unsigned sides = NoSides;  // Side flags
    LineStyle style = LineStyle::Solid;
    double width = 1;  // report units; below 1 draws a hairline-thin line
    QColor color = Qt::black;

    static Frame all(double width = 1, LineStyle style = LineStyle::Solid,
                     QColor color = Qt::black) {
        return {AllSides, style, width, color};
    }
    friend bool operator==(const Frame&, const Frame&) = default;
};

struct Font {
    QString family = QStringLiteral("Arial");
    double size = 13;  // in report units (pixels at 96 per inch)
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    // Sizes given in pixels or in points.
    static Font px(double pixels, bool bold = false, QString family = QStringLiteral("Arial")) {
        Font f;
        f.family = family;
        f.size = pixels;
        f.bold = bold;
        return f;
    }
    static Font pt(double points, bool bold = false, QString family = QStringLiteral("Arial")) {
        return px(ReportUnits::points(points), bold, family);
    }
    Font& setItalic(bool on = true) {
        italic = on;
        return *this;
    }
    Font& setUnderline(bool on = true) {
        underline = on;
        return *this;
    }
    Font& setColor(QColor c) {
        color = c;
        return *this;
    }
    friend bool operator==(const Font&, const Font&) = default;
};

struct TextBox {
    QString name;
    QRectF rect;
    QString text;
    Font font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;  // AlignJustify for justified text
    // A box that does not wrap keeps its text on its lines (a name, a date);
    // one that wraps, like an observation, breaks it at its width. Either is
    // drawn smaller when its text does not fit (report/TextFit.h).
    bool wordWrap = false;
    Frame frame;
    QColor fill;      // invalid: no fill
    double gapX = 2;  // text gap inside the box, left and right
    double gapY = 1;  // and top and bottom
    friend bool operator==(const TextBox&, const TextBox&) = default;
};

struct Picture {
    QString name;
    QRectF rect;
    QByteArray data;         // the bytes of an image file; Qt's readers tell the format
    bool stretch = true;     // scale the image into the box
    bool keepAspect = true;  // ... keeping its proportions
    bool center = false;
    Frame frame;

    QImage image() const;  // null when the bytes are no image
    friend bool operator==(const Picture&, const Picture&) = default;
};

struct Line {
    QString name;
    QPointF from, to;
    QColor color = Qt::black;
    double width = 1;
    LineStyle style = LineStyle::Solid;
    friend bool operator==(const Line&, const Line&) = default;
};

struct Rect {
    QString name;
    QRectF rect;
    QColor fill;  // invalid: no fill
    Frame frame;
    friend bool operator==(const Rect&, const Rect&) = default;
};

using Item = std::variant<TextBox, Picture, Line, Rect>;

// Moves an item by (dx, dy).
void translate(Item& item, double dx, double dy);
const QString& nameOf(const Item& item);

struct Page {
    // A page moves without copying its items when the document's list of
    // pages grows: QPageSize has no move of its own that cannot throw.
    Page() = default;
    Page(const Page&) = default;
    Page(Page&&) noexcept = default;
    Page& operator=(const Page&) = default;
    Page& operator=(Page&&) noexcept = default;

    QPageSize paper = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<Item> items;

    // The paper's size in report units, turned for landscape.
    QSizeF size() const;
    QPageLayout layout() const;

    // For tests and templates: the items of a kind, the first item of a
    // name (any case; nullptr when none), every text on the page.
    template <typename T>
    QList<const T*> all() const {
        QList<const T*> out;
        for (const Item& i : items)
            if (auto p = std::get_if<T>(&i)) out << p;
        return out;
    }
    template <typename T>
    const T* find(const QString& name) const {
        for (const Item& i : items)
            if (auto p = std::get_if<T>(&i); p && p->name.compare(name, Qt::CaseInsensitive) == 0)
                return p;
        return nullptr;
    }
    QStringList texts() const;
    friend bool operator==(const Page&, const Page&) = default;
};

// Where a part of the report begins (a pupil, a group, the summary): the
// preview lists these and goes to them.
struct OutlineEntry {
    QString text;
    int page = 0;  // index into Document::pages
    double y = 0;  // report units from the paper's top
    friend bool operator==(const OutlineEntry&, const OutlineEntry&) = default;
};

// The finished pages of a document. A report of a whole school has tens of
// thousands of them, so each is held encoded in a few hundred bytes, with
// what its items share (names, fonts, frames, pictures) stored once for the
// document, and made whole again when it is read: painted, printed,
// exported, searched or edited. A page is read and written by value; one
// changed is put back with replace().
class PageStore {
public:
    PageStore();
    ~PageStore();
    PageStore(const PageStore&);
    PageStore(PageStore&&) noexcept;
    PageStore& operator=(const PageStore&);
    PageStore& operator=(PageStore&&) noexcept;

    size_t size() const { return m_pages.size(); }
    bool empty() const { return m_pages.empty(); }
    Page page(size_t i) const;
    // The page's paper and orientation, without its items: what a printer
    // needs to know of a page before it is painted.
    Page sheet(size_t i) const;
    // Throw Error when the page holds more than a page may (PageLimits);
    // the pages held are then as they were.
    void append(const Page& page);
    void replace(size_t i, const Page& page);
    // The memory the encoded pages take, what they share included (their
    // blocks' room to grow too; the parts made whole for encoding aside).
    qint64 heldBytes() const;

    // Pages in order, each made whole as it is reached.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Page;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Page;
        const_iterator() = default;
        Page operator*() const { return m_store->page(m_i); }
        const_iterator& operator++() {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++m_i;
            return was;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        friend class PageStore;
        const_iterator(const PageStore* store, size_t i) : m_store(store), m_i(i) {}
        const PageStore* m_store = nullptr;
        size_t m_i = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // The same pages, page by page.
    friend bool operator==(const PageStore& a, const PageStore& b);

    // What the store holds, as the program's file of a prepared report keeps
    // it (report/PreparedReport.h): the pictures, the shared parts of the
    // items, the model page the others are compressed against, and the
    // pages.
    struct Parts {
        QList<QByteArray> pictures;
        QList<QByteArray> styles;
        QByteArray model;
        QList<QByteArray> pages;
    };
    Parts parts() const;
    // A store of parts read from a file: each shared part and each page is
    // made whole once and checked against what a report can hold (see
    // PageLimits), and let go again. Nullopt when any of them fails, or when
    // the pages would take more than `mostPlainBytes` to make whole.
    static std::optional<PageStore> fromParts(Parts parts, qint64 mostPlainBytes);

private:
    struct Shared;
    // `plainBytes`: the length of the page's encoding uncompressed.
    bool decode(const QByteArray& stored, Page& out, qint64* plainBytes = nullptr) const;
    bool decodePlain(QByteArrayView plain, Page& out) const;
    QByteArray encode(const Page& page);
    quint32 pictureIndex(const QByteArray& data);
    quint32 sheetIndex(const Page& page);

    std::vector<QByteArray> m_pages;
    std::vector<quint32> m_sheets;  // of each page, an index into the store's sheets
    std::unique_ptr<Shared> m_shared;
};

// What one page may hold, in memory and in a prepared report's file alike:
// the store refuses to keep a page beyond these limits and a file whose page
// is beyond them is damaged, so that whatever the program stores it can read
// back. About ten times what the largest real pages hold, those of the
// official record (284 items) and of the labels (3,552 characters of text),
// and low enough that any page is painted in a fraction of a second. The
// layout cuts a text to what its box prints (keepPrintedText in
// report/TextFit.h), so that what it lays out stays within them.
namespace PageLimits {
inline constexpr quint32 kItems = 4'000;
// The characters of one text, and of all the texts of a page.
inline constexpr quint32 kTextChars = 40'000;
inline constexpr quint32 kPageChars = 40'000;
inline constexpr quint32 kNameChars = 4'096;  // names, font families
inline constexpr double kCoordinate = 1e6;    // report units: 260 m
inline constexpr double kPaperSide = 2'000;   // millimetres
// A page's encoding, uncompressed.
inline constexpr qint64 kBytes = 4LL << 20;
// The parts items share (an item's name, font and frame): a report has a few
// hundred, each a few dozen bytes; the most one may take holds two names of
// kNameChars characters of three bytes each.
inline constexpr quint32 kStyles = 65'536;
inline constexpr quint32 kStyleBytes = 2 * 3 * kNameChars + 256;
}  // namespace PageLimits

struct Document {
    QString title;
    PageStore pages;
    std::vector<OutlineEntry> outline;

    // The page made whole (see PageStore).
    Page page(size_t i) const { return pages.page(i); }
};

// A text found on the prepared pages: the page, the text box's index among
// the page's items, and the characters found in its text.
struct TextHit {
    int page = 0;
    int item = 0;
    int start = 0;
    int length = 0;
    friend bool operator==(const TextHit&, const TextHit&) = default;
};

// Every place where `needle` occurs in the texts of the document, in page
// order and then in the order the items are drawn. Accents count as typed;
// case as asked.
std::vector<TextHit> findText(const Document& doc, const QString& needle, Qt::CaseSensitivity cs);

}  // namespace Report
