#include "report/PreparedReport.h"

#include <zlib.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>

#include "platform/Error.h"
#include "report/Bytes.h"

// The file: a fixed mark, the format's version, the length and SHA-256 of
// the body, and the body. The checksum tells a damaged file before anything
// is read from it.
//
// The body of version 2, the one written: the document as the program holds
// it (report/PageModel.h, PageStore): the title, the pictures, the parts
// the items share, the model page, the outline, and the pages, each
// compressed on its own; written and read without making a page whole but
// to check it. The body of version 1, still read: the whole document in
// Qt's data stream of Qt 6.4, compressed.

namespace Report {

namespace {

const QByteArray kMagic = QByteArrayLiteral("TOLVANER-INFORME");
constexpr int kHashSize = 32;
constexpr auto kStreamVersion = QDataStream::Qt_6_4;

enum Tag : quint8 { TagText = 1, TagPicture = 2, TagLine = 3, TagRect = 4 };

using namespace PageLimits;

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

Error notOne(const QString& path) {
    return Error(
        QStringLiteral("El archivo %1 no es un informe preparado de Tolvaner.").arg(shown(path)));
}

Error damaged(const QString& path) {
    return Error(QStringLiteral("El archivo %1 está dañado y no se puede abrir.").arg(shown(path)));
}

// ---------------------------------------------------------------- reading

// What a file may hold. The largest real report, the individual report of a
// school of 50,000 pupils, has 50,000 pages of 65 items (the official record
// has the most on a page, 284), texts of a few hundred characters, one
// picture (the shield). In version 1 it took 6 MB, 490 MB uncompressed:
// about 80 bytes uncompressed for each byte of the file. The limits leave a
// wide margin above that and refuse what no report makes: a file that would
// expand without bound, or pages that would take the preview minutes to
// draw (PageLimits).
constexpr qint64 kMaxFileBytes = 256LL << 20;
constexpr qint64 kMaxPlainBytes = 1LL << 30;
constexpr qint64 kMaxExpansion = 256;  // uncompressed bytes per byte of the file
constexpr quint32 kMaxPages = 200'000;
constexpr quint32 kMaxOutline = 1'000'000;
constexpr quint32 kMaxPictures = 256;
constexpr quint32 kMaxPictureBytes = 16u << 20;
constexpr qint64 kMaxAllPictureBytes = 64LL << 20;
constexpr int kMaxPictureSide = 10'000;  // pixels
// What a version 1 document would hold in memory were it made whole: the
// individual report holds 170 bytes for each byte of its file (about 1 GB
// at 50,000 pupils), the others less; a file of 1 MB that holds more than a
// real one would is refused.
constexpr qint64 kHeldPerFileByte = 256;
constexpr qint64 kMinHeldBytes = 64LL << 20;
constexpr qint64 kMaxHeldBytes = 2LL << 30;
constexpr qint64 kStringCost = 32;  // a text's own memory besides its characters

// Whether a picture's bytes are no picture Qt's readers know, or one of a
// size a report may hold.
bool pictureFits(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.canRead() ? reader.size() : QSize();
    return !size.isValid() || (size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide);
}

// The body's compressed document, uncompressed as it is read (Qt's qCompress
// form: the length uncompressed, then a zlib stream). Nothing is allocated
// after the stored length: the stream must end at exactly that length, and
// the length itself is refused beyond the limits before anything is read.
class Inflater : public QIODevice {
public:
    // `source` stands at the body, of `bodyBytes` bytes.
    Inflater(QIODevice& source, qint64 bodyBytes) : m_source(source), m_left(bodyBytes) {}
    ~Inflater() override {
        if (m_started) inflateEnd(&m_zs);
    }

