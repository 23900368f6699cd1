/*
 * Implements FileLock with Windows handles and LockFileEx, or with POSIX descriptors and flock,
 * chosen at compile time. The lock lives on the open handle. open or openExisting opens it, and
 * lock opens one itself when none is open. unlock releases the lock without closing, while close,
 * also run by the destructor, drops both. Each failure keeps the system's error code for
 * errorString.
 */
#include "platform/FileLock.h"

#include <QFile>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#endif

FileLock::FileLock(QString path) : m_path(std::move(path)) {}

FileLock::~FileLock() { close(); }

QString FileLock::errorString() const { return qt_error_string(m_errorCode); }

#ifdef Q_OS_WIN

bool FileLock::isOpen() const { return m_handle != nullptr; }

// Shares read, write and delete, so holding the handle never keeps another process from opening
// the file; only the lock itself can exclude.
static void* openHandle(const QString& path, DWORD access, DWORD disposition, int& errorCode) {
    const std::wstring name = QString(path).replace(u'/', u'\\').toStdWString();
    HANDLE h =
        CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errorCode = int(GetLastError());
        return nullptr;
    }
    return h;
}

bool FileLock::open() {
    if (!m_handle)
        m_handle = openHandle(m_path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, m_errorCode);
    return m_handle != nullptr;
}

bool FileLock::openExisting() {
    if (!m_handle) m_handle = openHandle(m_path, GENERIC_READ, OPEN_EXISTING, m_errorCode);
    return m_handle != nullptr;
}

FileLock::Result FileLock::lock(bool wait, Mode mode) {
    // A handle opened read-only by openExisting is used as it is; only when none is open does lock
    // call open, which creates the file.
    if (!m_handle && !open()) return Result::Failed;
    OVERLAPPED ov{};
    DWORD flags = (mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) |
                  (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    // Locks one byte at offset zero, the same byte unlock releases, so every holder through this
    // class contends for that byte.
    if (LockFileEx(static_cast<HANDLE>(m_handle), flags, 0, 1, 0, &ov)) return Result::Locked;
    m_errorCode = int(GetLastError());
    return m_errorCode == int(ERROR_LOCK_VIOLATION) ? Result::Busy : Result::Failed;
}

void FileLock::unlock() {
    if (!m_handle) return;
    OVERLAPPED ov{};
    UnlockFileEx(static_cast<HANDLE>(m_handle), 0, 1, 0, &ov);
}

void FileLock::close() {
    if (!m_handle) return;
    CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
}

#else

bool FileLock::isOpen() const { return m_fd >= 0; }

static int openFd(const QString& path, int flags, int& errorCode) {
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        // Retried while a signal interrupts the call; O_CLOEXEC keeps the descriptor out of exec'd
        // children.
        fd = ::open(name.constData(), flags | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) errorCode = errno;
    return fd;
}

bool FileLock::open() {
    if (m_fd < 0) m_fd = openFd(m_path, O_RDWR | O_CREAT, m_errorCode);
    return m_fd >= 0;
}

bool FileLock::openExisting() {
    if (m_fd < 0) m_fd = openFd(m_path, O_RDONLY, m_errorCode);
    return m_fd >= 0;
}

FileLock::Result FileLock::lock(bool wait, Mode mode) {
    if (m_fd < 0 && !open()) return Result::Failed;
    int rc;
    do {
        rc = ::flock(m_fd, (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return Result::Locked;
    m_errorCode = errno;
    // Busy only for EWOULDBLOCK, which flock gives with LOCK_NB when another holder's lock
    // conflicts.
    return m_errorCode == EWOULDBLOCK ? Result::Busy : Result::Failed;
}

void FileLock::unlock() {
    if (m_fd >= 0) ::flock(m_fd, LOCK_UN);
}

void FileLock::close() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
}

#endif
