/*
 * Deletes files, whole folder trees or the entries matching a mask; decides whether a folder may
 * be wiped with its contents; replaces one file by another in a single rename; and gives the
 * program file name for the platform. Paths are compared after canonicalOrClean, so links and dot
 * segments resolve to the same text before any comparison. All the deletability rules live in
 * whyNotDeletable, and isDeletableFolder only tests its result for emptiness.
 */
#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

namespace Files {

int XDelete(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Only the last path segment is taken as a mask; the folder part must exist exactly as
    // written.
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        QDir dir = info.dir();
        // Return codes: 2 when the folder or path is missing, 1 when any removal fails, else 0, so
        // a mask that matches nothing still gives 0.
        if (!dir.exists()) return 2;
        int failures = 0;
        // A filter of "*.*" would only match names that contain a dot, so it becomes "*". Hidden
        // and system entries are included, but "." and ".." never are.
        const auto entries = dir.entryInfoList(
            {name == QLatin1String("*.*") ? QStringLiteral("*") : name},
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& e : entries) {
            // A link to a folder is removed as an entry, not emptied through, so the tree it
            // points to is left alone.
            const bool ok = e.isDir() && !e.isSymLink()
                                ? QDir(e.absoluteFilePath()).removeRecursively()
                                : QFile::remove(e.absoluteFilePath());
            if (!ok) ++failures;
        }
        return failures ? 1 : 0;
    }
    if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively() ? 0 : 1;
    // exists() follows a link and is false for a dangling one, so isSymLink is checked too,
    // letting a broken link still be removed.
    if (info.exists() || info.isSymLink()) return QFile::remove(path) ? 0 : 1;
    return 2;
}

static QString canonicalOrClean(const QString& path) {
    // canonicalFilePath is empty for a path that does not exist; the cleaned absolute path then
    // takes its place, so a missing folder can still be compared.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

QString whyNotDeletable(const QString& folder, const QString& installDir,
                        const QList<KeptFile>& keep) {
    if (folder.trimmed().isEmpty()) return QStringLiteral("el valor está vacío");
    if (QDir::isRelativePath(folder)) return QStringLiteral("no es una ruta completa");
    const QString target = canonicalOrClean(folder);
    if (QDir(target).isRoot()) return QStringLiteral("es la carpeta raíz");
    // Drive roots are compared without regard to case on every platform.
    for (const QFileInfo& drive : QDir::drives())
        if (target.compare(canonicalOrClean(drive.absoluteFilePath()), Qt::CaseInsensitive) == 0)
            return QStringLiteral("es la carpeta raíz");
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity names = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity names = Qt::CaseSensitive;
#endif
    if (target.compare(canonicalOrClean(QDir::homePath()), names) == 0)
        return QStringLiteral("es la carpeta personal del usuario");
    // "es " or "contiene " when the folder is or holds that path; empty else.
    const QString prefix = target.endsWith(QLatin1Char('/')) ? target : target + QLatin1Char('/');
    const auto relation = [&](const QString& path) -> QString {
        const QString p = canonicalOrClean(path);
        if (p.compare(target, names) == 0) return QStringLiteral("es ");
        // The trailing slash on prefix keeps /data/apple from counting as inside /data/app. For
        // the folder /data/app, an install dir of /data/app/bin gives "contiene la carpeta de
        // instalación".
        if (p.startsWith(prefix, names)) return QStringLiteral("contiene ");
        return {};
    };
    if (const QString r = relation(installDir); !r.isEmpty())
        return r + QStringLiteral("la carpeta de instalación");
    for (const KeptFile& file : keep)
        if (const QString r = file.path.isEmpty() ? QString() : relation(file.path); !r.isEmpty())
            return r + file.what;
    return {};
}

bool isDeletableFolder(const QString& folder, const QString& installDir,
                       const QList<KeptFile>& keep) {
    return whyNotDeletable(folder, installDir, keep).isEmpty();
}

QString replaceFile(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
    if (!MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return qt_error_string(int(GetLastError()));
    return {};
#else
    // On POSIX, rename replaces the target in one step when both files are on the same file
    // system.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return qt_error_string(errno);
    const QByteArray folder = QFile::encodeName(QFileInfo(to).absolutePath());
    // An fsync on the folder makes the new directory entry durable. If the folder cannot be
    // opened, the rename still stands and success is returned.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return {};
#endif
}

QString programFileName(const QString& baseName) {
#ifdef Q_OS_WIN
    return baseName + QStringLiteral(".exe");
#else
    return baseName;
#endif
}

}  // namespace Files
