#include "shell/SftpUploader.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Settings.h"
#include "shell/SendNames.h"

namespace {

// RSA with SHA-2 and the newer kinds; DSA and SHA-1 RSA are not offered.
constexpr const char* kHostKeyAlgorithms =
    "ssh-ed25519,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,ecdsa-sha2-nistp256,"
    "rsa-sha2-512,rsa-sha2-256";

// Remote writes go in blocks of this size; each waits for the server's answer.
constexpr qint64 kWriteBlock = 64 * 1024;

// Statuses of later versions of the SFTP protocol that say the server had no
// room; libssh names only those of version 3.
constexpr int kFxNoSpaceOnFilesystem = 14;
constexpr int kFxQuotaExceeded = 15;

// The folder of a remote file.
QByteArray remoteFolder(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArray("/");
}

QString bareFingerprint(QString fp) {
    fp = fp.trimmed();
    if (fp.startsWith(QLatin1String("SHA256:"), Qt::CaseInsensitive)) fp = fp.mid(7);
    while (fp.endsWith(QLatin1Char('='))) fp.chop(1);
    return fp;
}

QString sftpErrorText(int code) {
    switch (code) {
        case SSH_FX_NO_SUCH_FILE:
        case SSH_FX_NO_SUCH_PATH:
            return QStringLiteral("no existe");
        case SSH_FX_PERMISSION_DENIED:
            return QStringLiteral("permiso denegado");
        case SSH_FX_NO_CONNECTION:
        case SSH_FX_CONNECTION_LOST:
            return QStringLiteral("conexión perdida");
        case SSH_FX_WRITE_PROTECT:
            return QStringLiteral("protegido contra escritura");
        case SSH_FX_NO_MEDIA:
            return QStringLiteral("sin espacio");
        default:
            return QStringLiteral("error %1 del servidor").arg(code);
    }
}

}  // namespace

SftpConfig SftpConfig::fromSettings() {
    SftpConfig c;
    c.host = Settings::secret(Settings::kSftpHost);
    c.user = Settings::secret(Settings::kSftpUser);
    c.password = Settings::secret(Settings::kSftpPassword);
    c.port = Settings::number(Settings::kSftpPort, c.port, 1, 65535);
    c.timeoutSeconds = Settings::number(Settings::kSftpTimeout, c.timeoutSeconds, 1, 3600);
    c.pinnedKey = Settings::value(Settings::kSftpHostKey).trimmed();
    c.knownHostsFile = Settings::keyStorageDir() + QStringLiteral("/known_hosts");
    return c;
}

struct SftpUploader::Impl {
    SftpConfig cfg;
    ssh_session session = nullptr;
    sftp_session sftp = nullptr;
    bool authenticated = false;
    QString fingerprint;

    // Library texts may name the host or the account: neither is shown.
    QString redact(QString text) const {
        for (const QString& s : {cfg.password, cfg.user, cfg.host})
            if (s.size() >= 2) text.replace(s, QStringLiteral("…"));
        return text;
    }
    QString sshError() const {
        return session ? redact(QString::fromUtf8(ssh_get_error(session))) : QString();
    }
    QString sftpError() const {
        if (!sftp) return sshError();
        const int code = sftp_get_error(sftp);
        if (code == SSH_FX_OK) return sshError();
        return sftpErrorText(code);
    }

    // Whether the server refused a file for want of room. A server may say
    // so, but OpenSSH's reports a full disk or a spent quota as a bare
    // failure: then the file's folder is there, so the folder is not what
    // was missing. Reads the channel's last status: call it before any other
    // request.
    bool noRoom(const QByteArray& folder) const {
        const int code = sftp ? sftp_get_error(sftp) : SSH_FX_OK;
        if (code == kFxNoSpaceOnFilesystem || code == kFxQuotaExceeded) return true;
        if (code != SSH_FX_FAILURE || !session || !ssh_is_connected(session)) return false;
        sftp_attributes attrs = sftp_stat(sftp, folder.constData());
        const bool there = attrs && attrs->type == SSH_FILEXFER_TYPE_DIRECTORY;
        if (attrs) sftp_attributes_free(attrs);
        return there;
    }

    void closeChannel() {
        if (sftp) sftp_free(sftp);
        sftp = nullptr;
    }
    void disconnect() {
        closeChannel();
        if (session) {
            if (ssh_is_connected(session)) ssh_disconnect(session);
            ssh_free(session);
        }
        session = nullptr;
        authenticated = false;
    }

    [[noreturn]] void failConnection(const QString& text) {
        disconnect();
        throw ConnectionError(text);
    }
    [[noreturn]] void failKeyChanged(const QString& text) {
        disconnect();
        throw HostKeyChangedError(text, fingerprint);
    }

    void connect();
    void checkHostKey();
    void openChannel();
};

