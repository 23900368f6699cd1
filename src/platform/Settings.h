#pragma once

#include <QSettings>
#include <QString>
#include <memory>

// The settings file tolvaner.ini: found through TOLVANER_CONFIG, else in the
// user's configuration folder. Secrets live only here, never in the code.
namespace Settings {

// Keys of the settings file.
inline constexpr const char* kInstallDir = "paths/install";
inline constexpr const char* kStagingDir = "paths/staging";
inline constexpr const char* kDatabaseKey = "database/key";
inline constexpr const char* kArchivePassword = "archive/password";
inline constexpr const char* kSftpHost = "sftp/host";
inline constexpr const char* kSftpPort = "sftp/port";
inline constexpr const char* kSftpUser = "sftp/user";
inline constexpr const char* kSftpPassword = "sftp/password";
inline constexpr const char* kSftpHostKey = "sftp/hostkey";  // optional pinned key (SHA256 fingerprint)
inline constexpr const char* kSftpTimeout = "sftp/timeout";  // seconds
inline constexpr const char* kEscuelaDriver = "escuela/driver";
inline constexpr const char* kEscuelaDatabase = "escuela/database";
inline constexpr const char* kEscuelaUser = "escuela/user";
inline constexpr const char* kEscuelaPassword = "escuela/password";
inline constexpr const char* kEscuelaOptions = "escuela/options";

inline constexpr const char* kDatabaseFileName = "tolvdb.ABS";

// Path of the settings file in use.
QString filePath();

// A fresh view of the settings file (re-read on every call, so that a test
// or the set-up can change the file while the program runs).
std::unique_ptr<QSettings> open();

QString value(const char* key, const QString& fallback = {});

// A secret: throws Error naming the key (never the value) when it is unset.
QString secret(const char* key);

// Installation folder ("C:/tolvadir" on Windows, the user's data folder
// elsewhere), staging folder ("C:/Trasvadel" on Windows), the database file
// and the SSH key storage folder "temp" inside the installation folder.
QString installDir();
QString stagingDir();
QString databasePath();
QString keyStorageDir();

// The file beside a database on which every program that has that database
// open holds a shared lock: the installer replaces the database only while
// it can lock that file exclusively.
QString inUseLockPath(const QString& databasePath);

}  // namespace Settings
