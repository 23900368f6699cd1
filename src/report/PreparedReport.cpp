#include "report/PreparedReport.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>

#include "platform/Error.h"

// The file: a fixed mark, the format's version, the length and SHA-256 of
// the body, and the body: the compressed document in Qt's data stream of
// Qt 6.4. The checksum tells a damaged file before anything is read from it.

namespace Report {

namespace {

const QByteArray kMagic = QByteArrayLiteral("TOLVANER-INFORME");
constexpr int kHashSize = 32;
constexpr auto kStreamVersion = QDataStream::Qt_6_4;

enum Tag : quint8 { TagText = 1, TagPicture = 2, TagLine = 3, TagRect = 4 };

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

Error notOne(const QString& path) {
    return Error(
        QStringLiteral("El archivo %1 no es un informe preparado de Tolvaner.").arg(shown(path)));
}

Error damaged(const QString& path) {
    return Error(QStringLiteral("El archivo %1 está dañado y no se puede abrir.").arg(shown(path)));
}

// ---------------------------------------------------------------- writing

class Writer {
public:
    explicit Writer(QDataStream& out) : m_out(out) {}

    void document(const Document& doc) {
        // Pictures repeat on every page (the shield): each is stored once.
        QList<QByteArray> blobs;
        for (const Page& page : doc.pages)
            for (const Item& item : page.items)
                if (const auto* pic = std::get_if<Picture>(&item);
                    pic && !m_index.contains(pic->data)) {
                    m_index.insert(pic->data, quint32(blobs.size()));
                    blobs << pic->data;
                }
        m_out << doc.title << quint32(blobs.size());
        for (const QByteArray& b : blobs) m_out << b;
        m_out << quint32(doc.outline.size());
        for (const OutlineEntry& e : doc.outline) m_out << e.text << qint32(e.page) << e.y;
        m_out << quint32(doc.pages.size());
        for (const Page& page : doc.pages) {
            m_out << qint32(page.paper.id()) << page.paper.size(QPageSize::Millimeter)
                  << quint8(page.orientation) << quint32(page.items.size());
            for (const Item& item : page.items)
                std::visit([this](const auto& it) { write(it); }, item);
        }
    }

private:
    void write(const Frame& f) {
        m_out << quint32(f.sides) << quint8(f.style) << f.width << f.color;
    }
    void write(const Font& f) {
        m_out << f.family << f.size << f.bold << f.italic << f.underline << f.color;
    }
    void write(const TextBox& t) {
        m_out << quint8(TagText) << t.name << t.rect << t.text;
        write(t.font);
        m_out << quint32(t.align.toInt()) << t.wordWrap;
        write(t.frame);
        m_out << t.fill << t.gapX << t.gapY;
    }
    void write(const Picture& p) {
        m_out << quint8(TagPicture) << p.name << p.rect << m_index.value(p.data) << p.stretch
              << p.keepAspect << p.center;
        write(p.frame);
    }
    void write(const Line& l) {
        m_out << quint8(TagLine) << l.name << l.from << l.to << l.color << l.width
              << quint8(l.style);
    }
    void write(const Rect& r) {
        m_out << quint8(TagRect) << r.name << r.rect << r.fill;
        write(r.frame);
    }

    QDataStream& m_out;
    QHash<QByteArray, quint32> m_index;
};

// ---------------------------------------------------------------- reading

// Reads what Writer wrote; any value out of its range makes the whole file
// damaged.
class Reader {
public:
    Reader(QDataStream& in, const QString& path) : m_in(in), m_path(path) {}

    Document document() {
        Document doc;
        m_in >> doc.title;
        const quint32 blobCount = count();
        for (quint32 i = 0; i < blobCount; ++i) {
            QByteArray b;
            m_in >> b;
            check();
            m_blobs << b;
        }
        const quint32 outlineCount = count();
        for (quint32 i = 0; i < outlineCount; ++i) {
            OutlineEntry e;
            qint32 page = 0;
            m_in >> e.text >> page >> e.y;
            check();
            e.page = page;
            doc.outline.push_back(e);
        }
        const quint32 pageCount = count();
        for (quint32 i = 0; i < pageCount; ++i) doc.pages.push_back(page());
        for (const OutlineEntry& e : doc.outline)
            if (e.page < 0 || e.page >= int(doc.pages.size())) throw damaged(m_path);
        if (!m_in.atEnd()) throw damaged(m_path);
        return doc;
    }

private:
    void check() {
        if (m_in.status() != QDataStream::Ok) throw damaged(m_path);
    }
    void require(bool ok) {
        if (!ok) throw damaged(m_path);
    }
    quint32 count() {
        quint32 n = 0;
        m_in >> n;
        check();
        return n;
    }
    template <typename E>
    E enumOf(quint8 v, quint8 last) {
        require(v <= last);
        return E(v);
    }

