#pragma once

#include <QList>
#include <QString>

// File and folder helpers standing in for the shell's operations.
namespace Files {

// Deletes a file, or a folder with everything below it, or the files that
// match a mask ("folder/*.*"), without asking. Returns 0 on success, else a
// non-zero code; never throws.
int XDelete(const QString& path);

// A file that a folder to be deleted must not be nor hold, and what the
// user calls it ("el archivo de configuración").
struct KeptFile {
    QString path;
    QString what;
};

// Why a folder may not be deleted with its contents, in words for the user;
// empty when it may. It must be set and absolute, and be neither the root,
// the home folder, the installation folder, a folder that contains it, nor
// one of the files given or a folder that holds one.
QString whyNotDeletable(const QString& folder, const QString& installDir,
                        const QList<KeptFile>& keep = {});
bool isDeletableFolder(const QString& folder, const QString& installDir,
                       const QList<KeptFile>& keep = {});

// Puts a file in another's place in one step (both on the same disk) and
// writes the change of the folder to the disk, so that after a power cut the
// folder holds one of the two, whole. Empty when done, else the system's
// reason; a folder that cannot be written to the disk leaves the change to
// the system's own time.
QString replaceFile(const QString& from, const QString& to);

// Whether a file still open in this program can be replaced that way. Windows
// refuses to rename over a file that the database engine holds open.
constexpr bool replacesOpenFiles() {
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

// The program's own file name on this platform ("interno" -> "interno.exe" on
// Windows).
QString programFileName(const QString& baseName);

}  // namespace Files
