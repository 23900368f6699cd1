#include "data/DatabaseKey.h"

#include <openssl/evp.h>

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QList>
#include <atomic>
#include <mutex>

#include "platform/Error.h"
#include "platform/Settings.h"

namespace DatabaseKey {

namespace {

// As the engine derives it: PBKDF2-HMAC-SHA1, 64,000 rounds, 32 bytes.
constexpr int kRounds = 64000;
constexpr int kKeySize = 32;

std::atomic<int> derived{0};

// Ties a kept key to the passphrase it came from, so that a changed
// passphrase never opens the file through a key kept for the old one.
QByteArray check(const QByteArray& salt, const QByteArray& passphrase) {
    return QCryptographicHash::hash(salt + passphrase, QCryptographicHash::Sha256);
}

struct Kept {
    QByteArray key;
    bool inSettings = false;
};

struct Memory {
    std::mutex lock;
    QHash<QByteArray, Kept> keys;  // salt + check -> key
};

Memory& memory() {
    static Memory m;
    return m;
}

// The kept entry: salt, check and key, in hexadecimal, joined by colons.
QByteArray fromEntry(const QString& entry, const QByteArray& salt, const QByteArray& passphrase) {
    const QList<QByteArray> parts = entry.toLatin1().split(':');
    if (parts.size() != 3) return {};
    if (QByteArray::fromHex(parts.at(0)) != salt) return {};
    if (QByteArray::fromHex(parts.at(1)) != check(salt, passphrase)) return {};
    const QByteArray key = QByteArray::fromHex(parts.at(2));
    return key.size() == kKeySize ? key : QByteArray();
}

}  // namespace

QByteArray fileSalt(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray salt = f.read(kSaltSize);
    return salt.size() == kSaltSize ? salt : QByteArray();
}

QByteArray derive(const QByteArray& passphrase, const QByteArray& salt) {
    QByteArray key(kKeySize, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(passphrase.constData(), int(passphrase.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     int(salt.size()), kRounds, EVP_sha1(), kKeySize,
                                     reinterpret_cast<unsigned char*>(key.data()));
    ++derived;
    return ok == 1 ? key : QByteArray();
}

bool isRawKeyText(const QByteArray& passphrase) {
    return passphrase.size() >= 3 && passphrase.startsWith("x'") && passphrase.endsWith('\'');
}

QByteArray rawKeyText(const QByteArray& key) { return "x'" + key.toHex() + '\''; }

QByteArray known(const QByteArray& salt, const QByteArray& passphrase, bool fromSettings) {
    const QByteArray id = salt + check(salt, passphrase);
    {
        Memory& m = memory();
        std::lock_guard<std::mutex> guard(m.lock);
        const auto it = m.keys.constFind(id);
        if (it != m.keys.cend()) return it->key;
    }
    if (!fromSettings) return {};
    QByteArray key = fromEntry(Settings::keptValue(Settings::kDatabaseRawKey), salt, passphrase);
    if (key.isEmpty()) {
        // Earlier versions kept it in the settings file itself: still good
        // for the file it was derived for, though never written there again.
        try {
            key = fromEntry(Settings::value(Settings::kDatabaseRawKey), salt, passphrase);
        } catch (const Error&) {
            // The settings file's own error is reported where its values are needed.
        }
    }
    if (!key.isEmpty()) {
        Memory& m = memory();
        std::lock_guard<std::mutex> guard(m.lock);
        m.keys.insert(id, {key, true});
    }
    return key;
}

void remember(const QByteArray& salt, const QByteArray& passphrase, const QByteArray& key,
              bool toSettings) {
    const QByteArray c = check(salt, passphrase);
    {
        Memory& m = memory();
        std::lock_guard<std::mutex> guard(m.lock);
        Kept& kept = m.keys[salt + c];
        if (kept.key == key && (kept.inSettings || !toSettings)) return;
        kept.key = key;
        if (!toSettings) return;
        kept.inSettings = true;
    }
    const QString entry = QString::fromLatin1(salt.toHex() + ':' + c.toHex() + ':' + key.toHex());
    if (Settings::keptValue(Settings::kDatabaseRawKey) != entry)
        // A file that cannot be written only costs the derivation at the
        // next start.
        Settings::keepValue(Settings::kDatabaseRawKey, entry);
}

int derivations() { return derived; }

void forgetInMemory() {
    Memory& m = memory();
    std::lock_guard<std::mutex> guard(m.lock);
    m.keys.clear();
}

}  // namespace DatabaseKey
