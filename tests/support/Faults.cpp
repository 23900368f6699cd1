/*
 * Creates real failures for tests and undoes each in its destructor. ReadOnlyPath uses the
 * immutable attribute as root and clears the write bits otherwise, then probes whether writes
 * still pass. SmallDisk mounts a tmpfs of the given size that fill() fills with zero blocks and
 * release() frees. ReadingProgram keeps an SQLite read transaction open on its own connection.
 */
#include "support/Faults.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

// Whether something can still be written there: a new file in a folder, the
// file itself otherwise.
bool writable(const QString& path) {
    // A folder counts as writable when a probe file can be created in it; the probe is removed at
    // once.
    if (QFileInfo(path).isDir()) {
        QFile probe(path + QStringLiteral("/.probe"));
        if (!probe.open(QIODevice::WriteOnly)) return false;
        probe.remove();
        return true;
    }
    QFile f(path);
    return f.open(QIODevice::ReadWrite);
}

}  // namespace

ReadOnlyPath::ReadOnlyPath(const QString& path) : m_path(path) {
#ifdef Q_OS_LINUX
    // Permission bits do not stop root, so root gets the immutable attribute instead.
    if (geteuid() == 0) {
        m_immutable = setImmutable(true);
    } else {
        struct stat st {};
        const QByteArray name = QFile::encodeName(path);
        if (::stat(name.constData(), &st) == 0) {
            // 07777 keeps the permission and special bits, and ~0222 clears write for everyone:
            // 0644 becomes 0444, 0755 becomes 0555.
            m_mode = int(st.st_mode & 07777);
            m_chmodded = ::chmod(name.constData(), mode_t(m_mode & ~0222)) == 0;
        }
    }
#endif
    // The verdict comes from a real write attempt, whichever protection was set.
    if (writable(path))
        m_why = QStringLiteral("%1 cannot be made read-only here (%2)")
                    .arg(path, m_immutable || m_chmodded ? QStringLiteral("writes still pass")
                                                         : QStringLiteral("no way to protect it"));
}

ReadOnlyPath::~ReadOnlyPath() {
#ifdef Q_OS_LINUX
    // Only what succeeded is undone, and the mode goes back to its saved value.
    if (m_immutable) setImmutable(false);
    if (m_chmodded) ::chmod(QFile::encodeName(m_path).constData(), mode_t(m_mode));
#endif
}

bool ReadOnlyPath::setImmutable(bool on) {
#ifdef Q_OS_LINUX
    // A read-only descriptor can be opened on files and folders alike, and the ioctl only needs a
    // descriptor.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Only the immutable bit changes; the other attributes read by GETFLAGS are written back
        // as they were.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
#else
    Q_UNUSED(on);
    return false;
#endif
}

SmallDisk::SmallDisk(const QString& folder, int kilobytes) : m_folder(folder) {
    QDir().mkpath(folder);
#ifdef Q_OS_LINUX
    // For 64 kilobytes the options read "size=64k,mode=0700".
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) ==
        0)
        m_mounted = true;
    else
        m_why = QStringLiteral("no small disk can be mounted here: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
#else
    Q_UNUSED(kilobytes);
    m_why = QStringLiteral("no small disk can be mounted on this system");
#endif
}

SmallDisk::~SmallDisk() {
#ifdef Q_OS_LINUX
    // MNT_DETACH unmounts lazily, so this succeeds even while files inside are still open.
    if (m_mounted) ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
#endif
}

void SmallDisk::fill() {
    QFile filler(m_folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    const QByteArray block(4096, '\0');
    // Writes 4096 zero bytes at a time. The loop stops at the first short write or failed flush,
    // which is when the mount is full.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}

void SmallDisk::release() { QFile::remove(m_folder + QStringLiteral("/filler")); }

ReadingProgram::ReadingProgram(const QString& path, const QString& key) {
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        const QByteArray k = key.toUtf8();
        sqlite3_key(m_db, k.constData(), int(k.size()));
        // BEGIN alone takes no lock; the SELECT reads the table and takes it. A key that does not
        // fit fails here, and autocommit being off shows that the transaction is still open.
        if (sqlite3_exec(m_db, "BEGIN; SELECT count(*) FROM Respuestas;", nullptr, nullptr,
                         nullptr) == SQLITE_OK &&
            !sqlite3_get_autocommit(m_db))
            return;
    }
    // Reached on a failed open as well as a failed read.
    m_why = QStringLiteral("the reading connection did not start: %1")
                .arg(QString::fromUtf8(sqlite3_errmsg(m_db)));
    release();
}

ReadingProgram::~ReadingProgram() { release(); }

// Can be called again: m_db is null after the first call.
void ReadingProgram::release() {
    // Closing ends the read transaction.
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}
