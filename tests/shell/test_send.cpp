/*
 * Tests the send helpers: remote naming, code checks and remote paths, packing a folder into a
 * password-protected zip with ArchivePacker::pack, and reading SFTP settings through
 * SftpConfig::fromSettings. The packed archives are checked twice: libzip reads the entry
 * metadata, and an external unzip process proves the contents come back byte for byte. main has a
 * second role. When run with --pack-and-die it is not a test run: it packs a folder and ends the
 * process abruptly part way through. killedPackLeavesNothingForTheNextPack starts this binary that
 * way to leave a half-written file behind.
 */
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>

#include "platform/Error.h"
#include "platform/Settings.h"
#include "shell/ArchivePacker.h"
#include "shell/SendNames.h"
#include "shell/SftpUploader.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"
#include "support/Waits.h"

using TestFiles::readFile;
using TestFiles::writeFile;

namespace {

// Repeats a 34-byte text row followed by 32 bytes from a generator seeded with seed, so the same
// seed always gives the same bytes. For example, size 1000 takes 16 rounds of 66 bytes, 1056 in
// all, and resize cuts that to 1000.
QByteArray sampleData(int size, quint32 seed) {
    // Half repetitive text, half noise: like a database file.
    QRandomGenerator gen(seed);
    QByteArray data;
    data.reserve(size);
    while (data.size() < size) {
        data += "alumnos;numero;cie;ape1;ape2;nomb;";
        for (int i = 0; i < 32; ++i) data += char(gen.bounded(256));
    }
    data.resize(size);
    return data;
}

}  // namespace

// QTest runs each private slot as a test, and each _data slot supplies the rows for the slot of
// the same name.
class TestSend : public QObject {
    Q_OBJECT

private slots:
    void remoteName_data();
    void remoteName();
    void codigoValido_data();
    void codigoValido();
    void remotePath_data();
    void remotePath();

    void packDecryptsWithPassword();
    void packReplacesOldArchive();
    void packErrors_data();
    void packErrors();
    void killedPackLeavesNothingForTheNextPack();

    void configFromSettings();
};

// The rows pin the name as the code followed by yyyyMMddhhmm in 24-hour form. Seconds and
// milliseconds are dropped, not rounded: 23:59:59.900 gives 2359, not the next minute.
void TestSend::remoteName_data() {
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("expected");
    QTest::newRow("morning") << QDateTime(QDate(2016, 5, 16), QTime(9, 5))
                             << "12345678201605160905.zip";
    QTest::newRow("afternoon 24h")
        << QDateTime(QDate(2016, 5, 16), QTime(13, 0)) << "12345678201605161300.zip";
    QTest::newRow("last minute of the year")
        << QDateTime(QDate(2016, 12, 31), QTime(23, 59, 59, 900)) << "12345678201612312359.zip";
    QTest::newRow("one second before the hour")
        << QDateTime(QDate(2016, 5, 16), QTime(9, 59, 59, 900)) << "12345678201605160959.zip";
    QTest::newRow("midnight") << QDateTime(QDate(2017, 1, 1), QTime(0, 0))
                              << "12345678201701010000.zip";
}

void TestSend::remoteName() {
    QFETCH(QDateTime, when);
    QFETCH(QString, expected);
    QCOMPARE(Send::remoteName(QStringLiteral("12345678"), when), expected);
}