    // Reads the stored length and starts; false when the body is none of
    // Qt's compressed data or would expand beyond the limits.
    bool start() {
        uchar head[4];
        if (m_left < 4 || m_source.read(reinterpret_cast<char*>(head), 4) != 4) return false;
        m_left -= 4;
        m_claimed = qFromBigEndian<quint32>(head);
        if (m_claimed > kMaxPlainBytes || m_claimed > kMaxExpansion * (m_left + 4)) return false;
        if (inflateInit(&m_zs) != Z_OK) return false;
        m_started = true;
        return open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return QIODevice::bytesAvailable() + (m_claimed - m_produced);
    }
    // Whether the zlib stream ended exactly at the stored length, with the
    // body's last byte.
    bool complete() {
        if (m_broken || m_produced != m_claimed) return false;
        // The last bytes may close the stream without adding to it; one that
        // would add more is longer than it says.
        char spare;
        while (!m_ended)
            if (inflateSome(&spare, 1) != 0) return false;
        return !m_broken && m_left == 0 && m_zs.avail_in == 0;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        qint64 done = 0;
        const qint64 want = std::min(maxSize, m_claimed - m_produced);
        while (done < want && !m_ended) {
            const qint64 made = inflateSome(data + done, want - done);
            if (made < 0) return -1;
            done += made;
        }
        m_produced += done;
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // One step of zlib into `data`: the bytes made, -1 when the stream is
    // damaged or cut short.
    qint64 inflateSome(char* data, qint64 size) {
        if (m_broken) return -1;
        if (m_zs.avail_in == 0 && m_left > 0) {
            const qint64 got = m_source.read(m_in.data(), std::min<qint64>(m_left, m_in.size()));
            if (got <= 0) return fail();
            m_left -= got;
            m_zs.next_in = reinterpret_cast<Bytef*>(m_in.data());
            m_zs.avail_in = uInt(got);
        }
        m_zs.next_out = reinterpret_cast<Bytef*>(data);
        m_zs.avail_out = uInt(std::min<qint64>(size, 1 << 20));
        const uInt room = m_zs.avail_out;
        const int rc = inflate(&m_zs, Z_NO_FLUSH);
        const qint64 made = room - m_zs.avail_out;
        if (rc == Z_STREAM_END)
            m_ended = true;
        else if (rc != Z_OK && !(rc == Z_BUF_ERROR && (m_zs.avail_in > 0 || m_left > 0)))
            return fail();
        return made;
    }
    qint64 fail() {
        m_broken = true;
        return -1;
    }

    QIODevice& m_source;
    qint64 m_left;  // bytes of the body not yet read
    qint64 m_claimed = 0;
    qint64 m_produced = 0;
    z_stream m_zs{};
    bool m_started = false;
    bool m_ended = false;
    bool m_broken = false;
    QByteArray m_in{64 * 1024, Qt::Uninitialized};
};

// Reads a body of version 1; any value out of its range makes the whole
// file damaged. Counts and lengths are checked before anything is made of
// them.
class Reader {
public:
    Reader(QDataStream& in, const QString& path, qint64 mostHeld)
        : m_in(in), m_path(path), m_mostHeld(mostHeld) {}

    Document document() {
        Document doc;
        doc.title = text(kNameChars);
        const quint32 blobCount = count(kMaxPictures);
        for (quint32 i = 0; i < blobCount; ++i) m_blobs << picture();
        // Room for every entry and page at once: a growing vector would copy
        // the pages read so far, items and all.
        const quint32 outlineCount = count(kMaxOutline);
        hold(qint64(outlineCount) * qint64(sizeof(OutlineEntry)));
        doc.outline.reserve(outlineCount);
        for (quint32 i = 0; i < outlineCount; ++i) {
            OutlineEntry e;
            qint32 page = 0;
            e.text = text(kNameChars);
            m_in >> page >> e.y;
            check();
            require(finite(e.y));
            e.page = page;
            doc.outline.push_back(e);
        }
        // Each page is counted as if it stayed whole, and goes into the
        // document's store, which refuses one beyond what a page may hold.
        const quint32 pageCount = count(kMaxPages);
        hold(qint64(pageCount) * qint64(sizeof(Page)));
        for (quint32 i = 0; i < pageCount; ++i) {
            try {
                doc.pages.append(page());
            } catch (const Error&) {
                throw damaged(m_path);
            }
        }
        for (const OutlineEntry& e : doc.outline)
            if (e.page < 0 || e.page >= int(doc.pages.size())) throw damaged(m_path);
        return doc;
    }

private:
    void check() {
        if (m_in.status() != QDataStream::Ok) throw damaged(m_path);
    }
    void require(bool ok) {
        if (!ok) throw damaged(m_path);
    }
    quint32 count(quint32 most) {
        quint32 n = 0;
        m_in >> n;
        check();
        require(n <= most);
        return n;
    }
    // Counts what the document will hold in memory, refused past its bound.
    void hold(qint64 bytes) {
        m_held += bytes;
        require(m_held <= m_mostHeld);
    }
    template <typename E>
    E enumOf(quint8 v, quint8 last) {
        require(v <= last);
        return E(v);
    }
    static bool finite(double v) { return std::isfinite(v) && std::abs(v) <= kCoordinate; }
    static bool finite(const QRectF& r) {
        return finite(r.x()) && finite(r.y()) && finite(r.width()) && finite(r.height());
    }
    static bool finite(const QPointF& p) { return finite(p.x()) && finite(p.y()); }

