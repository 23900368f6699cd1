#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtEndian>
#include <cmath>

#include "report/PageModel.h"

// The binary form of prepared pages, in memory and in the program's file:
// numbers little-endian; counts, lengths and indexes in 7-bit groups, low
// first, the high bit saying that more follow; texts in UTF-8 after their
// length in bytes.
namespace Report {

class ByteWriter {
public:
    explicit ByteWriter(QByteArray& out) : m_out(out) {}

    void u8(quint8 v) { m_out.append(char(v)); }
    void count(quint64 v) {
        while (v >= 0x80) {
            m_out.append(char(v | 0x80));
            v >>= 7;
        }
        m_out.append(char(v));
    }
    void f64(double v) {
        char b[8];
        qToLittleEndian(v, b);
        m_out.append(b, 8);
    }
    void u16(quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        m_out.append(b, 2);
    }
    void text(const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        count(quint64(utf8.size()));
        m_out.append(utf8);
    }
    void bytes(QByteArrayView b) {
        count(quint64(b.size()));
        m_out.append(b);
    }
    void color(const QColor& c) {
        // Reports use RGB colours; any other is kept as its RGB value.
        if (!c.isValid()) {
            u8(0);
            return;
        }
        const QRgba64 v = c.rgba64();
        u8(1);
        u16(v.red());
        u16(v.green());
        u16(v.blue());
        u16(v.alpha());
    }
    void rect(const QRectF& r) {
        f64(r.x());
        f64(r.y());
        f64(r.width());
        f64(r.height());
    }
    void point(const QPointF& p) {
        f64(p.x());
        f64(p.y());
    }

private:
    QByteArray& m_out;
};

// Reads what ByteWriter wrote. Any value out of its range, or a read past the
// end, makes it fail: what was read is then of no use.
class ByteReader {
public:
    explicit ByteReader(QByteArrayView in) : m_p(in.data()), m_end(in.data() + in.size()) {}

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_p == m_end; }
    qsizetype remaining() const { return m_end - m_p; }
    bool fail() {
        m_ok = false;
        m_p = m_end;
        return false;
    }
    bool require(bool condition) { return condition || fail(); }

    quint8 u8() {
        if (m_p == m_end) return fail();
        return quint8(*m_p++);
    }
    quint64 count(quint64 most) {
        quint64 v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_p == m_end) return fail();
            const quint8 b = quint8(*m_p++);
            v |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                if (v > most) return fail();
                return v;
            }
        }
        return fail();
    }
    double f64() {
        if (m_end - m_p < 8) return fail();
        const double v = qFromLittleEndian<double>(m_p);
        m_p += 8;
        return v;
    }
    // A size or place in report units.
    double coordinate() {
        const double v = f64();
        require(std::isfinite(v) && std::abs(v) <= PageLimits::kCoordinate);
        return v;
    }
    quint16 u16() {
        if (m_end - m_p < 2) return fail();
        const quint16 v = qFromLittleEndian<quint16>(m_p);
        m_p += 2;
        return v;
    }
    QString text(quint32 mostChars) {
        // UTF-8 takes at most three bytes for each UTF-16 character.
        const quint64 n = count(quint64(mostChars) * 3);
        if (!m_ok || quint64(m_end - m_p) < n) return fail(), QString();
        QString s = QString::fromUtf8(m_p, qsizetype(n));
        m_p += n;
        require(s.size() <= qsizetype(mostChars));
        return s;
    }
    QByteArray bytes(quint64 most) {
        const quint64 n = count(most);
        if (!m_ok || quint64(m_end - m_p) < n) return fail(), QByteArray();
        QByteArray b(m_p, qsizetype(n));
        m_p += n;
        return b;
    }
    QColor color() {
        switch (u8()) {
            case 0:
                return QColor();
            case 1: {
                const quint16 r = u16(), g = u16(), b = u16(), a = u16();
                return QColor::fromRgba64(r, g, b, a);
            }
        }
        fail();
        return QColor();
    }
    QRectF rect() {
        const double x = coordinate(), y = coordinate(), w = coordinate(), h = coordinate();
        return QRectF(x, y, w, h);
    }
    QPointF point() {
        const double x = coordinate(), y = coordinate();
        return QPointF(x, y);
    }

private:
    const char* m_p;
    const char* m_end;
    bool m_ok = true;
};

}  // namespace Report
