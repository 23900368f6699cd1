#pragma once

#include <QString>

// An exclusive lock on a small file, held through an open handle. The system
// drops the lock when the process ends in any way, killed or crashed, which
// is what makes it safe to guard start-up with: a dead holder never keeps a
// later copy out. The handle is never inherited by child processes.
class FileLock {
public:
    enum class Result { Locked, Busy, Failed };
    // Many holders may share a lock; an exclusive one excludes every other.
    enum class Mode { Exclusive, Shared };

    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens the file, creating it when missing (readable by its owner only).
    bool open();
    // Opens the file only when it is there, never creating it; reading is
    // enough to take or test a lock on a file that someone else made.
    bool openExisting();
    // Takes the lock; waits for it when asked, else reports Busy at once.
    Result lock(bool wait, Mode mode = Mode::Exclusive);
    void unlock();
    // Closes the handle, which drops the lock.
    void close();

    bool isOpen() const;
    const QString& path() const { return m_path; }
    // The system's code and message of the last failure.
    int errorCode() const { return m_errorCode; }
    QString errorString() const;

private:
    QString m_path;
    int m_errorCode = 0;
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};
