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

bool FileLock::open() {
    if (handle_) return true;
    const std::wstring name = QString(path_).replace(u'/', u'\\').toStdWString();
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errorCode_ = int(GetLastError());
        return false;
    }
    handle_ = h;
    return true;
}

FileLock::Result FileLock::lock(bool wait) {
    if (!handle_ && !open()) return Result::Failed;
    OVERLAPPED ov{};
    DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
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

bool FileLock::open() {
    if (fd_ >= 0) return true;
    const QByteArray name = QFile::encodeName(path_);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        errorCode_ = errno;
        return false;
    }
    fd_ = fd;
    return true;
}

FileLock::Result FileLock::lock(bool wait) {
    if (fd_ < 0 && !open()) return Result::Failed;
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB));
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