// Only the rows with ASCII letters and digits pass. Empty input, separators, dots, whitespace,
// NUL, a non-ASCII letter and a colon are all refused.
void TestSend::codigoValido_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<bool>("valid");
    QTest::newRow("eight digits") << "12345678" << true;
    QTest::newRow("letters and digits") << "AbC123" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("slash") << "1234/678" << false;
    QTest::newRow("backslash") << "1234\\678" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("dot dot slash") << "../12345678" << false;
    QTest::newRow("dot") << "1234.678" << false;
    QTest::newRow("blank") << "1234 678" << false;
    QTest::newRow("trailing blank") << "12345678 " << false;
    QTest::newRow("tab") << "1234\t678" << false;
    QTest::newRow("newline") << "12345678\n" << false;
    // The literal is split so that \0 is not read together with the digits after it as one octal
    // escape. The explicit length of 8 keeps the embedded NUL, where a plain C string would end at
    // it.
    QTest::newRow("nul") << QString::fromLatin1(
                                "1234\0"
                                "678",
                                8)
                         << false;
    QTest::newRow("non-ascii letter") << QString::fromUtf8("1234ñ678") << false;
    QTest::newRow("colon") << "C:12345678" << false;
}

void TestSend::codigoValido() {
    QFETCH(QString, codigo);
    QFETCH(bool, valid);
    QCOMPARE(Send::codigoValido(codigo), valid);
}

// The rows show the login path and "/TOLVAREM/" joined with no normalising, so a root login gives
// a leading double slash.
void TestSend::remotePath_data() {
    QTest::addColumn<QString>("realPath");
    QTest::addColumn<QString>("expected");
    QTest::newRow("root") << "/"
                          << "//TOLVAREM/12345678201605160905.zip";
    QTest::newRow("home") << "/home/centro"
                          << "/home/centro/TOLVAREM/12345678201605160905.zip";
}

void TestSend::remotePath() {
    QFETCH(QString, realPath);
    QFETCH(QString, expected);
    QCOMPARE(Send::remotePath(realPath, QStringLiteral("12345678201605160905.zip")), expected);
}

// Of the five entries in the folder, the expected list keeps only the two regular, non-hidden
// files whose suffix is .ABS in either case, in name order. The subfolder, the .txt file and the
// hidden file are left out.
void TestSend::packDecryptsWithPassword() {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/tolvadir";
    QVERIFY(QDir().mkpath(folder + "/sub.ABS"));  // a folder, not a file: left out
    const QByteArray db = sampleData(3 * 1024 * 1024 + 17, 1);
    const QByteArray other = sampleData(1000, 2);
    writeFile(folder + "/tolvdb.ABS", db);
    writeFile(folder + "/copia.abs", other);
    writeFile(folder + "/notas.txt", "no");
    writeFile(folder + "/.oculto.ABS", "hidden");
    const QString password = QStringLiteral("clave_de_prueba_archivo");
    const QString archive = Send::archivePath(folder, "12345678");

    QList<int> steps;
    // The callback gets percentages. The checks below require at least one call, a first value of
    // 0, a last value of 100 and no value lower than the one before.
    const QStringList names = ArchivePacker::pack(folder, Send::kArchiveMask, archive, password,
                                                  [&](int p) { steps << p; });
    QCOMPARE(names, (QStringList{"copia.abs", "tolvdb.ABS"}));
    QVERIFY(!steps.isEmpty());
    QCOMPARE(steps.first(), 0);
    QCOMPARE(steps.last(), 100);
    QVERIFY(std::is_sorted(steps.begin(), steps.end()));

    // Every entry: deflated and under traditional PKWARE encryption.
    int err = 0;
    // The archive is opened read-only only to read each entry's stat; zip_discard then closes it
    // without writing anything.
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
    QVERIFY(za);
    QCOMPARE(zip_get_num_entries(za, 0), zip_int64_t(2));
    for (zip_int64_t i = 0; i < 2; ++i) {
        zip_stat_t st;
        QCOMPARE(zip_stat_index(za, zip_uint64_t(i), 0, &st), 0);
        QCOMPARE(int(st.encryption_method), ZIP_EM_TRAD_PKWARE);
        QCOMPARE(int(st.comp_method), ZIP_CM_DEFLATE);
    }
    zip_discard(za);

    // Info-ZIP reads it back byte for byte with the password, and not without.
    const QString out = dir.path() + "/out";
    QProcess unzip;
    unzip.start("unzip", {"-q", "-P", password, archive, "-d", out});
    QVERIFY(unzip.waitForFinished(Waits::kHangMs));
    QCOMPARE(unzip.exitCode(), 0);
    QCOMPARE(readFile(out + "/tolvdb.ABS"), db);
    QCOMPARE(readFile(out + "/copia.abs"), other);
    // QDir::Hidden is included so a hidden file extracted by mistake would also raise the count
    // above 2.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2);

    QProcess wrong;
    // -o overwrites without asking, so unzip cannot wait on input. The test asks only that any
    // file written under the wrong password differs from db.
    wrong.start("unzip", {"-q", "-o", "-P", "otra", archive, "-d", dir.path() + "/wrong"});
    QVERIFY(wrong.waitForFinished(Waits::kHangMs));
    QVERIFY(wrong.exitCode() != 0);
    QVERIFY(readFile(dir.path() + "/wrong/tolvdb.ABS") != db);
}