void SftpUploader::Impl::connect() {
    disconnect();
    session = ssh_new();
    if (!session) throw ConnectionError(QStringLiteral("No se puede preparar la conexión SSH."));

    const QByteArray host = cfg.host.toUtf8();
    const QByteArray user = cfg.user.toUtf8();
    const QByteArray knownHosts = QFile::encodeName(cfg.knownHostsFile);
    unsigned int port = unsigned(cfg.port);
    long timeout = cfg.timeoutSeconds;
    bool processConfig = false;  // no ssh_config of the machine or the user
    int ok = ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
    ok |= ssh_options_set(session, SSH_OPTIONS_HOST, host.constData());
    ok |= ssh_options_set(session, SSH_OPTIONS_PORT, &port);
    ok |= ssh_options_set(session, SSH_OPTIONS_USER, user.constData());
    ok |= ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &timeout);
    ok |= ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());
    ok |= ssh_options_set(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, knownHosts.constData());
    ok |= ssh_options_set(session, SSH_OPTIONS_HOSTKEYS, kHostKeyAlgorithms);
    // Each block waits for the server's answer: without this, delayed
    // acknowledgements stall every small write.
    int noDelay = 1;
    ok |= ssh_options_set(session, SSH_OPTIONS_NODELAY, &noDelay);
    if (ok != SSH_OK)
        failConnection(
            QStringLiteral("Configuración de la conexión SSH no válida: %1").arg(sshError()));

    if (ssh_connect(session) != SSH_OK)
        failConnection(QStringLiteral("No se puede conectar con el servidor: %1").arg(sshError()));

    checkHostKey();

    const QByteArray password = cfg.password.toUtf8();
    const int auth = ssh_userauth_password(session, nullptr, password.constData());
    if (auth != SSH_AUTH_SUCCESS)
        failConnection(auth == SSH_AUTH_DENIED
                           ? QStringLiteral("El servidor ha rechazado la cuenta o la contraseña.")
                           : QStringLiteral("No se puede iniciar la sesión en el servidor: %1")
                                 .arg(sshError()));
    authenticated = true;
}

void SftpUploader::Impl::checkHostKey() {
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session, &key) != SSH_OK)
        failConnection(QStringLiteral("El servidor no ha presentado su clave."));
    unsigned char* hash = nullptr;
    size_t hashLen = 0;
    const int rc = ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLen);
    ssh_key_free(key);
    if (rc != SSH_OK) failConnection(QStringLiteral("No se puede leer la clave del servidor."));
    char* fp = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLen);
    ssh_clean_pubkey_hash(&hash);
    fingerprint = QString::fromLatin1(fp);
    ssh_string_free_char(fp);

    if (!cfg.pinnedKey.isEmpty()) {
        // A pinned key alone decides.
        if (bareFingerprint(cfg.pinnedKey) != bareFingerprint(fingerprint))
            failKeyChanged(QStringLiteral("La clave del servidor (%1) no es la clave fijada en la "
                                          "configuración: conexión rechazada.")
                               .arg(fingerprint));
        return;
    }

    switch (ssh_session_is_known_server(session)) {
        case SSH_KNOWN_HOSTS_OK:
            return;
        case SSH_KNOWN_HOSTS_NOT_FOUND:
        case SSH_KNOWN_HOSTS_UNKNOWN: {
            // First contact: record the key, so that a later change is noticed.
            QDir().mkpath(QFileInfo(cfg.knownHostsFile).absolutePath());
            if (ssh_session_update_known_hosts(session) != SSH_OK)
                failConnection(QStringLiteral("No se puede guardar la clave del servidor en %1: %2")
                                   .arg(QDir::toNativeSeparators(cfg.knownHostsFile), sshError()));
            return;
        }
        case SSH_KNOWN_HOSTS_CHANGED:
        case SSH_KNOWN_HOSTS_OTHER:
            failKeyChanged(
                QStringLiteral("La clave del servidor (%1) ha cambiado desde la guardada en "
                               "%2: conexión rechazada.")
                    .arg(fingerprint, QDir::toNativeSeparators(cfg.knownHostsFile)));
        case SSH_KNOWN_HOSTS_ERROR:
        default:
            failConnection(
                QStringLiteral("No se puede comprobar la clave del servidor: %1").arg(sshError()));
    }
}

void SftpUploader::Impl::openChannel() {
    closeChannel();
    sftp = sftp_new(session);
    if (!sftp) throw Error(QStringLiteral("No se puede abrir el canal SFTP: %1").arg(sshError()));
    if (sftp_init(sftp) != SSH_OK) {
        const QString why = sftpError();
        closeChannel();
        throw Error(QStringLiteral("No se puede iniciar el canal SFTP: %1").arg(why));
    }
}

SftpUploader::SftpUploader(SftpConfig config) : d(new Impl) { d->cfg = std::move(config); }

SftpUploader::~SftpUploader() {
    d->disconnect();
    delete d;
}

bool SftpUploader::isConnected() const {
    return d->session && d->authenticated && ssh_is_connected(d->session);
}

bool SftpUploader::hasChannel() const { return d->sftp != nullptr; }

void SftpUploader::ensureConnected() {
    const bool reused = isConnected();
    if (!reused) d->connect();
    if (d->sftp) return;
    try {
        d->openChannel();
    } catch (const Error&) {
        if (!reused) throw;
        // The kept connection may have died since the last send (server
        // restarted, network lost): connect afresh once.
        d->connect();
        d->openChannel();
    }
}