    // A string as QDataStream writes it (its length in bytes, then UTF-16),
    // its length checked before it is read.
    QString text(quint32 mostChars) {
        quint32 bytes = 0;
        m_in >> bytes;
        check();
        if (bytes == 0xffffffffu) return QString();
        require(bytes % 2 == 0 && bytes / 2 <= mostChars);
        if (bytes > 0) hold(kStringCost + bytes);
        QString s(qsizetype(bytes / 2), Qt::Uninitialized);
        require(m_in.readRawData(reinterpret_cast<char*>(s.data()), int(bytes)) == int(bytes));
        if (m_in.byteOrder() == QDataStream::BigEndian)
            qFromBigEndian<char16_t>(s.data(), s.size(), s.data());
        else
            qFromLittleEndian<char16_t>(s.data(), s.size(), s.data());
        return s;
    }

    // A picture's bytes; when Qt's readers know the picture, its size.
    QByteArray picture() {
        quint32 bytes = 0;
        m_in >> bytes;
        check();
        if (bytes == 0xffffffffu) return QByteArray();
        m_pictureBytes += bytes;
        require(bytes <= kMaxPictureBytes && m_pictureBytes <= kMaxAllPictureBytes);
        hold(bytes);
        QByteArray b(qsizetype(bytes), Qt::Uninitialized);
        require(m_in.readRawData(b.data(), int(bytes)) == int(bytes));
        require(pictureFits(b));
        return b;
    }

    Page page() {
        Page page;
        qint32 id = 0;
        QSizeF mm;
        quint8 orientation = 0;
        m_in >> id >> mm >> orientation;
        check();
        require(id >= 0 && id <= QPageSize::LastPageSize && mm.width() > 0 && mm.height() > 0 &&
                mm.width() <= kPaperSide && mm.height() <= kPaperSide);
        page.paper = id == QPageSize::Custom ? QPageSize(mm, QPageSize::Millimeter)
                                             : QPageSize(QPageSize::PageSizeId(id));
        page.orientation =
            enumOf<QPageLayout::Orientation>(orientation, quint8(QPageLayout::Landscape));
        const quint32 items = count(kItems);
        page.items.reserve(items);
        for (quint32 i = 0; i < items; ++i) {
            hold(sizeof(Item));
            page.items.push_back(item());
        }
        return page;
    }

