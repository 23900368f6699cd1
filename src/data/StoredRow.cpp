#include "data/StoredRow.h"

#include <cstring>

namespace {

quint32 readWord(const char* p) {
    quint32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr quint32 kNarrowEnds = 0x80000000u;

}  // namespace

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

quint32 StoredRow::begin(int i) const { return i == 0 ? 0 : end(i - 1); }

QByteArrayView StoredRow::bytes(int i) const {
    const Type t = type(i);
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

void StoredRow::Builder::add(Type type, const char* p, int n) {
    if (n > 0) m_payload.append(p, n);
    m_ends.append(quint32(m_payload.size()));
    m_types.append(char(type));
}

StoredRow StoredRow::Builder::finish() {
    const quint32 n = quint32(m_ends.size());
    const bool narrow = m_payload.size() <= 0xffff;
    const qsizetype width = narrow ? sizeof(quint16) : sizeof(quint32);
    StoredRow row;
    row.m_bytes.reserve(qsizetype(sizeof(quint32)) + (width + 1) * n + m_payload.size());
    const quint32 head = n | (narrow ? kNarrowEnds : 0);
    row.m_bytes.append(reinterpret_cast<const char*>(&head), sizeof head);
    if (narrow) {
        const qsizetype at = row.m_bytes.size();
        row.m_bytes.resize(at + width * n);
        char* out = row.m_bytes.data() + at;
        for (quint32 e : std::as_const(m_ends)) {
            const quint16 half = quint16(e);
            std::memcpy(out, &half, sizeof half);
            out += sizeof half;
        }
    } else {
        row.m_bytes.append(reinterpret_cast<const char*>(m_ends.constData()),
                           qsizetype(sizeof(quint32) * n));
    }
    row.m_bytes.append(m_types);
    row.m_bytes.append(m_payload);
    // Kept for the next row with their room.
    m_payload.truncate(0);
    m_ends.clear();
    m_types.truncate(0);
    return row;
}
