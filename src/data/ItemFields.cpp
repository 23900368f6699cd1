/*
 * Builds each competence's item field names once, on first use, and returns that same list on
 * every later call.
 */
#include "data/ItemFields.h"

namespace ItemFields {

namespace {

// Each number in parts is one block's item count. For example, prefix "le" with {9, 8} gives le11
// to le19, then le21 to le28. A block's tenth item ends in "a", so the 10 items of lc's third
// block run from lc31 to lc3a.
QStringList fieldsOf(const char* prefix, std::initializer_list<int> parts) {
    QStringList out;
    int part = 1;
    for (int n : parts) {
        for (int i = 1; i <= n; ++i) {
            const QChar item = i < 10 ? QChar('0' + i) : QChar('a');
            out << QString::fromLatin1(prefix) + QChar('0' + part) + item;
        }
        ++part;
    }
    return out;
}

}  // namespace

const QStringList& of(Competence c) {
    static const QStringList ma = fieldsOf("ma", {5, 5, 6, 4, 5, 4, 6});
    static const QStringList ct = fieldsOf("ct", {3, 6, 4, 6, 6, 5, 6, 4});
    static const QStringList lc = fieldsOf("lc", {7, 6, 10, 8, 5});
    static const QStringList le = fieldsOf("le", {9, 8});
    switch (c) {
        case Competence::MA:
            return ma;
        case Competence::CT:
            return ct;
        case Competence::LC:
            return lc;
        case Competence::LE:
            // LE leaves the switch and is returned after it.
            break;
    }
    return le;
}

}  // namespace ItemFields
