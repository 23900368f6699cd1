// The single-instance guard with real processes: copies of a small probe
// program in temporary folders, driven through stdin and read on stdout.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/InstanceGuard.h"
#include "support/Peers.h"
#include "support/Waits.h"
#include "support/XServer.h"

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

namespace {

// One limit serves every wait in this file: waiting for lines, for a copy to finish and for a
// killed copy to end. Messages divide it by 1000 to report seconds.
constexpr int kWaitMs = Waits::kHangMs;

// One running copy of the probe.
class Copy {
public:
    // Starts the probe at once. The default environment is read when the copy is made, so it
    // carries the XDG_RUNTIME_DIR that initTestCase set.
    explicit Copy(const QString& program, const QStringList& args = {},
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        process_.setProcessEnvironment(env);
        process_.setProgram(program);
        process_.setArguments(args);
        // The probe's stderr goes straight to the test's own stderr, so only its stdout is read as
        // lines.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    // A copy still running when it goes out of scope is killed, so a test that fails early does
    // not leave probes running into the next one.
    ~Copy() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kWaitMs);
        }
    }

    // Waits for a line that starts with prefix; returns it (empty, and says
    // so, when the copy ended or the limit ran out without it).
    QString waitFor(const QString& prefix, int timeoutMs = kWaitMs) {
        // Each pass first looks through every line already collected, so a line read by an earlier
        // call still matches. An empty prefix matches any line, because startsWith on an empty
        // string is always true.
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            for (const QString& line : std::as_const(lines_))
                if (line.startsWith(prefix)) return line;
            if (timer.elapsed() > timeoutMs) {
                qWarning("no line \"%s...\" from the copy in %d s; it wrote: %s",
                         qPrintable(prefix), timeoutMs / 1000, qPrintable(lines_.join(u'|')));
                return {};
            }
            // readLines returns false only when no new line came and the process has ended. One
            // more read without waiting picks up lines still buffered after the exit.
            if (!readLines(50) && process_.state() == QProcess::NotRunning) {
                readLines(0);
                for (const QString& line : std::as_const(lines_))
                    if (line.startsWith(prefix)) return line;
                qWarning("the copy ended without a line \"%s...\"; it wrote: %s",
                         qPrintable(prefix), qPrintable(lines_.join(u'|')));
                return {};
            }
        }
    }
    // The first line the copy wrote after the guard ran.
    QString verdict() {
        // Takes the first word of the first line: "admitted 1 handle-ok" gives "admitted", and
        // "error ..." gives "error". It gives an empty string when no line came.
        const QString line = waitFor(QString());
        return line.section(u' ', 0, 0);
    }
    // Does not wait; it only sees what has already arrived.
    bool saw(const QString& prefix) {
        readLines(0);
        for (const QString& line : std::as_const(lines_))
            if (line.startsWith(prefix)) return true;
        return false;
    }
    void send(const QByteArray& command) {
        // One command per line, because the probe reads stdin with getline.
        if (process_.state() == QProcess::Running) process_.write(command + "\n");
    }
    bool finish(int timeoutMs = kWaitMs) {
        // waitForFinished returns false when the process had already finished before the call, so
        // the state is checked as well.
        if (process_.waitForFinished(timeoutMs) || process_.state() == QProcess::NotRunning)
            return true;
        qWarning("the copy still ran after %d s", timeoutMs / 1000);
        return false;
    }
    // Holds the copy where it is, and lets it go on: while held it answers
    // nobody.
    void hold(bool held) {
#ifdef Q_OS_UNIX
        ::kill(pid_t(process_.processId()), held ? SIGSTOP : SIGCONT);
#else
        // Elsewhere holding does nothing, so secondCopyRaisesFirst no longer shows that the
        // refused copy ends while the running one is frozen.
        Q_UNUSED(held);
#endif
    }
    // The probe is ended at once and never reaches its own ReleaseInstanceSlot; the "first is
    // killed" row depends on that.
    void kill() {
        process_.kill();
        process_.waitForFinished(kWaitMs);
    }
    int exitCode() const { return process_.exitCode(); }
    QStringList lines() {
        readLines(0);
        return lines_;
    }

