/*
 * Encodes pages into the compact bytes PageStore keeps and decodes them back. Encoding splits each
 * item into a shared style, stored once per store and made whole once as a prototype, and its
 * place and text; the page's bytes are then deflated against a model taken from the first page
 * encoded. Decoding inflates, copies each item's prototype and reads its place and text back,
 * checking every count and size against PageLimits, so the same path serves pages just stored and
 * pages read from a file by fromParts. Shared holds the styles, pictures, model and sheets that
 * pages refer to by index.
 */
#include <zlib.h>

#include <QHash>
#include <cstring>

#include "platform/Error.h"
#include "report/Bytes.h"
#include "report/PageModel.h"

// A page is encoded as its paper, then each item as the index of its shared
// part (a "style": the item without its place and its text, encoded once for
// the store), its place, and its text in UTF-8. The encoding of the first
// page is kept as a model (its end: what zlib looks back at) and every other
// page is compressed against it, so
// that what pages repeat (a report's fixed texts, the blanks of a label)
// costs little even on a page of its own.
//
namespace Report {

namespace {

// A style's first byte chooses the item kind readStyle builds; any other value makes the style
// unreadable.
enum Tag : quint8 { TagText = 1, TagPicture = 2, TagLine = 3, TagRect = 4 };
// The first byte of a stored page.
enum Packing : quint8 { Plain = 0, Deflated = 1 };
// The most of the model page that zlib uses, its window.
constexpr qsizetype kModelBytes = 32 * 1024;

using namespace PageLimits;

// ---------------------------------------------------------------- styles

void writeFrame(ByteWriter& w, const Frame& f) {
    // The sides are stored in one byte; readFrame accepts at most AllSides, 15.
    w.u8(quint8(f.sides));
    w.u8(quint8(f.style));
    w.f64(f.width);
    w.color(f.color);
}

Frame readFrame(ByteReader& r) {
    Frame f;
    f.sides = r.u8();
    const quint8 style = r.u8();
    f.width = r.coordinate();
    f.color = r.color();
    r.require(f.sides <= AllSides && style <= quint8(LineStyle::Double));
    f.style = LineStyle(style);
    return f;
}

void writeStyle(ByteWriter& w, const TextBox& t) {
    w.u8(TagText);
    w.text(t.name);
    w.text(t.font.family);
    w.f64(t.font.size);
    // Three flags in one byte, bold 1, italic 2 and underline 4: bold with underline gives 5.
    w.u8(quint8(t.font.bold) | quint8(t.font.italic) << 1 | quint8(t.font.underline) << 2);
    w.color(t.font.color);
    // The alignment flags as an integer; readStyle accepts only the horizontal and vertical
    // alignment bits back.
    w.count(quint32(t.align.toInt()));
    w.u8(t.wordWrap);
    writeFrame(w, t.frame);
    w.color(t.fill);
    w.f64(t.gapX);
    w.f64(t.gapY);
}

void writeStyle(ByteWriter& w, const Picture& p, quint32 picture) {
    w.u8(TagPicture);
    w.text(p.name);
    // The style holds only the picture's index in Shared::pictures, not its bytes, so two items
    // showing the same image give the same style bytes.
    w.count(picture);
    w.u8(quint8(p.stretch) | quint8(p.keepAspect) << 1 | quint8(p.center) << 2);
    writeFrame(w, p.frame);
}

void writeStyle(ByteWriter& w, const Line& l) {
    w.u8(TagLine);
    w.text(l.name);
    w.color(l.color);
    w.f64(l.width);
    w.u8(quint8(l.style));
}

void writeStyle(ByteWriter& w, const Rect& r) {
    w.u8(TagRect);
    w.text(r.name);
    w.color(r.fill);
    writeFrame(w, r.frame);
}

// An item as a style makes it: everything but its place and its text.
std::optional<Item> readStyle(QByteArrayView bytes, const QList<QByteArray>& pictures) {
    // The style must be read to its last byte: a failed read or bytes left over give nullopt, so a
    // style is accepted only as exactly one item's encoding.
    ByteReader r(bytes);
    std::optional<Item> out;
    switch (r.u8()) {
        case TagText: {
            TextBox t;
            t.name = r.text(kNameChars);
            t.font.family = r.text(kNameChars);
            t.font.size = r.coordinate();
            const quint8 flags = r.u8();
            t.font.bold = flags & 1;
            t.font.italic = flags & 2;
            t.font.underline = flags & 4;
            t.font.color = r.color();
            // Read as a count within 32 bits, then checked below against the alignment masks.
            const quint32 align = quint32(r.count(0xffffffffu));
            t.wordWrap = r.u8() != 0;
            t.frame = readFrame(r);
            t.fill = r.color();
            t.gapX = r.coordinate();
            t.gapY = r.coordinate();
            r.require((align & ~quint32(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) == 0);
            t.align = Qt::Alignment::fromInt(int(align));
            out = std::move(t);
            break;
        }
        case TagPicture: {
            Picture p;
            p.name = r.text(kNameChars);
            const quint64 picture = r.count(0xffffffffu);
            const quint8 flags = r.u8();
            p.stretch = flags & 1;
            p.keepAspect = flags & 2;
            p.center = flags & 4;
            p.frame = readFrame(r);
            // An index past the store's pictures fails the style. The QByteArray copy shares its
            // data with the stored entry, which is what lets pictureIndex find it later by
            // address.
            if (r.require(picture < quint64(pictures.size())))
                p.data = pictures[qsizetype(picture)];
            out = std::move(p);
            break;
        }
        case TagLine: {
            Line l;
            l.name = r.text(kNameChars);
            l.color = r.color();
            l.width = r.coordinate();
            const quint8 style = r.u8();
            r.require(style <= quint8(LineStyle::Double));
            l.style = LineStyle(style);
            out = std::move(l);
            break;
        }
        case TagRect: {
            Rect rect;
            rect.name = r.text(kNameChars);
            rect.fill = r.color();
            rect.frame = readFrame(r);
            out = std::move(rect);
            break;
        }
        default:
            // An unknown tag marks the reader failed, and nothing is built.
            r.fail();
    }
    if (!r.ok() || !r.atEnd()) return std::nullopt;
    return out;
}

// A page's paper and orientation, as its encoding begins.
void writeSheet(QByteArray& out, const Page& page) {
    // Both the paper's id and its size in millimetres are written: a Custom paper is rebuilt from
    // the size, any other from the id; the orientation follows in one byte.
    ByteWriter w(out);
    w.count(quint32(page.paper.id()));
    const QSizeF mm = page.paper.size(QPageSize::Millimeter);
    w.f64(mm.width());
    w.f64(mm.height());
    w.u8(quint8(page.orientation));
}

// ---------------------------------------------------------------- zlib

// Raw deflate streams, used again page after page; the model page is
// their preset dictionary.
class Deflater {
public:
    // Window bits of -15 make a raw deflate stream, with no zlib header or checksum.
    Deflater() { deflateInit2(&m_zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); }
    ~Deflater() { deflateEnd(&m_zs); }

    // The page's plain bytes compressed after `head`: exactly the bytes
    // taken, for a store that keeps thousands of them.
    QByteArray compress(QByteArrayView head, const QByteArray& plain, const QByteArray& model) {
        // Resetting reuses the stream's allocated state; the dictionary has to be set again after
        // each reset.
        deflateReset(&m_zs);
        if (!model.isEmpty())
            deflateSetDictionary(&m_zs, reinterpret_cast<const Bytef*>(model.constData()),
                                 uInt(model.size()));
        // deflateBound is room enough for Z_FINISH to complete in one call, so the output never
        // grows in a loop.
        m_out.resize(qsizetype(deflateBound(&m_zs, uLong(plain.size()))));
        m_zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
        m_zs.avail_in = uInt(plain.size());
        m_zs.next_out = reinterpret_cast<Bytef*>(m_out.data());
        m_zs.avail_out = uInt(m_out.size());
        deflate(&m_zs, Z_FINISH);
        // Only the bytes deflate produced follow the head, in an array of exact size, so m_out's
        // spare room never enters the store.
        const qsizetype made = m_out.size() - qsizetype(m_zs.avail_out);
        QByteArray stored(head.size() + made, Qt::Uninitialized);
        std::memcpy(stored.data(), head.data(), size_t(head.size()));
        std::memcpy(stored.data() + head.size(), m_out.constData(), size_t(made));
        return stored;
    }

private:
    z_stream m_zs{};
    QByteArray m_out;
};

class Inflater {
public:
    Inflater() { inflateInit2(&m_zs, -15); }
    ~Inflater() { inflateEnd(&m_zs); }

    // Exactly `size` bytes from the stream, which must end there; false
    // when it does not.
    bool uncompress(QByteArrayView stream, const QByteArray& model, qint64 size,
                    QByteArray& plain) {
        inflateReset(&m_zs);
        // Raw streams take their dictionary before inflating; it must be the same model the page
        // was compressed with.
        if (!model.isEmpty() &&
            inflateSetDictionary(&m_zs, reinterpret_cast<const Bytef*>(model.constData()),
                                 uInt(model.size())) != Z_OK)
            return false;
        plain.resize(qsizetype(size));
        m_zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
        m_zs.avail_in = uInt(stream.size());
        m_zs.next_out = reinterpret_cast<Bytef*>(plain.data());
        m_zs.avail_out = uInt(size);
        // The stream must end exactly when `size` bytes are out and use all its input, so a
        // shorter or longer stream, or one with trailing bytes, fails.
        return inflate(&m_zs, Z_FINISH) == Z_STREAM_END && m_zs.avail_out == 0 &&
               m_zs.avail_in == 0;
    }

private:
    z_stream m_zs{};
};

Deflater& deflater() {
    // One stream per thread, kept for the thread's lifetime, so threads that encode or decode
    // never share a z_stream.
    thread_local Deflater d;
    return d;
}

Inflater& inflater() {
    thread_local Inflater i;
    return i;
}

}  // namespace

// ---------------------------------------------------------------- the store

struct PageStore::Shared {
    QList<QByteArray> pictures;
    QList<QByteArray> styles;
    // prototypes[i] is styles[i] read back by readStyle; decodePlain copies it for each item and
    // fills in the place and text.
    QList<Item> prototypes;                 // the styles made whole
    // At most kModelBytes. Empty until the first page is encoded, so that page is compressed with
    // no dictionary.
    QByteArray model;                       // the end of the first page's encoding, uncompressed
    QList<Page> sheets;                     // the papers and orientations of the pages, each once
    // Keyed by writeSheet's bytes, so pages with the same paper id, size and orientation share one
    // entry.
    QHash<QByteArray, quint32> sheetIndex;  // by their encoding
    // For encoding: the index of each style and picture; pictures are found
    // by their bytes' address first (the pages of a report share one copy),
    // by their contents otherwise.
    QHash<QByteArray, quint32> styleIndex;
    QHash<QByteArray, quint32> pictureIndex;
    // Keys are the data addresses of stored pictures; pictureIndex also compares sizes before
    // trusting a match.
    QHash<const char*, quint32> pictureAt;
    QByteArray scratch;  // a style being encoded
};

PageStore::PageStore() : m_shared(std::make_unique<Shared>()) {}
PageStore::~PageStore() = default;
// The copy gets a Shared of its own, so pages added to one store never change the other's styles
// or pictures.
PageStore::PageStore(const PageStore& other)
    : m_pages(other.m_pages),
      m_sheets(other.m_sheets),
      m_shared(std::make_unique<Shared>(*other.m_shared)) {}
// The moved-from store is left empty with a fresh Shared, so it can still be used: size() is 0 and
// append() works.
PageStore::PageStore(PageStore&& other) noexcept
    : m_pages(std::move(other.m_pages)),
      m_sheets(std::move(other.m_sheets)),
      m_shared(std::exchange(other.m_shared, nullptr)) {
    other.m_pages.clear();
    other.m_sheets.clear();
    other.m_shared = std::make_unique<Shared>();
}
PageStore& PageStore::operator=(const PageStore& other) {
    if (this != &other) {
        m_pages = other.m_pages;
        m_sheets = other.m_sheets;
        *m_shared = *other.m_shared;
    }
    return *this;
}
// Swapping hands this store's old pages and Shared to `other`, which stays usable.
PageStore& PageStore::operator=(PageStore&& other) noexcept {
    std::swap(m_pages, other.m_pages);
    std::swap(m_sheets, other.m_sheets);
    std::swap(m_shared, other.m_shared);
    return *this;
}

// Pages come in only through append, replace or fromParts, and each decodes them first, so the
// result is checked only in debug builds.
Page PageStore::page(size_t i) const {
    Page out;
    const bool ok = decode(m_pages.at(i), out);
    Q_ASSERT(ok);  // checked when it was stored
    Q_UNUSED(ok);
    return out;
}

// No decoding: a copy of the shared sheet, a page with no items.
Page PageStore::sheet(size_t i) const { return m_shared->sheets.at(m_sheets.at(i)); }

// encode throws before anything is pushed, so a refused page leaves m_pages and m_sheets as they
// were; styles and pictures it added stay in Shared.
void PageStore::append(const Page& page) {
    m_pages.push_back(encode(page));
    m_sheets.push_back(sheetIndex(page));
}

void PageStore::replace(size_t i, const Page& page) {
    // The model does not change here: every page stays compressed against the bytes of the first
    // page encoded.
    m_pages.at(i) = encode(page);
    m_sheets.at(i) = sheetIndex(page);
}

// Sheets are told apart by writeSheet's bytes; a new paper and orientation adds one itemless Page
// to sheets.
quint32 PageStore::sheetIndex(const Page& page) {
    Shared& s = *m_shared;
    QByteArray key;
    writeSheet(key, page);
    const auto known = s.sheetIndex.constFind(key);
    if (known != s.sheetIndex.cend()) return *known;
    Page sheet;
    sheet.paper = page.paper;
    sheet.orientation = page.orientation;
    s.sheets << sheet;
    return *s.sheetIndex.insert(key, quint32(s.sheets.size() - 1));
}

qint64 PageStore::heldBytes() const {
    // What each block takes, room to grow included.
    const auto held = [](const QByteArray& b) { return qint64(b.capacity()); };
    // The vectors' own arrays count too: one QByteArray per page slot and four bytes per sheet
    // index.
    qint64 n = qint64(m_pages.capacity() * sizeof(QByteArray) + m_sheets.capacity() * 4);
    for (const QByteArray& p : m_pages) n += held(p);
    for (const QByteArray& p : m_shared->pictures) n += held(p);
    for (const QByteArray& s : m_shared->styles) n += held(s);
    return n + held(m_shared->model);
}

// Compares the pages made whole, not their bytes, so stores whose styles or model differ can still
// be equal.
bool operator==(const PageStore& a, const PageStore& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a.page(i) == b.page(i))) return false;
    return true;
}