// A non-zip file already at the archive path must be replaced by a valid archive, not cause a
// failure.
void TestSend::packReplacesOldArchive() {
    QTemporaryDir dir;
    const QByteArray db = sampleData(50000, 3);
    writeFile(dir.path() + "/tolvdb.ABS", db);
    const QString archive = Send::archivePath(dir.path(), "12345678");
    writeFile(archive, "archive left by a failed send");
    ArchivePacker::pack(dir.path(), Send::kArchiveMask, archive, "pw");

    QProcess unzip;
    // -p sends the named entry to standard output, so its bytes can be compared directly.
    unzip.start("unzip", {"-p", "-P", "pw", archive, "tolvdb.ABS"});
    QVERIFY(unzip.waitForFinished(Waits::kHangMs));
    QCOMPARE(unzip.exitCode(), 0);
    QCOMPARE(unzip.readAllStandardOutput(), db);
}

void TestSend::packErrors_data() {
    QTest::addColumn<bool>("withDatabase");
    QTest::addColumn<QString>("archiveSubPath");
    QTest::newRow("no database file") << false << "12345678.zip";
    QTest::newRow("archive folder missing") << true << "missing/12345678.zip";
}

void TestSend::packErrors() {
    QFETCH(bool, withDatabase);
    QFETCH(QString, archiveSubPath);
    QTemporaryDir dir;
    if (withDatabase) writeFile(dir.path() + "/tolvdb.ABS", sampleData(1000, 4));
    const QString password = QStringLiteral("secreto_que_no_se_muestra");
    const QString archive = dir.path() + "/" + archiveSubPath;
    // Either failure must throw Error with a non-empty message that does not include the password,
    // and no file may be left at the archive path.
    try {
        ArchivePacker::pack(dir.path(), Send::kArchiveMask, archive, password);
        QFAIL("packing should have failed");
    } catch (const Error& e) {
        QVERIFY2(!e.message().contains(password), qPrintable(e.message()));
        QVERIFY(!e.message().isEmpty());
    }
    QVERIFY(!QFile::exists(archive));
}

