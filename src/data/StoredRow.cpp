/*
 * Packs one row's values into a single byte block and reads them back in place. Builder collects
 * each value as a part, and finish() writes the count word, the end offsets, one type byte per
 * value and then the payload. Each reader finds a value's slice between the previous value's end
 * and its own. The reader decodes a value only when that value is asked for.
 */
#include "data/StoredRow.h"

#include <cstring>

namespace {

// The words sit at any byte offset in the block, so they are copied out rather than read through a
// cast pointer.
quint32 readWord(const char* p) {
    quint32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// This is the high bit of the count word: when set, the ends are two bytes wide. size() masks it
// off to get the count.
constexpr quint32 kNarrowEnds = 0x80000000u;

}  // namespace

// A default or empty row has size 0. type(), and through it every reader, checks the range before
// endWidth() reads the first word.
int StoredRow::size() const {
    return m_bytes.isEmpty() ? 0 : int(readWord(m_bytes.constData()) & ~kNarrowEnds);
}

int StoredRow::endWidth() const {
    return readWord(m_bytes.constData()) & kNarrowEnds ? int(sizeof(quint16))
                                                       : int(sizeof(quint32));
}

StoredRow::Type StoredRow::type(int i) const {
    if (i < 0 || i >= size()) return Null;
    const int n = size();
    // The type bytes follow the count word and all the ends. For 3 values with narrow ends, value
    // i's type is at byte 4 + 2*3 + i.
    return Type(quint8(m_bytes.at(int(sizeof(quint32)) + endWidth() * n + i)));
}

const char* StoredRow::payload() const {
    const int n = size();
    return m_bytes.constData() + sizeof(quint32) + endWidth() * n + n;
}

quint32 StoredRow::end(int i) const {
    const char* at = m_bytes.constData() + sizeof(quint32) + endWidth() * i;
    if (endWidth() == int(sizeof(quint32))) return readWord(at);
    quint16 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Value i spans [end(i-1), end(i)) of the payload, and the first value starts at 0.
quint32 StoredRow::begin(int i) const { return i == 0 ? 0 : end(i - 1); }

QByteArrayView StoredRow::bytes(int i) const {
    const Type t = type(i);
    // Null, numbers and out-of-range indexes give an empty view.
    if (t != Text && t != Blob) return {};
    const quint32 b = begin(i);
    return QByteArrayView(payload() + b, qsizetype(end(i) - b));
}

qint64 StoredRow::integer(int i) const {
    if (type(i) != Integer) return 0;
    qint64 v;
    std::memcpy(&v, payload() + begin(i), sizeof v);
    return v;
}

double StoredRow::real(int i) const {
    if (type(i) != Float) return 0;
    double v;
    std::memcpy(&v, payload() + begin(i), sizeof v);
    return v;
}

QVariant StoredRow::value(int i) const {
    switch (type(i)) {
        case Null:
            return QVariant();
        case Integer:
            return QVariant(qlonglong(integer(i)));
        case Float:
            return QVariant(real(i));
        case Text: {
            const QByteArrayView b = bytes(i);
            return QVariant(QString::fromUtf8(b.data(), b.size()));
        }
        case Blob: {
            const QByteArrayView b = bytes(i);
            return QVariant(QByteArray(b.data(), b.size()));
        }
    }
    return QVariant();
}

StoredRow StoredRow::Builder::finish() {
    // The next row starts empty, whatever happens here.
    const struct Clear {
        std::vector<Part>& parts;
        ~Clear() { parts.clear(); }
    } clear{m_parts};
    const quint32 n = quint32(m_parts.size());
    quint64 payload = 0;
    for (const Part& part : m_parts) payload += part.size;
    // For example, two texts of 40000 bytes total 80000, which is above 0xffff, so the row uses
    // four-byte ends. A total of 65535 or less fits two-byte ends.
    const bool narrow = payload <= 0xffff;
    const qsizetype width = narrow ? sizeof(quint16) : sizeof(quint32);
    StoredRow row;
    row.m_bytes = QByteArray(qsizetype(sizeof(quint32)) + (width + 1) * n + qsizetype(payload),
                             Qt::Uninitialized);
    char* ends = row.m_bytes.data();
    const quint32 head = n | (narrow ? kNarrowEnds : 0);
    std::memcpy(ends, &head, sizeof head);
    ends += sizeof head;
    char* types = ends + width * n;
    char* out = types + n;
    quint32 end = 0;
    for (const Part& part : m_parts) {
        end += part.size;
        if (narrow) {
            const quint16 half = quint16(end);
            std::memcpy(ends, &half, sizeof half);
        } else {
            std::memcpy(ends, &end, sizeof end);
        }
        ends += width;
        *types++ = char(part.type);
        if (part.size > 0) {
            // A number is copied from its own word. A text or blob is copied from the caller's
            // bytes, which must still be valid here.
            std::memcpy(out, part.bytes ? part.bytes : reinterpret_cast<const char*>(&part.word),
                        part.size);
            out += part.size;
        }
    }
    return row;
}
