/*
 * Starts a private OpenSSH server on a free loopback port for SFTP tests, which needs root: a
 * throwaway system account with a random password, a fresh host key, a client key authorised for
 * that account, and a config that forces every session into internal-sftp in a login folder below
 * the fixture's temporary folder. start() makes the account under a lock file shared by all
 * fixtures, then prepares keys and folders, and launch() writes the config and waits until the
 * port accepts connections. stop() and the destructor end the sessions and the server, and the
 * destructor deletes the account. Each failing step leaves its reason in m_failure, and config()
 * turns the state into a client's SftpConfig.
 */
#include "SshdFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "shell/SftpUploader.h"
#include "support/Faults.h"
#include "support/Waits.h"

namespace {

QString randomPassword() {
    // 56 letters and digits without l, o, I, O, 0 and 1; sizeof counts the closing NUL, hence the
    // minus one.
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString s;
    for (int i = 0; i < 24; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return s;
}

// Listening on port 0 lets the system pick a port, which is released when the probe goes out of
// scope, so another process may take it before sshd binds; start() retries for that. Returns 0
// when listening fails.
int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

// Truncates an existing file and sets the permissions only after closing; false on a short write
// or a failed chmod.
bool writeFile(const QString& path, const QByteArray& data, QFile::Permissions perms) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool ok = f.write(data) == data.size();
    f.close();
    return ok && f.setPermissions(perms);
}

// Owner may write, everyone may read, so sshd and the unprivileged account can read these files;
// the folder variant adds search for everyone.
constexpr QFile::Permissions kPublic =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kPublicDir =
    kPublic | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

}  // namespace

SshdFixture::SshdFixture() = default;

// Sessions and server end before the small disk goes and the account is deleted, since userdel
// refuses while the account's processes run.
SshdFixture::~SshdFixture() {
    stop();
    m_smallTolvarem.reset();
    removeAccount();
}

QString SshdFixture::user() const { return m_account; }

QString SshdFixture::loginDir() const { return m_dir.path() + QStringLiteral("/login"); }

QString SshdFixture::clientKeyPath() const { return m_dir.path() + QStringLiteral("/client_key"); }

// Standard input is closed after the input so tools that read to its end, as chpasswd does,
// finish. On failure m_failure names the program, its first argument and the reason; out is filled
// only on success.
bool SshdFixture::run(const QString& program, const QStringList& args, QByteArray* out,
                      const QByteArray& input) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(Waits::kHangMs)) {
        m_failure = QStringLiteral("cannot run %1").arg(program);
        return false;
    }
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (const QString why = Waits::succeeded(p); !why.isEmpty()) {
        m_failure = QStringLiteral("%1 %2: %3").arg(program, args.value(0), why);
        return false;
    }
    if (out) *out = p.readAllStandardOutput();
    return true;
}

