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

FileLock::FileLock(QString path) : path_(std::move(path)) {}

FileLock::~FileLock() { close(); }

QString FileLock::errorString() const { return qt_error_string(errorCode_); }

#ifdef Q_OS_WIN

bool FileLock::isOpen() const { return handle_ != nullptr; }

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
    if (!handle_)
        handle_ = openHandle(path_, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, errorCode_);
    return handle_ != nullptr;
}

bool FileLock::openExisting() {
    if (!handle_) handle_ = openHandle(path_, GENERIC_READ, OPEN_EXISTING, errorCode_);
    return handle_ != nullptr;
}

FileLock::Result FileLock::lock(bool wait, Mode mode) {
    if (!handle_ && !open()) return Result::Failed;
    OVERLAPPED ov{};
    DWORD flags = (mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) |
                  (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (LockFileEx(static_cast<HANDLE>(handle_), flags, 0, 1, 0, &ov)) return Result::Locked;
    errorCode_ = int(GetLastError());
    return errorCode_ == int(ERROR_LOCK_VIOLATION) ? Result::Busy : Result::Failed;
}

void FileLock::unlock() {
    if (!handle_) return;
    OVERLAPPED ov{};
    UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &ov);
}

void FileLock::close() {
    if (!handle_) return;
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

#else

bool FileLock::isOpen() const { return fd_ >= 0; }

static int openFd(const QString& path, int flags, int& errorCode) {
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) errorCode = errno;
    return fd;
}

bool FileLock::open() {
    if (fd_ < 0) fd_ = openFd(path_, O_RDWR | O_CREAT, errorCode_);
    return fd_ >= 0;
}

bool FileLock::openExisting() {
    if (fd_ < 0) fd_ = openFd(path_, O_RDONLY, errorCode_);
    return fd_ >= 0;
}

FileLock::Result FileLock::lock(bool wait, Mode mode) {
    if (fd_ < 0 && !open()) return Result::Failed;
    int rc;
    do {
        rc = ::flock(fd_, (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return Result::Locked;
    errorCode_ = errno;
    return errorCode_ == EWOULDBLOCK ? Result::Busy : Result::Failed;
}

void FileLock::unlock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

void FileLock::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

#endif
