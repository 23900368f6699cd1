#pragma once

#include <QStringList>

// The 6th-year key and one realistic pupil, written out here on their own so
// that a wrong row in the program's cell table shows up as a wrong point.
namespace Pupil6 {

// Per item: o open, L list, a letter the key of a choice item.
inline const char* const kKey[4] = {
    "oAoDooCAooBoooABoCDCDADCoBooCoooBooCoLoo",  // science and technology, 40
    "CBBCBoLoCoDDCBCoDAooBAoooAoooBoBBoC",       // mathematics, 35
    "CBCBADCLDADBCACLDDDAAADBLACDDCLCDLBB",      // comprehension, 36
    "LoLLoLoLoLLLLLooo",                         // expression, 17
};

inline const char* const kPrefix[4] = {"ct", "ma", "lc", "le"};
inline const QList<QList<int>> kParts{
    {3, 6, 4, 6, 6, 5, 6, 4}, {5, 5, 6, 4, 5, 4, 6}, {7, 6, 10, 8, 5}, {9, 8}};

// Item fields of a competence in item order: part digit, then place 1-9 or a.
inline QStringList fields(int block) {
    QStringList out;
    int part = 1;
    for (int n : kParts[block]) {
        for (int i = 1; i <= n; ++i)
            out << QStringLiteral("%1%2%3")
                       .arg(QLatin1String(kPrefix[block]))
                       .arg(part)
                       .arg(i == 10 ? QStringLiteral("a") : QString::number(i));
        ++part;
    }
    return out;
}

// The pupil's answers, item by item.
inline QStringList answers(int block) {
    static const char* const kAnswers[4] = {
        "1 A 0 D 1 X B A 1 1 B 0 1 1 A C 1 C D C A A D C 1 B 0 1 C 1 1 0 B 1 X C 1 0,5 0 1",
        "C B A C B 1 X 0 C 1 D D C B X 1 D A 1 0 B C 1 X 1 A 1 1 0 B 1 B D 1 C",
        "C B C B A D C 1 D A D B C A C 0,5 D D D A A B D B 1 A C D D C X C D 0 B A",
        "1 1 0,5 1 0 X 1 0,5 1 1 1 0 X 0,5 1 0 X",
    };
    return QString::fromLatin1(kAnswers[block]).split(QLatin1Char(' '));
}

// Worked out by hand from the key above.
inline const double kSums[4] = {29.5, 26.0, 31.5, 9.5};

}  // namespace Pupil6