namespace {

// Accounts are named "tolvtest-" and eight random letters or digits, and say
// in their comment which process made them, so that one left by a killed
// test run can be recognised and removed.
const QString kAccountPrefix = QStringLiteral("tolvtest-");
const QString kAccountComment = QStringLiteral("Tolvaner SFTP test fixture, process %1");

// 32 lowercase letters and digits (no l, o, 0, 1) after the prefix, e.g. "tolvtest-" and eight of
// them.
QString randomAccountName() {
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
    QString s = kAccountPrefix;
    for (int i = 0; i < 8; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return s;
}

// Serialises the fixtures' changes to the account database: useradd and
// userdel refuse to run while another holds it.
QString accountLockPath() {
    // The folder is made owner-only; the lock file inside it is shared by every fixture of the
    // same user.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/tolvaner-test");
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir + QStringLiteral("/account.lock");
}

// useradd's answer for a name that is already taken.
constexpr int kUseraddNameInUse = 9;

// Kills every process of the account at once: its SFTP sessions end with no
// goodbye to the client.
void killProcessesOf(const QString& account) {
    QProcess::execute(QStringLiteral("pkill"),
                      {QStringLiteral("-KILL"), QStringLiteral("-u"), account});
}

}  // namespace

// The lock is held over the stale cleanup and useradd so two fixtures never edit the account
// database at once. Up to five random names are tried; any useradd failure other than a taken
// name, a crash included, stops with its reason.
bool SshdFixture::createAccount() {
    QLockFile lock(accountLockPath());
    if (!lock.tryLock(Waits::kHangMs)) {
        m_failure = QStringLiteral("cannot lock %1").arg(lock.fileName());
        return false;
    }
    removeStaleAccounts();
    for (int attempt = 0; attempt < 5 && m_account.isEmpty(); ++attempt) {
        const QString name = randomAccountName();
        // useradd refuses a name that exists, so an account of the machine
        // is never taken over.
        QProcess useradd;
        useradd.start(
            QStringLiteral("useradd"),
            {QStringLiteral("-M"), QStringLiteral("-d"), QStringLiteral("/nonexistent"),
             QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"), QStringLiteral("-c"),
             kAccountComment.arg(QCoreApplication::applicationPid()), name});
        const QString why = Waits::succeeded(useradd);
        if (why.isEmpty())
            m_account = name;
        else if (useradd.exitStatus() != QProcess::NormalExit ||
                 useradd.exitCode() != kUseraddNameInUse) {
            m_failure = why;
            return false;
        }
    }
    if (m_account.isEmpty()) {
        m_failure = QStringLiteral("no free account name");
        return false;
    }
    m_password = randomPassword();
    // chpasswd reads "name:password" lines from standard input.
    if (!run(QStringLiteral("chpasswd"), {}, nullptr,
             (m_account + QLatin1Char(':') + m_password + QLatin1Char('\n')).toLatin1())) {
        const QString why = m_failure;
        // Released first because removeAccount takes the same lock file and would otherwise wait
        // on this one.
        lock.unlock();
        removeAccount();
        m_failure = why;
        return false;
    }
    return true;
}

// Goes on even when the lock cannot be had. Kills and retries userdel every 100 ms for up to
// kHangMs, then warns; the name and password are cleared either way.
void SshdFixture::removeAccount() {
    if (m_account.isEmpty()) return;
    QLockFile lock(accountLockPath());
    lock.tryLock(Waits::kHangMs);
    // userdel refuses while a process of the account runs (a session the
    // server has not reaped yet).
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        killProcessesOf(m_account);
        if (QProcess::execute(QStringLiteral("userdel"), {m_account}) == 0) break;
        if (waited.elapsed() > Waits::kHangMs) {
            qWarning("userdel %s still refused after %d s", qPrintable(m_account),
                     Waits::kHangMs / 1000);
            break;
        }
        QThread::msleep(100);
    }
    m_account.clear();
    m_password.clear();
}

// getent lines are "name:password:uid:gid:comment:…", so field 4 is the comment. The pattern is
// the comment with an empty process number followed by digits: an account whose comment ends in
// "process 4242" is deleted only when /proc/4242 does not exist. A failed getent skips the
// cleanup.
void SshdFixture::removeStaleAccounts() {
    QByteArray passwd;
    if (!run(QStringLiteral("getent"), {QStringLiteral("passwd")}, &passwd)) return;
    static const QRegularExpression owner(
        QStringLiteral("^%1(\\d+)$")
            .arg(QRegularExpression::escape(kAccountComment.arg(QString()))));
    for (const QByteArray& line : passwd.split('\n')) {
        const QStringList fields = QString::fromLocal8Bit(line).split(QLatin1Char(':'));
        if (fields.size() < 5 || !fields.at(0).startsWith(kAccountPrefix)) continue;
        const auto m = owner.match(fields.at(4));
        // Only accounts of a fixture whose process is gone.
        if (!m.hasMatch() || QFileInfo::exists(QStringLiteral("/proc/") + m.captured(1))) continue;
        killProcessesOf(fields.at(0));
        QProcess::execute(QStringLiteral("userdel"), {fields.at(0)});
    }
}

// The old pair is removed so ssh-keygen does not stop at its overwrite question; -N with an empty
// argument gives a key with no passphrase.
bool SshdFixture::makeHostKey() {
    const QString key = m_dir.path() + QStringLiteral("/host_key");
    QFile::remove(key);
    QFile::remove(key + QStringLiteral(".pub"));
    return run(QStringLiteral("ssh-keygen"),
               {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                QStringLiteral("-N"), QString(), QStringLiteral("-f"), key});
}

// ssh-keygen -l prints "bits fingerprint comment (type)", so the second space-separated field is
// the SHA256 fingerprint; on failure the reason comes back in its place.
QString SshdFixture::hostKeyFingerprint() const {
    QProcess p;
    p.start(QStringLiteral("ssh-keygen"),
            {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
             QStringLiteral("-f"), m_dir.path() + QStringLiteral("/host_key.pub")});
    if (const QString why = Waits::succeeded(p); !why.isEmpty()) return why;
    return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 1, 1);
}