    Item item() {
        quint8 tag = 0;
        m_in >> tag;
        check();
        switch (tag) {
            case TagText: {
                TextBox t;
                quint32 align = 0;
                t.name = text(kNameChars);
                m_in >> t.rect;
                t.text = text(kTextChars);
                t.font = font();
                m_in >> align >> t.wordWrap;
                t.frame = frame();
                m_in >> t.fill >> t.gapX >> t.gapY;
                check();
                require(finite(t.rect) && finite(t.gapX) && finite(t.gapY) &&
                        (align & ~quint32(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) == 0);
                t.align = Qt::Alignment::fromInt(int(align));
                return t;
            }
            case TagPicture: {
                Picture p;
                quint32 blob = 0;
                p.name = text(kNameChars);
                m_in >> p.rect >> blob >> p.stretch >> p.keepAspect >> p.center;
                check();
                require(finite(p.rect) && blob < quint32(m_blobs.size()));
                p.data = m_blobs[blob];
                p.frame = frame();
                return p;
            }
            case TagLine: {
                Line l;
                quint8 style = 0;
                l.name = text(kNameChars);
                m_in >> l.from >> l.to >> l.color >> l.width >> style;
                check();
                require(finite(l.from) && finite(l.to) && finite(l.width));
                l.style = enumOf<LineStyle>(style, quint8(LineStyle::Double));
                return l;
            }
            case TagRect: {
                Rect r;
                r.name = text(kNameChars);
                m_in >> r.rect >> r.fill;
                check();
                require(finite(r.rect));
                r.frame = frame();
                return r;
            }
        }
        throw damaged(m_path);
    }

    Frame frame() {
        Frame f;
        quint32 sides = 0;
        quint8 style = 0;
        m_in >> sides >> style >> f.width >> f.color;
        check();
        require(sides <= AllSides && finite(f.width));
        f.sides = sides;
        f.style = enumOf<LineStyle>(style, quint8(LineStyle::Double));
        return f;
    }

    Font font() {
        Font f;
        f.family = text(kNameChars);
        m_in >> f.size >> f.bold >> f.italic >> f.underline >> f.color;
        check();
        require(finite(f.size));
        return f;
    }

    QDataStream& m_in;
    const QString& m_path;
    QList<QByteArray> m_blobs;
    qint64 m_pictureBytes = 0;
    const qint64 m_mostHeld;
    qint64 m_held = 0;
};

// Reads a body of version 2 (see the top of the file) held in memory.
class ModelReader {
public:
    ModelReader(QByteArrayView body, const QString& path, qint64 fileBytes)
        : m_in(body),
          m_path(path),
          m_fileBytes(fileBytes),
          m_mostHeld(std::clamp(kHeldPerFileByte * fileBytes, kMinHeldBytes, kMaxHeldBytes)) {}

    Document document() {
        Document doc;
        doc.title = m_in.text(kNameChars);
        PageStore::Parts parts;
        const quint64 pictures = m_in.count(kMaxPictures);
        qint64 pictureBytes = 0;
        for (quint64 i = 0; i < pictures && m_in.ok(); ++i) {
            parts.pictures << m_in.bytes(kMaxPictureBytes);
            pictureBytes += parts.pictures.back().size();
            require(pictureBytes <= kMaxAllPictureBytes && pictureFits(parts.pictures.back()));
        }
        const quint64 styles = m_in.count(kStyles);
        for (quint64 i = 0; i < styles && m_in.ok(); ++i)
            parts.styles << m_in.bytes(kStyleBytes);
        parts.model = m_in.bytes(quint64(kBytes));

        const quint64 outline = m_in.count(kMaxOutline);
        hold(qint64(outline) * qint64(sizeof(OutlineEntry)));
        doc.outline.reserve(size_t(outline));
        for (quint64 i = 0; i < outline && m_in.ok(); ++i) {
            OutlineEntry e;
            e.text = m_in.text(kNameChars);
            e.page = int(m_in.count(kMaxPages));
            e.y = m_in.coordinate();
            hold(kStringCost + e.text.size() * 2);
            doc.outline.push_back(std::move(e));
        }

        const quint64 pages = m_in.count(kMaxPages);
        for (quint64 i = 0; i < pages && m_in.ok(); ++i) parts.pages << m_in.bytes(quint64(kBytes));
        require(m_in.atEnd());
        // Every page is made whole once to check it; all of them together may
        // not take longer than a file that size uncompressed would.
        std::optional<PageStore> store = PageStore::fromParts(
            std::move(parts), std::min(kMaxPlainBytes, kMaxExpansion * m_fileBytes));
        require(store.has_value());
        doc.pages = std::move(*store);
        for (const OutlineEntry& e : doc.outline) require(size_t(e.page) < doc.pages.size());
        return doc;
    }

private:
    void require(bool ok) {
        if (!ok || !m_in.ok()) throw damaged(m_path);
    }
    void hold(qint64 bytes) {
        m_held += bytes;
        require(m_held <= m_mostHeld);
    }

