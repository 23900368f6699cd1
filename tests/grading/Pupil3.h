#pragma once

#include <QStringList>

// The 3rd-year key written out here on its own, so that a wrong row in the
// program's cell table shows up as a wrong point.
namespace Pupil3 {

// Per item, in the order the cells stand (the expression block: dictation,
// language knowledge, written marks): o open, L list, a letter the key of a
// choice item.
inline const char* const kKey[3] = {
    "BoCBoCoAoBoooooABBCoBoCBA",  // mathematics, 25
    "CoBoCoCACABoCoCA",           // comprehension, 16
    "LLLLLAooACooCLLLLL",         // expression, 18
};

// Item fields in the same order.
inline QStringList fields(int block) {
    auto run = [](const char* prefix, int part, int count) {
        QStringList out;
        for (int i = 1; i <= count; ++i)
            out << QStringLiteral("%1%2%3").arg(prefix).arg(part).arg(i);
        return out;
    };
    switch (block) {
        case 0:
            return run("ma", 1, 5) + run("ma", 2, 5) + run("ma", 3, 5) + run("ma", 4, 5) +
                   run("ma", 5, 5);
        case 1:
            return run("cl", 1, 8) + run("cl", 2, 8);
        default:
            return run("le", 3, 5) + run("le", 4, 8) + run("le", 5, 5);
    }
}

// Cell names in the same order.
inline QStringList names(int block) {
    QStringList out;
    auto run = [&out](const char* prefix, int count) {
        for (int i = 1; i <= count; ++i) out << QStringLiteral("%1%2").arg(prefix).arg(i);
    };
    if (block == 0) run("ma", 25);
    if (block == 1) run("cl", 16);
    if (block == 2) {
        run("xx", 5);
        run("le", 8);
        run("yy", 5);
    }
    return out;
}

inline QStringList allFields() { return fields(0) + fields(1) + fields(2); }
inline QStringList allNames() { return names(0) + names(1) + names(2); }
inline QByteArray allKeys() { return QByteArray(kKey[0]) + kKey[1] + kKey[2]; }

// The items of each list, as the form must offer them.
inline const QStringList kFifths{"0", "0,2", "0,4", "0,6", "0,8", "1"};
inline const QStringList kTenths{"0",   "0,1", "0,2", "0,3", "0,4", "0,5", "0,6",
                                 "0,7", "0,8", "0,9", "1",   "1,1", "1,2", "1,3",
                                 "1,4", "1,5", "1,6", "1,7", "1,8", "1,9", "2"};
inline const QStringList kHalves{"0", "0,5", "1", "1,5", "2"};
inline QStringList listItems(const QString& name) {
    if (name == QLatin1String("yy5")) return kHalves;
    if (name == QLatin1String("xx5") || name.startsWith(QLatin1String("yy"))) return kTenths;
    return kFifths;
}

}  // namespace Pupil3