QString SftpUploader::loginRealPath() {
    if (!d->sftp) throw TransferError(QStringLiteral("El canal SFTP no está abierto."));
    char* path = sftp_canonicalize_path(d->sftp, ".");
    if (!path)
        throw TransferError(QStringLiteral("No se puede leer la carpeta de inicio del servidor: %1")
                                .arg(d->sftpError()));
    const QString result = QString::fromUtf8(path);
    ssh_string_free_char(path);
    return result;
}

void SftpUploader::upload(const QString& localPath, const QString& remotePath,
                          const Progress& progress) {
    if (!d->sftp) throw TransferError(QStringLiteral("El canal SFTP no está abierto."));
    QFile local(localPath);
    if (!local.open(QIODevice::ReadOnly))
        throw TransferError(QStringLiteral("No se puede leer el archivo %1: %2")
                                .arg(QDir::toNativeSeparators(localPath), local.errorString()));
    const qint64 total = local.size();
    const QString shownRemote = d->redact(remotePath);

    const QByteArray remote = remotePath.toUtf8();
    const QByteArray part = remote + ".part";
    const QByteArray folder = remoteFolder(remote);
    sftp_file file = nullptr;
    // Takes the temporary file away, when the connection still allows it (a
    // lost one does not: the file stays under its temporary name).
    auto discard = [&] {
        if (file) sftp_close(file);
        file = nullptr;
        if (d->session && ssh_is_connected(d->session)) sftp_unlink(d->sftp, part.constData());
    };
    auto fail = [&](const QString& text) -> TransferError {
        discard();
        return TransferError(text);
    };
    // A request the server refused, with what it said: for want of room, or
    // for another reason the text gives. What the server said is read before
    // the temporary file, once created, is taken away.
    const auto refused = [&](const QString& text, bool created) {
        const QString why = d->sftpError();
        const bool noRoom = d->noRoom(folder);
        if (created) discard();
        if (noRoom)
            throw NoSpaceError(
                QStringLiteral("El servidor no tiene espacio para el archivo remoto %1: %2")
                    .arg(shownRemote, why));
        throw TransferError(text.arg(shownRemote, why));
    };
    file = sftp_open(d->sftp, part.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!file) refused(QStringLiteral("No se puede crear el archivo remoto %1: %2"), false);
    // Every failure from here on takes the temporary file away.

    qint64 written = 0;
    if (progress) progress(0, total);
    QByteArray block;
    while (written < total) {
        block = local.read(kWriteBlock);
        if (block.isEmpty())
            throw fail(QStringLiteral("No se puede leer el archivo %1: %2")
                           .arg(QDir::toNativeSeparators(localPath), local.errorString()));
        qsizetype done = 0;
        while (done < block.size()) {
            const ssize_t n =
                sftp_write(file, block.constData() + done, size_t(block.size() - done));
            if (n <= 0) refused(QStringLiteral("Error al escribir el archivo remoto %1: %2"), true);
            done += n;
            written += n;
            if (progress) progress(written, total);
        }
    }
    // The server confirms the data only when the file is closed.
    const int closed = sftp_close(file);
    file = nullptr;
    if (closed != SSH_NO_ERROR)
        refused(QStringLiteral("Error al cerrar el archivo remoto %1: %2"), true);

    sftp_attributes attrs = sftp_stat(d->sftp, part.constData());
    if (!attrs)
        throw fail(QStringLiteral("No se puede comprobar el archivo remoto %1: %2")
                       .arg(shownRemote, d->sftpError()));
    const quint64 remoteSize = attrs->size;
    sftp_attributes_free(attrs);
    if (remoteSize != quint64(total))
        throw fail(QStringLiteral("El archivo remoto %1 tiene %2 bytes en lugar de %3.")
                       .arg(shownRemote)
                       .arg(remoteSize)
                       .arg(total));

    // SFTP's rename refuses an existing target on OpenSSH's server: an
    // earlier file of the final name (a send in the same minute) goes first.
    if (sftp_rename(d->sftp, part.constData(), remote.constData()) != SSH_NO_ERROR) {
        sftp_attributes existing = sftp_lstat(d->sftp, remote.constData());
        const bool replaced =
            existing && sftp_unlink(d->sftp, remote.constData()) == SSH_NO_ERROR &&
            sftp_rename(d->sftp, part.constData(), remote.constData()) == SSH_NO_ERROR;
        if (existing) sftp_attributes_free(existing);
        if (!replaced)
            throw fail(QStringLiteral("No se puede dar su nombre al archivo remoto %1: %2")
                           .arg(shownRemote, d->sftpError()));
    }
}

QString SftpUploader::sendArchive(const QString& localPath, const QString& remoteName,
                                  const Progress& progress) {
    const QString path = Send::remotePath(loginRealPath(), remoteName);
    upload(localPath, path, progress);
    return path;
}

void SftpUploader::closeChannel() { d->closeChannel(); }

void SftpUploader::disconnect() { d->disconnect(); }

QString SftpUploader::serverKeyFingerprint() const { return d->fingerprint; }