// The decoy names differ from a partial archive only in suffix length, stem, case or prefix. The
// expected listing at the end requires the next pack to keep all six and remove only the real
// partial file.
void TestSend::killedPackLeavesNothingForTheNextPack() {
    QTemporaryDir dir;
    writeFile(dir.path() + "/tolvdb.ABS", sampleData(3 * 1024 * 1024, 5));
    const QString archive = Send::archivePath(dir.path(), "12345678");
    // Names that only resemble a partial archive are someone else's.
    const QStringList others = {"12345678.zip.bak",    "12345678.zip.abc1234",
                                "12345678.zip.abc12",  "87654321.zip.abc123",
                                "12345678.ZIP.abc123", "x12345678.zip.abc123"};
    for (const QString& name : others) writeFile(dir.path() + "/" + name, "ajeno");

    // A pack killed a third of the way, in a process of its own.
    QProcess child;
    // This runs the same binary again; main handles --pack-and-die before any QTest code starts.
    child.start(QCoreApplication::applicationFilePath(), {"--pack-and-die", dir.path(), archive});
    QVERIFY(child.waitForFinished(Waits::kHangMs));
    // Exit code 9 comes from std::_Exit in main's callback, which shows the child died inside the
    // pack and did not finish it.
    QCOMPARE(child.exitCode(), 9);
    QVERIFY(!QFile::exists(archive));
    // Once the decoys are removed, exactly one non-empty file named like the archive plus a suffix
    // must remain.
    QStringList partial = QDir(dir.path()).entryList({"12345678.zip.*"}, QDir::Files);
    for (const QString& name : others) partial.removeAll(name);
    QCOMPARE(partial.size(), 1);
    QVERIFY(QFileInfo(dir.path() + "/" + partial.at(0)).size() > 0);

    ArchivePacker::pack(dir.path(), Send::kArchiveMask, archive, "pw");
    // The expected names are sorted so they can be compared with entryList's QDir::Name order.
    QStringList expected = others + QStringList{"12345678.zip", "tolvdb.ABS"};
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
    QProcess unzip;
    unzip.start("unzip", {"-tq", "-P", "pw", archive});
    QVERIFY(unzip.waitForFinished(Waits::kHangMs));
    QCOMPARE(unzip.exitCode(), 0);
}

// Setting only host, user and password gives port 22, a timeout of 30, no pinned key, and
// known_hosts in the key storage folder.
void TestSend::configFromSettings() {
    TestEnv env(TestEnv::NoDatabase);
    env.setSetting(Settings::kSftpHost, "sftp.example.org");
    env.setSetting(Settings::kSftpUser, "centro");
    env.setSetting(Settings::kSftpPassword, "pw");
    SftpConfig c = SftpConfig::fromSettings();
    QCOMPARE(c.port, 22);
    QCOMPARE(c.timeoutSeconds, 30);
    QVERIFY(c.pinnedKey.isEmpty());
    QCOMPARE(c.knownHostsFile, Settings::keyStorageDir() + "/known_hosts");

    env.setSetting(Settings::kSftpPort, 2222);
    env.setSetting(Settings::kSftpTimeout, 5);
    env.setSetting(Settings::kSftpHostKey, "SHA256:abc");
    c = SftpConfig::fromSettings();
    QCOMPARE(c.port, 2222);
    QCOMPARE(c.timeoutSeconds, 5);
    QCOMPARE(c.pinnedKey, QString("SHA256:abc"));

    // A wrong port or time-out is refused, never taken for the default.
    for (const char* key : {Settings::kSftpPort, Settings::kSftpTimeout}) {
        env.setSetting(key, "abc");
        try {
            SftpConfig::fromSettings();
            QFAIL(qPrintable(QString("%1=abc must be refused").arg(key)));
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QString("«%1»").arg(key)), qPrintable(e.message()));
        }
        env.setSetting(key, 7);
    }

    // An empty password counts as missing and must throw with the key named in the message.
    env.setSetting(Settings::kSftpPassword, "");
    try {
        SftpConfig::fromSettings();
        QFAIL("a missing password must be refused");
    } catch (const Error& e) {
        QVERIFY(e.message().contains(Settings::kSftpPassword));
    }
}

// Started as a child by the test above: packs like a send and ends at once,
// with no clean-up, once about a third of the archive is written.
int main(int argc, char** argv) {
    // This is checked before QCoreApplication is built. argc 4 means the program name, the flag,
    // the folder and the archive path.
    if (argc == 4 && qstrcmp(argv[1], "--pack-and-die") == 0) {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        const QString archive = QString::fromLocal8Bit(argv[3]);
        ArchivePacker::pack(folder, Send::kArchiveMask, archive, "pw", [](int percent) {
            // std::_Exit ends the process at once, with no destructors, atexit handlers or stream
            // flushing. pack's own clean-up therefore never runs once progress reaches 30 percent.
            if (percent >= 30) std::_Exit(9);
        });
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestSend test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_send.moc"