// Looked up by address first, which finds the bytes of a picture read out of this store; otherwise
// by content, appending bytes not yet seen.
quint32 PageStore::pictureIndex(const QByteArray& data) {
    Shared& s = *m_shared;
    // The address is known only of the bytes the store keeps.
    const auto at = s.pictureAt.constFind(data.constData());
    if (at != s.pictureAt.cend() && s.pictures[*at].size() == data.size()) return *at;
    auto known = s.pictureIndex.constFind(data);
    if (known == s.pictureIndex.cend()) {
        known = s.pictureIndex.insert(data, quint32(s.pictures.size()));
        s.pictures << data;
    }
    // Only the stored copy's address is remembered, so an address lookup can match only bytes that
    // share that copy.
    if (s.pictures[*known].constData() == data.constData())
        s.pictureAt.insert(data.constData(), *known);
    return *known;
}

QByteArray PageStore::encode(const Page& page) {
    Shared& s = *m_shared;
    const auto tooMuch = [] {
        return Error(
            QStringLiteral("Una página del informe tiene más de lo que un informe puede contener."));
    };
    QByteArray plain;
    // A size estimate, 64 bytes of sheet plus 48 per item, so writing rarely regrows the array.
    plain.reserve(64 + qsizetype(page.items.size()) * 48);
    writeSheet(plain, page);
    ByteWriter w(plain);
    // The item count, then for each item its style index, its place (two points for a line, a
    // rectangle for the others) and, for a text box, its text.
    w.count(page.items.size());
    for (const Item& item : page.items) {
        // The item's style: one already known, or a new one, kept only when
        // it reads back as it was written.
        s.scratch.clear();
        ByteWriter style(s.scratch);
        std::visit(
            [&](const auto& it) {
                using T = std::decay_t<decltype(it)>;
                if constexpr (std::is_same_v<T, Picture>)
                    writeStyle(style, it, pictureIndex(it.data));
                else
                    writeStyle(style, it);
            },
            item);
        auto found = s.styleIndex.constFind(s.scratch);
        if (found == s.styleIndex.cend()) {
            // A new style is read back at once; one that does not read back as written, is longer
            // than kStyleBytes or would go past kStyles refuses the whole page.
            std::optional<Item> prototype = readStyle(s.scratch, s.pictures);
            if (!prototype || s.scratch.size() > qsizetype(kStyleBytes) ||
                s.styles.size() >= qsizetype(kStyles))
                throw tooMuch();
            s.styles << s.scratch;
            s.prototypes << std::move(*prototype);
            // The key is the stored copy, not scratch, which is cleared for the next item.
            found = s.styleIndex.insert(s.styles.back(), quint32(s.styles.size() - 1));
        }
        w.count(*found);
        std::visit(
            [&](const auto& it) {
                using T = std::decay_t<decltype(it)>;
                if constexpr (std::is_same_v<T, Line>) {
                    w.point(it.from);
                    w.point(it.to);
                } else {
                    w.rect(it.rect);
                }
                if constexpr (std::is_same_v<T, TextBox>) w.text(it.text);
            },
            item);
    }
    // What is stored is read back by the rules a file's page is read by.
    thread_local Page readBack;
    // The plain page goes through decodePlain, the reader used for files, so a page beyond
    // PageLimits (too many items or characters, a paper too large) throws here and is never
    // stored; thread_local keeps the read-back page's buffers between calls.
    if (!decodePlain(plain, readBack)) throw tooMuch();

    QByteArray head;
    head.append(char(Deflated));
    // The head is the Deflated byte and then the plain length, which decode bounds by kBytes and
    // uses to size its output.
    ByteWriter(head).count(quint64(plain.size()));
    const QByteArray stored = deflater().compress(head, plain, s.model);
    // The first page encoded, after being compressed without a model, becomes the model: only its
    // last 32 KiB, the most a deflate window reaches back.
    if (s.model.isEmpty()) {
        s.model = plain.right(kModelBytes);
        s.model.squeeze();
    }
    return stored;
}

