#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// A row as the engine returned it, kept in one compact block: a value is
// turned into a QVariant or a text only when it is read. A table of
// thousands of rows of 130 fields costs a block per row instead of a
// QVariant per field.
class StoredRow {
public:
    // The engine's storage classes.
    enum Type : quint8 { Null, Integer, Float, Text, Blob };

    StoredRow() = default;
    bool isEmpty() const { return m_bytes.isEmpty(); }
    int size() const;
    Type type(int i) const;  // Null when out of range
    // The value as the engine gives it: qlonglong, double, QString,
    // QByteArray; invalid for Null or out of range.
    QVariant value(int i) const;
    // The bytes of a text (UTF-8) or a blob.
    QByteArrayView bytes(int i) const;
    qint64 integer(int i) const;
    double real(int i) const;

    // Put together value by value, in column order, then taken by finish().
    class Builder {
    public:
        void addNull() { add(Null, nullptr, 0); }
        void addInteger(qint64 v) { add(Integer, reinterpret_cast<const char*>(&v), sizeof v); }
        void addReal(double v) { add(Float, reinterpret_cast<const char*>(&v), sizeof v); }
        void addText(const char* p, int n) { add(Text, p, n); }
        void addBlob(const char* p, int n) { add(Blob, p, n); }
        StoredRow finish();

    private:
        void add(Type type, const char* p, int n);
        QByteArray m_payload;
        QList<quint32> m_ends;
        QByteArray m_types;
    };

private:
    // [count: quint32][ends: count x quint16 or quint32][types: count x
    // quint8][payload]; the ends take two bytes each when the payload is
    // shorter than 64 KiB (the count's high bit says so).
    int endWidth() const;
    const char* payload() const;
    quint32 begin(int i) const;
    quint32 end(int i) const;
    QByteArray m_bytes;
};
