#pragma once

#include <QString>

#include "report/PageModel.h"

// The program's own file of a prepared report: every page as it was shown
// (texts edited in the preview included) and its outline, to be opened in
// the preview again, printed and exported, without the database.
namespace Report {

// The file name's suffix, without the dot.
inline constexpr char kPreparedSuffix[] = "tvi";
// The current version of the format; a file of a later one is refused, one
// of an earlier one opens as it was saved.
inline constexpr quint32 kPreparedVersion = 2;

// Writes the document; the file is replaced whole or not at all. Throws
// Error naming the file when it cannot be written.
void savePrepared(const Document& doc, const QString& path);

// Reads a document written by savePrepared. Throws Error with the message
// for the user when the file cannot be read, is no prepared report, is
// damaged, or was written by a later version.
Document loadPrepared(const QString& path);

}  // namespace Report
