#include "platform/Settings.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/Error.h"

namespace Settings {

QString filePath() {
    const QString fromEnv = qEnvironmentVariable("TOLVANER_CONFIG");
    if (!fromEnv.isEmpty()) return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/tolvaner/tolvaner.ini";
}

std::unique_ptr<QSettings> open() {
    return std::make_unique<QSettings>(filePath(), QSettings::IniFormat);
}

QString value(const char* key, const QString& fallback) {
    return open()->value(key, fallback).toString();
}

QString secret(const char* key) {
    const QString v = value(key);
    if (v.isEmpty())
        throw Error(QStringLiteral("Falta el valor «%1» en el archivo de configuración %2.")
                        .arg(QString::fromLatin1(key), QDir::toNativeSeparators(filePath())));
    return v;
}

static QString defaultDataDir(const char* windowsPath, const char* name) {
#ifdef Q_OS_WIN
    Q_UNUSED(name);
    return QString::fromLatin1(windowsPath);
#else
    Q_UNUSED(windowsPath);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/tolvaner/" +
           QString::fromLatin1(name);
#endif
}

QString installDir() {
    return QDir::cleanPath(value(kInstallDir, defaultDataDir("C:/tolvadir", "tolvadir")));
}

QString stagingDir() {
    return QDir::cleanPath(value(kStagingDir, defaultDataDir("C:/Trasvadel", "Trasvadel")));
}

QString databasePath() { return installDir() + "/" + kDatabaseFileName; }

QString keyStorageDir() { return installDir() + "/temp"; }

QString inUseLockPath(const QString& databasePath) { return databasePath + ".lock"; }

}  // namespace Settings
