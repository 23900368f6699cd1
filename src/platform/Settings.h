#pragma once

#include <QHash>
#include <QString>
#include <optional>

// The settings file tolvaner.ini: found through TOLVANER_CONFIG, else in the
// user's configuration folder. Secrets live only here, never in the code.
// The program reads it and never writes it; what it keeps for itself goes
// into a file of its own beside it (keptFilePath).
namespace Settings {

// Keys of the settings file.
inline constexpr const char* kInstallDir = "paths/install";
inline constexpr const char* kStagingDir = "paths/staging";
inline constexpr const char* kDatabaseKey = "database/key";
// The raw key derived from the database key for the installed file (kept by
// the program in its own file; see DatabaseKey).
inline constexpr const char* kDatabaseRawKey = "database/rawkey";
inline constexpr const char* kArchivePassword = "archive/password";
inline constexpr const char* kSftpHost = "sftp/host";
inline constexpr const char* kSftpPort = "sftp/port";
inline constexpr const char* kSftpUser = "sftp/user";
inline constexpr const char* kSftpPassword = "sftp/password";
inline constexpr const char* kSftpHostKey =
    "sftp/hostkey";  // optional pinned key (SHA256 fingerprint)
inline constexpr const char* kSftpTimeout = "sftp/timeout";  // seconds
inline constexpr const char* kEscuelaDriver = "escuela/driver";
inline constexpr const char* kEscuelaDatabase = "escuela/database";
inline constexpr const char* kEscuelaUser = "escuela/user";
inline constexpr const char* kEscuelaPassword = "escuela/password";
inline constexpr const char* kEscuelaOptions = "escuela/options";

inline constexpr const char* kDatabaseFileName = "tolvdb.ABS";

// Path of the settings file in use.
QString filePath();

// The values of a file in the settings' syntax (the README states it), by
// "section/key". A missing file holds none. A line that is neither a section,
// a value, a comment nor blank, or a file that cannot be read, is an Error
// naming the file and the line, never the line's text (it may hold a secret).
QHash<QString, QString> readFile(const QString& path);

// A value of the settings file, read afresh at every call (so that a test or
// the set-up can change the file while the program runs); nullopt when the
// key is not there. Throws Error when the file cannot be read.
std::optional<QString> find(const char* key);
QString value(const char* key, const QString& fallback = {});

// A secret: throws Error naming the key (never the value) when it is unset.
QString secret(const char* key);

// A whole number: fallback when the key is not there; anything but a whole
// number from min to max is an Error naming the key.
int number(const char* key, int fallback, int min, int max);

// Installation folder ("C:/tolvadir" on Windows, the user's data folder
// elsewhere), staging folder ("C:/Trasvadel" on Windows), the database file
// and the SSH key storage folder "temp" inside the installation folder.
// A folder setting that is empty or not a full path is an Error naming the key.
QString installDir();
QString stagingDir();
QString databasePath();
QString keyStorageDir();

// The program's own file beside the settings file, tolvaner.keys, readable
// by its owner only: what the program keeps for itself between runs. Only a
// regular file that the program wrote is read or replaced there, never what a
// link points to, a folder or another's file.
QString keptFilePath();
// Why the program keeps nothing in that file (a link, a folder, a file it did
// not write); empty when it can. A file of its own that others can read is
// made readable by its owner only.
QString whyNothingKept();
// A value kept there; empty when there is none or the file is not the
// program's own or cannot be read.
QString keptValue(const char* key);
// Keeps a value there, replacing the file at once as a whole. False when it
// cannot be written or is not the program's own.
bool keepValue(const char* key, const QString& value);

// The file beside a database on which every program that has that database
// open holds a shared lock: the installer replaces the database only while
// it can lock that file exclusively.
QString inUseLockPath(const QString& databasePath);

}  // namespace Settings