// A host key is made anew at each start, while the client key is kept once it exists, and
// authorized_keys is rewritten from it every time.
bool SshdFixture::start() {
    if (running()) return true;
    m_failure.clear();
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return false;
    }
    m_sshdPath = QStandardPaths::findExecutable(
        QStringLiteral("sshd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    if (m_sshdPath.isEmpty()) {
        m_failure = QStringLiteral("no sshd installed (package openssh-server)");
        return false;
    }
    QProcess whoami;
    whoami.start(QStringLiteral("id"), {QStringLiteral("-u")});
    if (const QString why = Waits::succeeded(whoami); !why.isEmpty()) {
        m_failure = why;
        return false;
    }
    // id -u prints 0 only for root.
    if (whoami.readAllStandardOutput().trimmed() != "0") {
        m_failure = QStringLiteral("not running as root: a password login needs root's sshd");
        return false;
    }
    if (m_account.isEmpty() && !createAccount()) return false;

    // The account reads its keys and works in the login folder below ours.
    QFile::setPermissions(m_dir.path(), kPublicDir);
    QDir().mkpath(loginDir());
    if (!run(QStringLiteral("chown"), {m_account, loginDir()})) return false;
    // sshd will not start without its privilege separation folder.
    QDir().mkpath(QStringLiteral("/run/sshd"));

    if (!makeHostKey()) return false;
    if (!QFile::exists(clientKeyPath()) &&
        !run(QStringLiteral("ssh-keygen"),
             {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
              QStringLiteral("-N"), QString(), QStringLiteral("-f"), clientKeyPath()}))
        return false;
    QFile pub(clientKeyPath() + QStringLiteral(".pub"));
    if (!pub.open(QIODevice::ReadOnly) ||
        !writeFile(m_dir.path() + QStringLiteral("/authorized_keys"), pub.readAll(), kPublic)) {
        m_failure = QStringLiteral("cannot write authorized_keys");
        return false;
    }

    // The port from freePort may be taken before sshd binds, which makes launch fail; three ports
    // are tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freePort();
        if (m_port && launch()) return true;
    }
    return false;
}

// The config listens only on loopback, admits only the fixture's account by password or key,
// forbids root, forwarding and terminals, and forces internal-sftp into the login folder;
// StrictModes no stops sshd from checking owners and modes of the key files and folders.
bool SshdFixture::launch() {
    const QString d = m_dir.path();
    const QString config = QStringLiteral(
                               "Port %1\n"
                               "ListenAddress 127.0.0.1\n"
                               "HostKey %2/host_key\n"
                               "PidFile %2/sshd.pid\n"
                               "UsePAM no\n"
                               "PasswordAuthentication yes\n"
                               "KbdInteractiveAuthentication no\n"
                               "PubkeyAuthentication yes\n"
                               "AuthorizedKeysFile %2/authorized_keys\n"
                               "StrictModes no\n"
                               "PermitRootLogin no\n"
                               "AllowUsers %3\n"
                               "UseDNS no\n"
                               "AllowTcpForwarding no\n"
                               "X11Forwarding no\n"
                               "PermitTTY no\n"
                               "MaxStartups 50\n"
                               "Subsystem sftp internal-sftp -d %4\n"
                               "ForceCommand internal-sftp -d %4\n")
                               .arg(m_port)
                               .arg(d, m_account, loginDir());
    if (!writeFile(d + QStringLiteral("/sshd_config"), config.toUtf8(), kPublic)) {
        m_failure = QStringLiteral("cannot write sshd_config");
        return false;
    }
    // Under timeout(1): a test process that dies without its destructors
    // leaves no server behind for long.
    m_sshd.setProgram(QStringLiteral("timeout"));
    // timeout ends sshd after 900 s; -D keeps it in the foreground so m_sshd tracks it, and -e
    // sends its log to standard error, appended to sshd.log.
    m_sshd.setArguments({QStringLiteral("900"), m_sshdPath, QStringLiteral("-D"),
                         QStringLiteral("-e"), QStringLiteral("-f"),
                         d + QStringLiteral("/sshd_config")});
    m_sshd.setStandardOutputFile(d + QStringLiteral("/sshd.log"), QIODevice::Append);
    m_sshd.setStandardErrorFile(d + QStringLiteral("/sshd.log"), QIODevice::Append);
    m_sshd.start();
    if (!m_sshd.waitForStarted(Waits::kHangMs)) {
        m_failure = QStringLiteral("cannot start %1").arg(m_sshdPath);
        return false;
    }
    // Until it listens, or ends (a port taken meanwhile).
    QElapsedTimer waited;
    waited.start();
    // Each pass tries a connection; while it is refused, waitForFinished(50) pauses 50 ms and
    // notices an ended server, which ends the loop.
    while (m_sshd.state() == QProcess::Running && waited.elapsed() < Waits::kHangMs) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (probe.waitForConnected(Waits::kHangMs)) return true;
        m_sshd.waitForFinished(50);
    }
    // The reason carries the last 400 characters of sshd.log.
    m_sshd.kill();
    m_sshd.waitForFinished(Waits::kHangMs);
    QFile log(d + QStringLiteral("/sshd.log"));
    log.open(QIODevice::ReadOnly);
    m_failure = QStringLiteral("sshd did not listen on port %1: %2")
                    .arg(m_port)
                    .arg(QString::fromLocal8Bit(log.readAll()).trimmed().right(400));
    return false;
}

