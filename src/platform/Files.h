#pragma once

#include <QString>

// File and folder helpers standing in for the shell's operations.
namespace Files {

// Deletes a file, or a folder with everything below it, or the files that
// match a mask ("folder/*.*"), without asking. Returns 0 on success, else a
// non-zero code; never throws.
int XDelete(const QString& path);

// Whether a folder may be deleted with its contents: it must be set and
// absolute, and be neither the root, the home folder, the installation folder
// nor a folder that contains it.
bool isDeletableFolder(const QString& folder, const QString& installDir);

// The program's own file name on this platform ("interno" -> "interno.exe" on
// Windows).
QString programFileName(const QString& baseName);

}  // namespace Files
