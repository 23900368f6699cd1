#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>

namespace Files {

int XDelete(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        QDir dir = info.dir();
        if (!dir.exists()) return 2;
        int failures = 0;
        const auto entries = dir.entryInfoList(
            {name == QLatin1String("*.*") ? QStringLiteral("*") : name},
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& e : entries) {
            const bool ok = e.isDir() && !e.isSymLink()
                                ? QDir(e.absoluteFilePath()).removeRecursively()
                                : QFile::remove(e.absoluteFilePath());
            if (!ok) ++failures;
        }
        return failures ? 1 : 0;
    }
    if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively() ? 0 : 1;
    if (info.exists() || info.isSymLink()) return QFile::remove(path) ? 0 : 1;
    return 2;
}

static QString canonicalOrClean(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

bool isDeletableFolder(const QString& folder, const QString& installDir) {
    if (folder.trimmed().isEmpty() || QDir::isRelativePath(folder)) return false;
    const QString target = canonicalOrClean(folder);
    if (QDir(target).isRoot()) return false;
    for (const QFileInfo& drive : QDir::drives())
        if (target.compare(canonicalOrClean(drive.absoluteFilePath()), Qt::CaseInsensitive) == 0)
            return false;
    const auto same = [](const QString& a, const QString& b) {
#ifdef Q_OS_WIN
        return a.compare(b, Qt::CaseInsensitive) == 0;
#else
        return a == b;
#endif
    };
    if (same(target, canonicalOrClean(QDir::homePath()))) return false;
    const QString install = canonicalOrClean(installDir);
    if (same(target, install)) return false;
    // A folder that contains the installation folder.
    const QString prefix = target.endsWith(QLatin1Char('/')) ? target : target + QLatin1Char('/');
#ifdef Q_OS_WIN
    if (install.startsWith(prefix, Qt::CaseInsensitive)) return false;
#else
    if (install.startsWith(prefix)) return false;
#endif
    return true;
}

QString programFileName(const QString& baseName) {
#ifdef Q_OS_WIN
    return baseName + QStringLiteral(".exe");
#else
    return baseName;
#endif
}

}  // namespace Files
