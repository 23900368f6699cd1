#pragma once

#include <QString>
#include <functional>

#include "platform/Error.h"

// The SSH connection could not be made: server unreachable or silent, login
// refused, host key refused. The window answers with the "no connection"
// messages.
class ConnectionError : public Error {
public:
    using Error::Error;
};

// The server showed a key other than the one recorded at the first
// connection (or pinned in the settings): its identity changed, and the
// connection was refused. Carries the fingerprint of the key it showed.
class HostKeyChangedError : public ConnectionError {
public:
    HostKeyChangedError(const QString& message, const QString& fingerprint)
        : ConnectionError(message), m_fingerprint(fingerprint) {}
    QString fingerprint() const { return m_fingerprint; }

private:
    QString m_fingerprint;
};

// The upload failed after the connection was made: remote folder missing,
// channel lost, write refused, size not confirmed. The window answers with
// "No existe la carpeta solicitada".
class TransferError : public Error {
public:
    using Error::Error;
};

// The server had no room for the file (its disk or the account's quota is
// full). Nothing is left under the final name; the window says that the
// server had no room.
class NoSpaceError : public TransferError {
public:
    using TransferError::TransferError;
};

struct SftpConfig {
    QString host;
    int port = 22;
    QString user;
    QString password;
    int timeoutSeconds = 30;
    // Where the first key of a server is recorded (a known-hosts file).
    QString knownHostsFile;
    // Optional pinned key: its SHA256 fingerprint ("SHA256:..." or the bare
    // base64 text); when set it alone decides which key is accepted.
    QString pinnedKey;

    // From the settings file; throws Error naming a missing key, or a port
    // or time-out that is not a whole number in range (never a value). The
    // known-hosts file lives in the key storage folder.
    static SftpConfig fromSettings();
};

// SSH-2 connection with one SFTP channel at a time. The connection stays up
// between sends; each send opens its own channel and closes it afterwards.
// Every call blocks until done (at most the timeout per network wait).
class SftpUploader {
public:
    // Bytes written so far.
    using Progress = std::function<void(qint64 written, qint64 total)>;

    explicit SftpUploader(SftpConfig config);
    ~SftpUploader();
    SftpUploader(const SftpUploader&) = delete;
    SftpUploader& operator=(const SftpUploader&) = delete;

    bool isConnected() const;
    bool hasChannel() const;

    // Makes sure the connection is up (connecting afresh when it is not) and
    // an SFTP channel is open. Throws ConnectionError, leaving the client
    // disconnected, when the connection cannot be made or the server's key is
    // refused (HostKeyChangedError when it is not the known one); throws Error when only the SFTP
    // channel cannot be started (the connection stays up).
    void ensureConnected();

    // Real path of the login folder on the server. Throws TransferError.
    QString loginRealPath();

    // Uploads a local file to a remote path, replacing a file of that name.
    // The data goes to a temporary file beside it (the path + ".part"),
    // which takes the final name only once it was closed without error and
    // its size equals the local file's: a failed upload never leaves a
    // truncated file under the final name, and removes the temporary file
    // while the connection allows. Throws TransferError (NoSpaceError when
    // the server had no room).
    void upload(const QString& localPath, const QString& remotePath, const Progress& progress = {});

    // The send's upload: real path of the login folder + "/TOLVAREM/" +
    // remoteName. Returns the remote path. Throws TransferError.
    QString sendArchive(const QString& localPath, const QString& remoteName,
                        const Progress& progress = {});

    // Closes the SFTP channel; the connection stays up.
    void closeChannel();
    void disconnect();

    // SHA256 fingerprint ("SHA256:...") of the key the server showed at the
    // last connection, empty before one.
    QString serverKeyFingerprint() const;

private:
    struct Impl;
    Impl* d;
};
