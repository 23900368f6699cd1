#include "data/StoredRow.h"

#include <cstring>

namespace {

quint32 readWord(const char* p) {
    quint32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

int StoredRow::size() const { return m_bytes.isEmpty() ? 0 : int(readWord(m_bytes.constData())); }

StoredRow::Type StoredRow::type(int i) const {
    if (i < 0 || i >= size()) return Null;
    const int n = size();
    return Type(quint8(m_bytes.at(int(sizeof(quint32)) * (1 + n) + i)));
}

const char* StoredRow::payload() const {
    const int n = size();
    return m_bytes.constData() + sizeof(quint32) * (1 + n) + n;
}

quint32 StoredRow::end(int i) const {
    return readWord(m_bytes.constData() + sizeof(quint32) * (1 + i));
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
    StoredRow row;
    row.m_bytes.reserve(qsizetype(sizeof(quint32) * (1 + n) + n) + m_payload.size());
    row.m_bytes.append(reinterpret_cast<const char*>(&n), sizeof n);
    row.m_bytes.append(reinterpret_cast<const char*>(m_ends.constData()),
                       qsizetype(sizeof(quint32) * n));
    row.m_bytes.append(m_types);
    row.m_bytes.append(m_payload);
    // Kept for the next row with their room.
    m_payload.truncate(0);
    m_ends.clear();
    m_types.truncate(0);
    return row;
}
