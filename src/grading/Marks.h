#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "platform/Numbers.h"

// A 6th-year pupil's marks from his item points, their rounding and their
// literal grades. Plain code: the reports and the tests call it without a
// database.

// The literal grade of a (rounded) mark; an empty text below 0 or above 10.
QString LiteralNota(double x);

namespace Marks {

// The text of a rounded mark, with the comma: 6.3 -> "6,3", 7 -> "7".
QString markText(double rounded);

inline const QString kNoLiteral = QStringLiteral("------");

struct Mark {
    bool computed = false;
    double value = 0;                 // the rounded mark
    QString text = Numbers::kNotSat;  // "6,2", or "---"
    QString literal = kNoLiteral;     // LiteralNota of the rounded mark, or "------"
};

struct PupilMarks {
    Mark CLC, CLE, CL, CM, CCT, CALI;
};

// One row of "Puntuacion": the text of a field by its name (any case), or
// nullopt for Null.
using PointRow = std::function<std::optional<QString>(const QString& field)>;

// A PointRow over a field -> text map; names compared without regard to
// case, a missing field reads as Null.
PointRow rowFromMap(const QHash<QString, QString>& fields);

// The marks rule for one pupil. An empty PointRow means the pupil has no point
// row: every mark "---". A competence counts as sat when its first item field
// is neither Null nor empty; its items are then read with the comma and
// added. Throws Error when an item of a sat competence is not a number.
PupilMarks pupilMarks(const PointRow& row);

}  // namespace Marks
