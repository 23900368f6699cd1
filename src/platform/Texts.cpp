/*
 * Strips characters of code 32 or less from both ends by moving two indexes inward, then returns
 * only the part between them.
 */
#include "platform/Texts.h"

namespace Texts {

QString trimmed(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 32) ++start;
    while (end > start && text.at(end - 1).unicode() <= 32) --end;
    return text.mid(start, end - start);
}

}  // namespace Texts