bool SshdFixture::running() const { return m_sshd.state() == QProcess::Running; }

// The sessions' children of sshd get TERM through the pid in its PidFile; a pid that is not a
// number reads as 0 and, like 1, is skipped. pgrep exits 0 only when it finds a process, and -r
// with D,R,S,T,t leaves zombies out, so an ended but unreaped session counts as gone. Polls every
// 20 ms, false after kHangMs.
bool SshdFixture::dropConnections() {
    // The sessions run as the fixture's own account: killing its processes
    // ends them mid-transfer.
    if (!m_account.isEmpty()) killProcessesOf(m_account);
    QString pid;
    QFile pidFile(m_dir.path() + QStringLiteral("/sshd.pid"));
    if (pidFile.open(QIODevice::ReadOnly)) {
        pid = QString::fromLatin1(pidFile.readAll()).trimmed();
        if (pid.toLongLong() > 1)
            QProcess::execute(QStringLiteral("pkill"),
                              {QStringLiteral("-TERM"), QStringLiteral("-P"), pid});
        else
            pid.clear();
    }
    // Until the sessions are gone: no live process of the account, no child
    // of the server (one ended and not yet reaped is gone).
    const auto live = [](const QStringList& which) {
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"),
                    QStringList{QStringLiteral("-r"), QStringLiteral("D,R,S,T,t")} + which);
        return Waits::succeeded(pgrep).isEmpty();
    };
    QElapsedTimer waited;
    waited.start();
    while ((!m_account.isEmpty() && live({QStringLiteral("-u"), m_account})) ||
           (!pid.isEmpty() && live({QStringLiteral("-P"), pid}))) {
        if (waited.elapsed() > Waits::kHangMs) {
            qWarning("the SFTP sessions still ran %d s after they were killed",
                     Waits::kHangMs / 1000);
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

// Nothing to do when the server is not running; TERM, then KILL if it does not end within kHangMs.
void SshdFixture::stop() {
    if (m_sshd.state() == QProcess::NotRunning) return;
    dropConnections();
    m_sshd.terminate();
    if (!m_sshd.waitForFinished(Waits::kHangMs)) {
        m_sshd.kill();
        m_sshd.waitForFinished(Waits::kHangMs);
    }
}

// The same m_port is kept, so a client's config stays valid; launch is retried every 100 ms until
// kHangMs. With newHostKey a client that knew the old key sees a different one.
bool SshdFixture::restart(bool newHostKey) {
    stop();
    m_failure.clear();
    if (newHostKey && !makeHostKey()) return false;
    // The port may still be held by the server that just ended.
    QElapsedTimer waited;
    waited.start();
    while (!launch()) {
        if (waited.elapsed() > Waits::kHangMs) return false;
        QThread::msleep(100);
    }
    return true;
}

// Any small disk is released first; absent removes the folder and its contents, present creates it
// and gives it to the account, ignoring the chown result.
void SshdFixture::setTolvarem(bool present) {
    m_smallTolvarem.reset();
    QDir dir(tolvaremDir());
    if (!present) {
        dir.removeRecursively();
        return;
    }
    QDir().mkpath(tolvaremDir());
    run(QStringLiteral("chown"), {m_account, tolvaremDir()});
}

// The folder becomes a SmallDisk of the given kilobytes, kept until the next setTolvarem or the
// destructor; false with the disk's reason when it cannot be made.
bool SshdFixture::setSmallTolvarem(int kilobytes) {
    setTolvarem(false);
    auto disk = std::make_unique<SmallDisk>(tolvaremDir(), kilobytes);
    if (!disk->ok()) {
        m_failure = disk->why();
        return false;
    }
    m_smallTolvarem = std::move(disk);
    return run(QStringLiteral("chown"), {m_account, tolvaremDir()});
}

// Written readable by everyone, then handed to the account so the SFTP session can change or
// remove it.
bool SshdFixture::putFile(const QString& path, const QByteArray& data) {
    return writeFile(path, data, kPublic) && run(QStringLiteral("chown"), {m_account, path});
}

// Only for a started fixture: the port and password come from start(), and the client gets a 10 s
// timeout and the caller's known-hosts file.
SftpConfig SshdFixture::config(const QString& knownHostsFile) const {
    SftpConfig c;
    c.host = host();
    c.port = m_port;
    c.user = user();
    c.password = m_password;
    c.timeoutSeconds = 10;
    c.knownHostsFile = knownHostsFile;
    return c;
}