private:
    // Waits up to waitMs for data, then takes each complete line. A partial line stays buffered
    // until its newline arrives. The result is true when any line was taken or the process still
    // runs.
    bool readLines(int waitMs) {
        if (waitMs > 0) process_.waitForReadyRead(waitMs);
        bool any = false;
        while (process_.canReadLine()) {
            // trimmed drops the newline and any carriage return before the line is compared.
            lines_ << QString::fromUtf8(process_.readLine()).trimmed();
            any = true;
        }
        return any || process_.state() != QProcess::NotRunning;
    }

    QProcess process_;
    QStringList lines_;
};

}  // namespace

class TestInstanceGuard : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run, so the records of every test share this one folder.
    QTemporaryDir runtime_;
    // Made again in init before each test function and each data row, so every test's probes sit
    // at paths no earlier test used.
    std::unique_ptr<QTemporaryDir> programs_;

    // A copy of the probe program in its own folder of this test.
    QString probeIn(const QString& folder) {
        // Within one test the same folder name gives the same path and the file is copied only
        // once; copyFromAnotherFolderRunsBeside relies on this when it calls probeIn("a") a second
        // time. It returns an empty string when the copy fails.
        const QString dir = programs_->filePath(folder);
        QDir().mkpath(dir);
        // The record name is built from the full path, so folders a and b give separate records
        // even though the file name is the same.
        const QString path = dir + QStringLiteral("/Tolvaner");
        if (!QFileInfo::exists(path)) {
            if (!QFile::copy(QStringLiteral(GUARD_PROBE_BIN), path)) return {};
            // Adds the owner's execute permission so the copied file can be started.
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        }
        return path;
    }

