#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "Peers.h"

class SmallDisk;
struct SftpConfig;

// A real OpenSSH sshd on 127.0.0.1 and a free high port, with its own
// configuration and host key in a temporary folder, serving internal-sftp to
// a local account of its own. The account is created for the fixture under a
// new random name (an existing account is never taken over or changed), its
// password lives only in the fixture's memory, and it is removed when the
// fixture ends. Every fixture has its own login folder, so that fixtures may
// run side by side.
class SshdFixture {
public:
    SshdFixture();
    ~SshdFixture();
    SshdFixture(const SshdFixture&) = delete;
    SshdFixture& operator=(const SshdFixture&) = delete;

    // Starts the server; false with failure() telling why.
    bool start();
    void stop();
    bool running() const;
    QString failure() const { return m_failure; }

    // Stops the server and starts it again on the same port, with a new host
    // key when asked.
    bool restart(bool newHostKey = false);
    bool restartWithNewHostKey() { return restart(true); }
    // Kills the server's open connections at once, as a lost network or a
    // crashed server would end them; the server keeps listening. Returns once
    // they are gone; false when they still ran at a limit only a hang reaches.
    bool dropConnections();

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString user() const;
    QString password() const { return m_password; }
    // SHA256 fingerprint of the current host key ("SHA256:...").
    QString hostKeyFingerprint() const;

    // The account's login folder; its real path is what the server answers for ".".
    QString loginDir() const;
    // Creates or removes the login folder's "TOLVAREM".
    void setTolvarem(bool present);
    // Makes "TOLVAREM" a fresh, empty file system that holds only `kilobytes`
    // (a small tmpfs); false with failure() telling why. setTolvarem(false)
    // and the fixture's end take it away.
    bool setSmallTolvarem(int kilobytes);
    QString tolvaremDir() const { return loginDir() + QStringLiteral("/TOLVAREM"); }
    // Writes a file below the login folder owned by the account, as an
    // earlier upload would have left it.
    bool putFile(const QString& path, const QByteArray& data);

    // Private key whose public half the server accepts for the account (for
    // OpenSSH's own clients in benchmarks).
    QString clientKeyPath() const;

    // Client settings for this server, recording host keys in knownHostsFile.
    SftpConfig config(const QString& knownHostsFile) const;

private:
    bool createAccount();
    void removeAccount();
    void removeStaleAccounts();
    bool makeHostKey();
    bool launch();
    bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
             const QByteArray& input = {});

    QTemporaryDir m_dir;
    QProcess m_sshd;
    QString m_sshdPath;
    QString m_failure;
    QString m_account;
    QString m_password;
    std::unique_ptr<SmallDisk> m_smallTolvarem;
    int m_port = 0;
};

// Starts the fixture or ends the test.
#define TOLVANER_START_SSHD(fixture) \
    TOLVANER_PEER_NEEDED((fixture).start(), "sshd: " + (fixture).failure())
