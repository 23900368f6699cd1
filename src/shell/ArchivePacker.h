#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Packs the database files of a folder into a zip archive: deflate at level 9,
// traditional PKWARE encryption under the archive password (the authority's
// side reads that scheme), each entry named by its file name.
class ArchivePacker {
public:
    // Percent done, 0 to 100, rising.
    using Progress = std::function<void(int percent)>;

    // Packs every ordinary file of `folder` that matches `mask` (as the file
    // system of the installation folder matches it, without regard to case)
    // into `archivePath`, replacing an archive of that name. Returns the names
    // packed. Throws Error (with no secret in its text) when nothing matches,
    // a file cannot be read or the archive cannot be written; no partial
    // archive is left then. Leftovers of earlier packs of the same archive
    // that were killed midway are removed first.
    static QStringList pack(const QString& folder, const QString& mask, const QString& archivePath,
                            const QString& password, const Progress& progress = {});
};
