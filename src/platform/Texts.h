#pragma once

#include <QString>

namespace Texts {

// A typed value as it is kept: leading and trailing blanks and control
// characters (code 32 or less) removed.
QString trimmed(const QString& text);

}  // namespace Texts