    Page page() {
        Page page;
        qint32 id = 0;
        QSizeF mm;
        quint8 orientation = 0;
        m_in >> id >> mm >> orientation;
        check();
        require(id >= 0 && id <= QPageSize::LastPageSize && mm.width() > 0 && mm.height() > 0);
        page.paper = id == QPageSize::Custom ? QPageSize(mm, QPageSize::Millimeter)
                                             : QPageSize(QPageSize::PageSizeId(id));
        page.orientation =
            enumOf<QPageLayout::Orientation>(orientation, quint8(QPageLayout::Landscape));
        const quint32 items = count();
        for (quint32 i = 0; i < items; ++i) page.items.push_back(item());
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
                m_in >> t.name >> t.rect >> t.text;
                t.font = font();
                m_in >> align >> t.wordWrap;
                t.align = Qt::Alignment::fromInt(int(align));
                t.frame = frame();
                m_in >> t.fill >> t.gapX >> t.gapY;
                check();
                return t;
            }
            case TagPicture: {
                Picture p;
                quint32 blob = 0;
                m_in >> p.name >> p.rect >> blob >> p.stretch >> p.keepAspect >> p.center;
                check();
                require(blob < quint32(m_blobs.size()));
                p.data = m_blobs[blob];
                p.frame = frame();
                return p;
            }
            case TagLine: {
                Line l;
                quint8 style = 0;
                m_in >> l.name >> l.from >> l.to >> l.color >> l.width >> style;
                check();
                l.style = enumOf<LineStyle>(style, quint8(LineStyle::Double));
                return l;
            }
            case TagRect: {
                Rect r;
                m_in >> r.name >> r.rect >> r.fill;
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
        require(sides <= AllSides);
        f.sides = sides;
        f.style = enumOf<LineStyle>(style, quint8(LineStyle::Double));
        return f;
    }

    Font font() {
        Font f;
        m_in >> f.family >> f.size >> f.bold >> f.italic >> f.underline >> f.color;
        check();
        return f;
    }

    QDataStream& m_in;
    const QString& m_path;
    QList<QByteArray> m_blobs;
};

}  // namespace

void savePrepared(const Document& doc, const QString& path) {
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        Writer(out).document(doc);
    }
    body = qCompress(body, 6);

    QSaveFile file(path);
    const Error cannot(QStringLiteral("No se puede escribir el archivo %1").arg(shown(path)));
    if (!file.open(QIODevice::WriteOnly)) throw cannot;
    QDataStream out(&file);
    out.setVersion(kStreamVersion);
    out.writeRawData(kMagic.constData(), int(kMagic.size()));
    out << kPreparedVersion << quint64(body.size());
    const QByteArray hash = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    out.writeRawData(hash.constData(), int(hash.size()));
    out.writeRawData(body.constData(), int(body.size()));
    if (out.status() != QDataStream::Ok || !file.commit()) throw cannot;
}

Document loadPrepared(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se puede leer el archivo %1.").arg(shown(path)));
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith(kMagic)) throw notOne(path);

    QDataStream head(bytes);
    head.setVersion(kStreamVersion);
    head.skipRawData(int(kMagic.size()));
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
    if (size != quint64(bytes.size() - bodyAt)) throw damaged(path);
    const QByteArray body = bytes.mid(bodyAt);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != hash) throw damaged(path);

    const QByteArray plain = qUncompress(body);
    if (plain.isEmpty()) throw damaged(path);
    QDataStream in(plain);
    in.setVersion(kStreamVersion);
    return Reader(in, path).document();
}

}  // namespace Report
