#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// Files that tests write and read whole.
namespace TestFiles {

// Writes the bytes as the whole file; a file that cannot be written fails the
// test.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The file's bytes; a marker that no test's file holds when it cannot be
// read, so that a missing file never passes for an empty one.
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace TestFiles
