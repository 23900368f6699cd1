#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstring>
#include <vector>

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

    // Put together value by value, in column order, then taken by finish(),
    // which makes the row's block in one piece of the exact size: the bytes
    // of a text or a blob are copied only then, once, so they must stay
    // valid until finish() (as the engine's do until its next step).
    class Builder {
    public:
        void addNull() { m_parts.push_back({Null, 0, nullptr, 0}); }
        void addInteger(qint64 v) { addWord(Integer, &v); }
        void addReal(double v) { addWord(Float, &v); }
        void addText(const char* p, int n) { addBytes(Text, p, n); }
        void addBlob(const char* p, int n) { addBytes(Blob, p, n); }
        StoredRow finish();

    private:
        struct Part {
            Type type;
            quint32 size;
            const char* bytes;  // a text's or a blob's
            quint64 word;       // a number's
        };
        template <typename T>
        void addWord(Type type, const T* v) {
            static_assert(sizeof(T) == sizeof(quint64));
            Part part{type, sizeof(T), nullptr, 0};
            std::memcpy(&part.word, v, sizeof(T));
            m_parts.push_back(part);
        }
        void addBytes(Type type, const char* p, int n) {
            m_parts.push_back({type, quint32(n > 0 ? n : 0), p, 0});
        }
        // Kept from one row to the next with its room.
        std::vector<Part> m_parts;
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