bool PageStore::decode(const QByteArray& stored, Page& out, qint64* plainBytes) const {
    const Shared& s = *m_shared;
    ByteReader head(stored);
    QByteArray inflated;
    QByteArrayView plain;
    const quint8 packing = head.u8();
    if (!head.ok()) return false;
    switch (packing) {
        case Plain:
            // The rest after the packing byte is the encoding itself; encode always writes
            // Deflated, but decode accepts both forms.
            plain = QByteArrayView(stored).sliced(1);
            break;
        case Deflated: {
            // The declared length is bounded by kBytes before any memory is sized for it.
            const quint64 size = head.count(quint64(kBytes));
            // The compressed stream is whatever follows the head.
            if (!head.ok() || !inflater().uncompress(QByteArrayView(stored).last(head.remaining()),
                                                     s.model, qint64(size), inflated))
                return false;
            plain = inflated;
            break;
        }
        default:
            return false;
    }
    if (plainBytes) *plainBytes = plain.size();
    return decodePlain(plain, out);
}

bool PageStore::decodePlain(QByteArrayView plain, Page& out) const {
    const Shared& s = *m_shared;
    // Checked again for plain pages, which declare no length.
    if (plain.size() > kBytes) return false;
    ByteReader r(plain);
    // An id past the last known one fails. Width and height must lie in (0, kPaperSide]
    // millimetres even for a known id, and the negated test also rejects NaN.
    const quint64 id = r.count(quint64(QPageSize::LastPageSize));
    const double width = r.f64(), height = r.f64();
    const quint8 orientation = r.u8();
    if (!r.ok() || !(width > 0 && height > 0 && width <= kPaperSide && height <= kPaperSide) ||
        orientation > quint8(QPageLayout::Landscape))
        return false;
    // Only a Custom paper is rebuilt from its millimetres; any other id ignores the stored size.
    out.paper = id == QPageSize::Custom ? QPageSize(QSizeF(width, height), QPageSize::Millimeter)
                                        : QPageSize(QPageSize::PageSizeId(id));
    out.orientation = QPageLayout::Orientation(orientation);
    const quint64 count = r.count(kItems);
    out.items.clear();
    // count is at most kItems, so the reservation stays bounded even for a damaged file.
    out.items.reserve(size_t(count));
    qint64 chars = 0;
    // The loop stops at the first failed read; the result is then false, and `out` may hold the
    // items read so far.
    for (quint64 i = 0; i < count && r.ok(); ++i) {
        const quint64 style = r.count(0xffffffffu);
        if (!r.require(style < quint64(s.prototypes.size()))) break;
        // A copy of the prototype supplies the name, font, frame and picture; the page adds only
        // the place and the text.
        Item item = s.prototypes[qsizetype(style)];
        std::visit(
            [&](auto& it) {
                using T = std::decay_t<decltype(it)>;
                if constexpr (std::is_same_v<T, Line>) {
                    it.from = r.point();
                    it.to = r.point();
                } else {
                    it.rect = r.rect();
                }
                if constexpr (std::is_same_v<T, TextBox>) {
                    it.text = r.text(kTextChars);
                    chars += it.text.size();
                    // Characters add up across the page's text boxes: 30,000 in one box and 15,000
                    // in another go past kPageChars, 40,000.
                    r.require(chars <= qint64(kPageChars));
                }
            },
            item);
        out.items.push_back(std::move(item));
    }
    // Bytes left after the last item make the page unreadable, as they do a style.
    return r.ok() && r.atEnd();
}

