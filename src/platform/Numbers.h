#pragma once

#include <QString>
#include <optional>

// Numbers as the program writes and reads them: the decimal separator is the
// comma, fixed here and never taken from the machine's locale.
namespace Numbers {

// Shortest text of a value, up to 15 significant digits, no trailing zeros:
// 6.3 -> "6,3", 7 -> "7", 0.5 -> "0,5".
QString toText(double value);

// Reads "6,3", "0,5", "7" (surrounding blanks ignored); nullopt when the text
// is not a number. A point is not accepted as separator.
std::optional<double> fromText(const QString& text);

// As fromText, but throws Error naming the text when it is not a number.
double parse(const QString& text);

// The text of a mark that cannot be given: its competence was not sat, or
// nobody counts towards the figure.
inline const QString kNotSat = QStringLiteral("---");

}  // namespace Numbers
