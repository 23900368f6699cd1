#pragma once

#include <QString>

// Real faults for tests, undone when the object goes.

// Makes a file or folder refuse writes, also to root, whom permissions do not
// stop: the immutable attribute where the process may set it, else the
// permissions. ok() is false, with the reason in why(), when writes still
// go through.
class ReadOnlyPath {
public:
    explicit ReadOnlyPath(const QString& path);
    ~ReadOnlyPath();
    bool ok() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

private:
    bool setImmutable(bool on);
    QString m_path;
    QString m_why;
    bool m_immutable = false;
    bool m_chmodded = false;
    int m_mode = 0;
};

// A small file system of its own (tmpfs) mounted on an empty folder, so that
// a disk really fills up; needs the right to mount. fill() takes all the
// space that is left.
class SmallDisk {
public:
    SmallDisk(const QString& folder, int kilobytes);
    ~SmallDisk();
    bool ok() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    void fill();
    void release();  // gives back what fill() took
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

private:
    QString m_folder;
    QString m_why;
    bool m_mounted = false;
};

struct sqlite3;

// Another program reading the database, as the engine's own shell does with
// "BEGIN; SELECT count(*) FROM Respuestas;": a connection of its own, opened
// with the key, that holds its read transaction until release() or its end.
// Meanwhile no write to the file can be committed.
class ReadingProgram {
public:
    ReadingProgram(const QString& path, const QString& key);
    ~ReadingProgram();
    bool ok() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    void release();
    ReadingProgram(const ReadingProgram&) = delete;
    ReadingProgram& operator=(const ReadingProgram&) = delete;

private:
    sqlite3* m_db = nullptr;
    QString m_why;
};