PageStore::Parts PageStore::parts() const {
    // The parts are copies; QByteArray copies share their data.
    return {m_shared->pictures, m_shared->styles, m_shared->model,
            QList<QByteArray>(m_pages.begin(), m_pages.end())};
}

std::optional<PageStore> PageStore::fromParts(Parts parts, qint64 mostPlainBytes) {
    PageStore store;
    Shared& s = *store.m_shared;
    s.pictures = std::move(parts.pictures);
    for (qsizetype i = 0; i < s.pictures.size(); ++i) {
        // Equal picture bytes may appear more than once; the hash then keeps the last index.
        s.pictureIndex.insert(s.pictures[i], quint32(i));
        s.pictureAt.insert(s.pictures[i].constData(), quint32(i));
    }
    s.styles = std::move(parts.styles);
    s.prototypes.reserve(s.styles.size());
    for (qsizetype i = 0; i < s.styles.size(); ++i) {
        std::optional<Item> prototype = readStyle(s.styles[i], s.pictures);
        // A style appearing twice is refused, since styleIndex maps each style's bytes to one
        // index.
        if (!prototype || s.styleIndex.contains(s.styles[i])) return std::nullopt;
        s.prototypes << std::move(*prototype);
        s.styleIndex.insert(s.styles[i], quint32(i));
    }
    // Longer than kModelBytes is more than encode ever keeps as a model.
    if (parts.model.size() > kModelBytes) return std::nullopt;
    s.model = std::move(parts.model);
    // Each page made whole once, to know that it can be, and let go.
    store.m_pages.reserve(size_t(parts.pages.size()));
    store.m_sheets.reserve(size_t(parts.pages.size()));
    qint64 plainBytes = 0;
    Page page;
    // Pages are decoded in order with the styles and model set above; one failure, or a running
    // total over mostPlainBytes, rejects the whole file: 10,000 pages of 5,000 plain bytes make
    // 50,000,000 and fail a 40 MB limit.
    for (QByteArray& stored : parts.pages) {
        qint64 bytes = 0;
        if (!store.decode(stored, page, &bytes)) return std::nullopt;
        plainBytes += bytes;
        if (plainBytes > mostPlainBytes) return std::nullopt;
        // The stored bytes are kept as read, not encoded again; only the sheet comes from the
        // decoded page.
        store.m_pages.push_back(std::move(stored));
        store.m_sheets.push_back(store.sheetIndex(page));
    }
    return store;
}

}  // namespace Report
