#pragma once

#include <QByteArray>
#include <QString>

// The raw key of an encrypted database file. The engine turns a passphrase
// into the key with PBKDF2 (64,000 rounds over the salt in the file's first
// 16 bytes), which takes tens of milliseconds at every open. Deriving it here
// once, and opening with the raw key afterwards, gives the same key for the
// same file: the file and its passphrase stay exactly as they are.
namespace DatabaseKey {

inline constexpr int kSaltSize = 16;

// The salt in the file's first bytes; empty when the file cannot be read or
// is too short to hold one (the engine then reports what is wrong).
QByteArray fileSalt(const QString& path);

// The key the engine derives from the passphrase for that salt.
QByteArray derive(const QByteArray& passphrase, const QByteArray& salt);

// A passphrase already written as a raw key ("x'<hex>'"), which the engine
// takes as it is.
bool isRawKeyText(const QByteArray& passphrase);

// The text that hands a raw key to the engine.
QByteArray rawKeyText(const QByteArray& key);

// A key derived earlier for this salt and passphrase: from this process's
// memory, else, when fromSettings, from the program's own file beside the
// settings (Settings::keptValue). Empty when none.
QByteArray known(const QByteArray& salt, const QByteArray& passphrase, bool fromSettings);

// Keeps a key that opened the file in memory and, when toSettings, in the
// program's own file beside the settings, for the next start. Cheap when it is
// kept there already.
void remember(const QByteArray& salt, const QByteArray& passphrase, const QByteArray& key,
              bool toSettings);

// For tests: how many keys this process has derived, and forgetting the keys
// held in memory (as a new process would start).
int derivations();
void forgetInMemory();

}  // namespace DatabaseKey