    ByteReader m_in;
    const QString& m_path;
    const qint64 m_fileBytes;
    const qint64 m_mostHeld;
    qint64 m_held = 0;
};

}  // namespace

void savePrepared(const Document& doc, const QString& path) {
    const PageStore::Parts parts = doc.pages.parts();
    QByteArray body;
    ByteWriter out(body);
    out.text(doc.title);
    out.count(quint64(parts.pictures.size()));
    for (const QByteArray& p : parts.pictures) out.bytes(p);
    out.count(quint64(parts.styles.size()));
    for (const QByteArray& s : parts.styles) out.bytes(s);
    out.bytes(parts.model);
    out.count(doc.outline.size());
    for (const OutlineEntry& e : doc.outline) {
        out.text(e.text);
        out.count(quint64(e.page));
        out.f64(e.y);
    }
    out.count(quint64(parts.pages.size()));
    for (const QByteArray& p : parts.pages) out.bytes(p);

    QSaveFile file(path);
    const Error cannot(QStringLiteral("No se puede escribir el archivo %1").arg(shown(path)));
    if (!file.open(QIODevice::WriteOnly)) throw cannot;
    QDataStream head(&file);
    head.setVersion(kStreamVersion);
    head.writeRawData(kMagic.constData(), int(kMagic.size()));
    head << kPreparedVersion << quint64(body.size());
    const QByteArray hash = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    head.writeRawData(hash.constData(), int(hash.size()));
    if (head.status() != QDataStream::Ok || file.write(body) != body.size() || !file.commit())
        throw cannot;
}

Document loadPrepared(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se puede leer el archivo %1.").arg(shown(path)));
    if (file.read(kMagic.size()) != kMagic) throw notOne(path);
    // Larger than any report: refused before it is read.
    if (file.size() > kMaxFileBytes) throw damaged(path);

    QDataStream head(&file);
    head.setVersion(kStreamVersion);
    quint32 version = 0;
    quint64 size = 0;
    head >> version;
    if (head.status() != QDataStream::Ok || version == 0) throw damaged(path);
    if (version > kPreparedVersion)
        throw Error(QStringLiteral("El archivo %1 se guardó con una versión más reciente de "
                                   "Tolvaner y esta versión no puede abrirlo.")
                        .arg(shown(path)));
    head >> size;
    QByteArray hash(kHashSize, '\0');
    if (head.status() != QDataStream::Ok || head.readRawData(hash.data(), kHashSize) != kHashSize)
        throw damaged(path);
    const qint64 bodyAt = kMagic.size() + 4 + 8 + kHashSize;
    if (size != quint64(file.size() - bodyAt)) throw damaged(path);

    if (version >= 2) {
        const QByteArray body = file.read(qint64(size));
        if (body.size() != qint64(size) ||
            QCryptographicHash::hash(body, QCryptographicHash::Sha256) != hash)
            throw damaged(path);
        return ModelReader(body, path, file.size()).document();
    }

    QCryptographicHash sum(QCryptographicHash::Sha256);
    if (!sum.addData(&file) || sum.result() != hash || !file.seek(bodyAt)) throw damaged(path);
    Inflater plain(file, qint64(size));
    if (!plain.start()) throw damaged(path);
    QDataStream in(&plain);
    in.setVersion(kStreamVersion);
    const qint64 mostHeld =
        std::clamp(kHeldPerFileByte * file.size(), kMinHeldBytes, kMaxHeldBytes);
    Document doc = Reader(in, path, mostHeld).document();
    if (!plain.atEnd() || !plain.complete()) throw damaged(path);
    return doc;
}

}  // namespace Report
