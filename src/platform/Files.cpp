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

QString whyNotDeletable(const QString& folder, const QString& installDir,
                        const QList<KeptFile>& keep) {
    if (folder.trimmed().isEmpty()) return QStringLiteral("el valor está vacío");
    if (QDir::isRelativePath(folder)) return QStringLiteral("no es una ruta completa");
    const QString target = canonicalOrClean(folder);
    if (QDir(target).isRoot()) return QStringLiteral("es la carpeta raíz");
    for (const QFileInfo& drive : QDir::drives())
        if (target.compare(canonicalOrClean(drive.absoluteFilePath()), Qt::CaseInsensitive) == 0)
            return QStringLiteral("es la carpeta raíz");
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity names = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity names = Qt::CaseSensitive;
#endif
    const QString prefix = target.endsWith(QLatin1Char('/')) ? target : target + QLatin1Char('/');
    const auto isOrHolds = [&](const QString& path) {
        const QString p = canonicalOrClean(path);
        return p.compare(target, names) == 0 || p.startsWith(prefix, names);
    };
    if (target.compare(canonicalOrClean(QDir::homePath()), names) == 0)
        return QStringLiteral("es la carpeta personal del usuario");
    const QString install = canonicalOrClean(installDir);
    if (install.compare(target, names) == 0) return QStringLiteral("es la carpeta de instalación");
    if (isOrHolds(install)) return QStringLiteral("contiene la carpeta de instalación");
    for (const KeptFile& file : keep)
        if (!file.path.isEmpty() && isOrHolds(file.path))
            return (canonicalOrClean(file.path).compare(target, names) == 0
                        ? QStringLiteral("es ")
                        : QStringLiteral("contiene ")) +
                   file.what;
    return {};
}

bool isDeletableFolder(const QString& folder, const QString& installDir,
                       const QList<KeptFile>& keep) {
    return whyNotDeletable(folder, installDir, keep).isEmpty();
}

QString programFileName(const QString& baseName) {
#ifdef Q_OS_WIN
    return baseName + QStringLiteral(".exe");
#else
    return baseName;
#endif
}

}  // namespace Files