private slots:
    void initTestCase() {
        // Records of these copies live in a runtime folder of our own.
        QVERIFY(runtime_.isValid());
        // Set before any Copy is made, so every probe inherits it through systemEnvironment.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    }
    void init() {
        programs_ = std::make_unique<QTemporaryDir>();
        QVERIFY(programs_->isValid());
    }

    void recordName_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        // Both kinds of separator are dropped while the drive colon and the spaces are kept:
        // "C:\tolvadir\Tolvaner.exe" becomes "C:tolvadirTolvaner.exe", and the leading "/" of the
        // unix path goes as well.
        QTest::newRow("windows") << "C:\\tolvadir\\Tolvaner.exe"
                                 << "C:tolvadirTolvaner.exe";
        QTest::newRow("qt separators") << "C:/tolvadir/Tolvaner.exe"
                                       << "C:tolvadirTolvaner.exe";
        QTest::newRow("unix") << "/opt/tolva dir/Tolvaner"
                              << "opttolva dirTolvaner";
    }
    void recordName() {
        QFETCH(QString, program);
        QFETCH(QString, name);
        QCOMPARE(instanceRecordName(program), name);
    }

    void recordLayout() {
        // The record is eight bytes: the handle, then the count, each a 4-byte little-endian
        // value. A count of -2 in two's complement gives fe ff ff ff.
        const InstanceRecord record{0x11223344u, -2};
        const QByteArray bytes = record.toBytes();
        QCOMPARE(bytes, QByteArray("\x44\x33\x22\x11\xfe\xff\xff\xff", 8));
        const InstanceRecord back = InstanceRecord::fromBytes(bytes);
        QCOMPARE(back.windowHandle, 0x11223344u);
        QCOMPARE(back.instanceCount, -2);
    }

    void firstCopyAdmittedAndReleased() {
        const QString program = probeIn(QStringLiteral("a"));
        Copy first(program);
        // "1 handle-ok" means the record counts one instance and holds the id of the probe's main
        // window.
        QCOMPARE(first.waitFor(QStringLiteral("admitted")), QStringLiteral("admitted 1 handle-ok"));
        QVERIFY(isProgramRunning(program));
        QCOMPARE(readInstanceRecord(program)->instanceCount, 1);
        // Folder b has never run, so its record is absent.
        QVERIFY(!isProgramRunning(probeIn(QStringLiteral("b"))));

        first.send("quit");
        QVERIFY(first.finish());
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(first.saw(QStringLiteral("released")));
        QVERIFY(!isProgramRunning(program));
        // After a normal quit the record is gone, not merely set to zero.
        QVERIFY(!readInstanceRecord(program));
    }

    void secondCopyRaisesFirst_data() {
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<bool>("guardFirst");
        QTest::newRow("in the background") << false << false;
        QTest::newRow("minimised") << true << false;
        QTest::newRow("minimised, guard before the application") << true << true;
    }
    void secondCopyRaisesFirst() {
        QFETCH(bool, minimized);
        QFETCH(bool, guardFirst);
        const QStringList args =
            guardFirst ? QStringList{QStringLiteral("--guard-first")} : QStringList{};
        const QString program = probeIn(QStringLiteral("a"));
        Copy first(program, args);
        QCOMPARE(first.verdict(), QStringLiteral("admitted"));
        first.send(minimized ? "minimize" : "background");
        const QString stepped =
            minimized ? QStringLiteral("minimized") : QStringLiteral("background");
        // The probe reports this only once its other window is active, and only then does it arm
        // the watcher. So a later "raised" can come only from an activation after stepping aside.
        QCOMPARE(first.waitFor(stepped), stepped);

        // The refused copy ends at once: it waits on nothing the running copy
        // does, so it ends even while that copy is held and answers nobody.
        first.hold(true);
        // Started while the first copy is stopped by SIGSTOP on Unix.
        Copy second(program, args);
        const bool ended = second.finish();
        // The first copy is let go before the assertion, so it can still process the raise it was
        // asked for.
        first.hold(false);
        QVERIFY2(ended, "the refused copy waits on the running one");
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.lines(), QStringList{QStringLiteral("refused")});

        QCOMPARE(first.waitFor(QStringLiteral("raised")), QStringLiteral("raised"));
        // "restored" needs the window to leave the minimized state, so it is expected only in the
        // minimized rows.
        QCOMPARE(first.saw(QStringLiteral("restored")), minimized);
        // The refused copy leaves the count at one.
        QCOMPARE(readInstanceRecord(program)->instanceCount, 1);
    }

    void secondCopyRaisesTheOpenForm_data() {
        QTest::addColumn<bool>("underX");
        QTest::newRow("offscreen") << false;
        QTest::newRow("under an X server") << true;
    }
    void secondCopyRaisesTheOpenForm() {
        // The running copy has a modal form open: the form comes to the front
        // over the main window it belongs to, which must not hide it.
        QFETCH(bool, underX);
        std::unique_ptr<XServer> x;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (underX) {
            x = std::make_unique<XServer>();
            TOLVANER_PEER_NEEDED(x->running(), x->failure());
            env = x->environment();
        }
        const QString program = probeIn(QStringLiteral("a"));
        Copy first(program, {}, env);
        QCOMPARE(first.verdict(), QStringLiteral("admitted"));
        first.send("modal");
        QCOMPARE(first.waitFor(QStringLiteral("modal")), QStringLiteral("modal"));
        if (underX) {
            // Stepped aside: a window of the program's own is in front of both.
            const QStringList before = x->stacking();
            QVERIFY2(before.indexOf(QStringLiteral("DATOS  DEL  CENTRO")) > 0,
                     qPrintable(before.join(u'|')));
        }

        Copy second(program, {}, env);
        QVERIFY(second.finish());
        QCOMPARE(second.lines(), QStringList{QStringLiteral("refused")});

        QCOMPARE(first.waitFor(QStringLiteral("form raised")), QStringLiteral("form raised"));
        // startsWith("raised") does not match "form raised", so this confirms that the main window
        // itself was never activated.
        QVERIFY2(!first.saw(QStringLiteral("raised")), qPrintable(first.lines().join(u'|')));
        if (underX) {
            QStringList order;
            // The order is captured again on each try, so a failure message shows the last
            // stacking seen.
            QTRY_VERIFY2_WITH_TIMEOUT(
                (order = x->stacking()).indexOf(QStringLiteral("DATOS  DEL  CENTRO")) == 0,
                qPrintable(order.join(u'|')), kWaitMs);
            QVERIFY2(order.indexOf(QStringLiteral("probe")) == 1, qPrintable(order.join(u'|')));
        }
    }

    void nextCopyAdmittedAfterFirstEnds_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("first quits") << false;
        QTest::newRow("first is killed") << true;
    }
    void nextCopyAdmittedAfterFirstEnds() {
        QFETCH(bool, killed);
        const QString program = probeIn(QStringLiteral("a"));
        {
            Copy first(program);
            QCOMPARE(first.verdict(), QStringLiteral("admitted"));
            if (killed) {
                first.kill();
            } else {
                first.send("quit");
                QVERIFY(first.finish());
            }
        }
        QVERIFY(!isProgramRunning(program));
        Copy next(program);
        // A count of 1 shows that a killed copy's leftover record adds nothing.
        QCOMPARE(next.waitFor(QStringLiteral("admitted")), QStringLiteral("admitted 1 handle-ok"));
        // And the one after it is refused again.
        Copy third(program);
        QVERIFY(third.finish());
        QCOMPARE(third.lines(), QStringList{QStringLiteral("refused")});
    }

    void copyFromAnotherFolderRunsBeside() {
        // Folders a and b are different paths, so each copy is admitted on its own record.
        Copy first(probeIn(QStringLiteral("a")));
        QCOMPARE(first.waitFor(QStringLiteral("admitted")), QStringLiteral("admitted 1 handle-ok"));
        Copy beside(probeIn(QStringLiteral("b")));
        QCOMPARE(beside.waitFor(QStringLiteral("admitted")),
                 QStringLiteral("admitted 1 handle-ok"));
        QVERIFY(isProgramRunning(probeIn(QStringLiteral("a"))));
        QVERIFY(isProgramRunning(probeIn(QStringLiteral("b"))));
    }

    void copiesStartedTogether_data() {
        QTest::addColumn<int>("maxCopies");
        QTest::newRow("one copy") << 1;
        QTest::newRow("two copies") << 2;
    }
    void copiesStartedTogether() {
        QFETCH(int, maxCopies);
        const QString program = probeIn(QStringLiteral("a"));
        const QStringList args{QStringLiteral("--max"), QString::number(maxCopies)};
        // Every round reuses the same program path, so each round also checks that the previous
        // round's copies released their slots.
        for (int round = 0; round < 3; ++round) {
            std::vector<std::unique_ptr<Copy>> copies;
            // All six start without waiting for one another, so their guard checks race. With
            // --max 2, two copies should be admitted, four refused, and the record should count 2.
            for (int i = 0; i < 6; ++i) copies.push_back(std::make_unique<Copy>(program, args));
            int admitted = 0;
            for (auto& copy : copies) {
                // An "error" or empty verdict fails the check below.
                const QString verdict = copy->verdict();
                QVERIFY2(verdict == u"admitted" || verdict == u"refused", qPrintable(verdict));
                if (verdict == u"admitted") ++admitted;
            }
            QCOMPARE(admitted, maxCopies);
            QCOMPARE(readInstanceRecord(program)->instanceCount, maxCopies);
            for (auto& copy : copies) copy->send("quit");
            for (auto& copy : copies) QVERIFY(copy->finish());
            QVERIFY(!isProgramRunning(program));
        }
    }

    void recordCannotBeCreated() {
        // The record's folder is taken by a plain file.
        QTemporaryDir badRuntime;
        QVERIFY(badRuntime.isValid());
        // A plain file is created under the name of the folder the records would live in.
        QFile blocker(badRuntime.filePath(QStringLiteral("tolvaner-instances")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only this probe gets the broken runtime folder; all the other tests keep runtime_.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), badRuntime.path());
        probe.setProcessEnvironment(env);
        probe.start(probeIn(QStringLiteral("a")), {});
        // The test takes an empty result from Waits::ended as the probe having ended.
        const QString ended = Waits::ended(probe);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
        // Exit code 2 is the probe's path when CheckPreviousInstance throws an Error.
        QCOMPARE(probe.exitCode(), 2);
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        QVERIFY2(out.startsWith(u"error "), qPrintable(out));
        // The error text must carry the system's message for "not a directory".
        QVERIFY2(out.contains(qt_error_string(ENOTDIR)), qPrintable(out));
    }
};

// The test process itself needs no GUI; the windows belong to the probes.
QTEST_GUILESS_MAIN(TestInstanceGuard)
#include "test_instanceguard.moc"
