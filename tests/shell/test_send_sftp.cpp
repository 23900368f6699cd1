#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <typeinfo>

#include "shell/SendNames.h"
#include "shell/SftpUploader.h"
#include "support/SshdFixture.h"
#include "support/TestFiles.h"
#include "support/Waits.h"

using TestFiles::readFile;
using TestFiles::writeFile;

namespace {

QByteArray randomBytes(int size) {
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator gen(size);
    for (char& c : data) c = char(gen.bounded(256));
    return data;
}

bool accountExists(const QString& name) {
    QProcess id;
    id.start("id", {"-u", name});
    return Waits::succeeded(id).isEmpty();
}

// Runs `body`, expecting the given exception type, not one of its narrower
// kinds; returns its text.
template <typename E, typename F>
QString expectThrow(F body) {
    try {
        body();
    } catch (const E& e) {
        if (typeid(e) != typeid(E)) return QStringLiteral("WRONG KIND: ") + e.message();
        return e.message();
    } catch (const Error& e) {
        return QStringLiteral("WRONG KIND: ") + e.message();
    }
    return QStringLiteral("NOTHING THROWN");
}

// Connects, expecting the server's key to be refused as changed; returns the
// fingerprint the refusal names.
QString keyChangeSeen(SftpUploader& up) {
    try {
        up.ensureConnected();
    } catch (const HostKeyChangedError& e) {
        return e.fingerprint();
    } catch (const Error& e) {
        return QStringLiteral("WRONG KIND: ") + e.message();
    }
    return QStringLiteral("NOTHING THROWN");
}

}  // namespace

class TestSendSftp : public QObject {
    Q_OBJECT

    SshdFixture m_sshd;
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_archive;
    QByteArray m_data;

    QString knownHosts() const { return m_tmp->path() + "/temp/known_hosts"; }

private slots:
    void initTestCase();
    void init();

    void uploadArrivesAndReplaces();
    void missingFolderThenSecondSend();
    void failedUploadLeavesNothingUnderTheFinalName_data();
    void failedUploadLeavesNothingUnderTheFinalName();
    void connectionLostBetweenSends();
    void connectionErrors_data();
    void connectionErrors();
    void silentServerTimesOut();
    void pinnedKey();
    void changedHostKeyRefused();
    void fixtureAccountIsItsOwnAndGoesWithIt();
};

void TestSendSftp::initTestCase() { TOLVANER_START_SSHD(m_sshd); }

void TestSendSftp::init() {
    m_tmp = std::make_unique<QTemporaryDir>();
    m_data = randomBytes(700 * 1024 + 3);  // several write blocks and a short tail
    m_archive = m_tmp->path() + "/12345678.zip";
    writeFile(m_archive, m_data);
    m_sshd.setTolvarem(true);
}

void TestSendSftp::uploadArrivesAndReplaces() {
    const QString name = Send::remoteName("12345678", QDateTime(QDate(2016, 5, 16), QTime(9, 5)));
    // A bigger file of the same name, from an earlier send in the same minute.
    const QString target = m_sshd.tolvaremDir() + "/" + name;
    QVERIFY(m_sshd.putFile(target, QByteArray(2 * m_data.size(), 'x')));

    SftpUploader up(m_sshd.config(knownHosts()));
    up.ensureConnected();
    QVERIFY(up.isConnected());
    QVERIFY(up.hasChannel());
    QCOMPARE(up.loginRealPath(), QFileInfo(m_sshd.loginDir()).canonicalFilePath());

    qint64 last = -1, total = -1;
    bool rising = true;
    const QString remote = up.sendArchive(m_archive, name, [&](qint64 w, qint64 t) {
        rising = rising && w >= last;
        last = w;
        total = t;
    });
    QCOMPARE(remote, QFileInfo(m_sshd.loginDir()).canonicalFilePath() + "/TOLVAREM/" + name);
    QVERIFY(rising);
    QCOMPARE(last, qint64(m_data.size()));
    QCOMPARE(total, qint64(m_data.size()));
    QVERIFY(readFile(target) == m_data);
    QCOMPARE(QDir(m_sshd.tolvaremDir()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    // The first key of the server was recorded.
    QVERIFY(QFileInfo(knownHosts()).size() > 0);
    QCOMPARE(up.serverKeyFingerprint(), m_sshd.hostKeyFingerprint());
}

void TestSendSftp::missingFolderThenSecondSend() {
    m_sshd.setTolvarem(false);
    SftpUploader up(m_sshd.config(knownHosts()));
    up.ensureConnected();
    const QString msg = expectThrow<TransferError>([&] { up.sendArchive(m_archive, "a.zip"); });
    QVERIFY2(!msg.startsWith("WRONG") && !msg.startsWith("NOTHING"), qPrintable(msg));
    QVERIFY(!msg.contains(m_sshd.password()));
    QVERIFY(up.isConnected());  // the connection stays up
    up.closeChannel();

    // The next send in the same run opens a new channel; two sends arrive.
    m_sshd.setTolvarem(true);
    for (const QString name : {"b.zip", "c.zip"}) {
        QVERIFY(up.isConnected());
        QVERIFY(!up.hasChannel());
        up.ensureConnected();
        up.sendArchive(m_archive, name);
        up.closeChannel();
        QVERIFY(readFile(m_sshd.tolvaremDir() + "/" + name) == m_data);
    }
    // A send on a closed channel fails as a transfer, not as a crash.
    expectThrow<TransferError>([&] { up.sendArchive(m_archive, "d.zip"); });
}

void TestSendSftp::failedUploadLeavesNothingUnderTheFinalName_data() {
    QTest::addColumn<bool>("killConnection");
    QTest::newRow("remote disk full") << false;
    QTest::newRow("connection killed mid-transfer") << true;
}

void TestSendSftp::failedUploadLeavesNothingUnderTheFinalName() {
    QFETCH(bool, killConnection);
    if (!killConnection)
        TOLVANER_PEER_NEEDED(m_sshd.setSmallTolvarem(256),
                             "small remote folder: " + m_sshd.failure());
    const QString name = "12345678201605160905.zip";
    const QString target = m_sshd.tolvaremDir() + "/" + name;
    SftpUploader up(m_sshd.config(knownHosts()));
    up.ensureConnected();
    qint64 killedAt = -1;
    bool dropped = false;
    const auto send = [&] {
        up.sendArchive(m_archive, name, [&](qint64 written, qint64) {
            if (killConnection && killedAt < 0 && written >= 3 * 64 * 1024) {
                killedAt = written;
                dropped = m_sshd.dropConnections();
            }
        });
    };
    // A full disk is told apart from the other failures.
    const QString msg =
        killConnection ? expectThrow<TransferError>(send) : expectThrow<NoSpaceError>(send);
    QVERIFY2(!msg.startsWith("WRONG") && !msg.startsWith("NOTHING"), qPrintable(msg));
    QVERIFY(!msg.contains(m_sshd.password()));
    QVERIFY(!QFile::exists(target));
    const QStringList left = QDir(m_sshd.tolvaremDir()).entryList(QDir::Files | QDir::Hidden);
    if (killConnection) {
        QVERIFY(killedAt > 0 && killedAt < m_data.size());
        QVERIFY2(dropped, "the killed sessions did not end");
        // Nobody was left to remove the temporary file; the next send writes
        // it afresh and delivers under the final name.
        QCOMPARE(left, QStringList{name + ".part"});
        up.closeChannel();
        up.ensureConnected();
        up.sendArchive(m_archive, name);
        QVERIFY(readFile(target) == m_data);
        QCOMPARE(QDir(m_sshd.tolvaremDir()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{name});
    } else {
        // The connection is up: the temporary file went, and its space with it.
        QVERIFY(left.isEmpty());
        QVERIFY(up.isConnected());
    }
}

void TestSendSftp::connectionLostBetweenSends() {
    SftpUploader up(m_sshd.config(knownHosts()));
    up.ensureConnected();
    up.sendArchive(m_archive, "e.zip");
    up.closeChannel();
    QVERIFY(m_sshd.dropConnections());
    // The kept connection is dead; the next send connects afresh.
    up.ensureConnected();
    up.sendArchive(m_archive, "f.zip");
    QVERIFY(readFile(m_sshd.tolvaremDir() + "/f.zip") == m_data);
}

void TestSendSftp::connectionErrors_data() {
    QTest::addColumn<bool>("wrongPassword");
    QTest::addColumn<bool>("serverDown");
    QTest::newRow("wrong password") << true << false;
    QTest::newRow("server down") << false << true;
}

void TestSendSftp::connectionErrors() {
    QFETCH(bool, wrongPassword);
    QFETCH(bool, serverDown);
    SftpConfig cfg = m_sshd.config(knownHosts());
    if (wrongPassword) cfg.password = "Wrong-" + cfg.password;
    if (serverDown) {
        QTcpServer probe;  // a port where nobody listens
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        cfg.port = probe.serverPort();
    }
    SftpUploader up(cfg);
    const QString msg = expectThrow<ConnectionError>([&] { up.ensureConnected(); });
    QVERIFY2(!msg.startsWith("WRONG") && !msg.startsWith("NOTHING"), qPrintable(msg));
    for (const QString& secret : {cfg.password, cfg.user, cfg.host})
        QVERIFY2(!msg.contains(secret), qPrintable(msg));
    QVERIFY(!up.isConnected());
    QVERIFY(!up.hasChannel());
}

void TestSendSftp::silentServerTimesOut() {
    // Accepts the connection (the backlog does) and never speaks.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    SftpConfig cfg = m_sshd.config(knownHosts());
    cfg.port = silent.serverPort();
    cfg.timeoutSeconds = 1;
    // The attempt runs beside the test: one that never gives up is a failure
    // that says so, not a hang (the thread is then left to itself).
    auto up = std::make_shared<SftpUploader>(cfg);
    auto said = std::make_shared<std::promise<QString>>();
    std::future<QString> message = said->get_future();
    std::thread([up, said] {
        said->set_value(expectThrow<ConnectionError>([&] { up->ensureConnected(); }));
    }).detach();
    QVERIFY2(
        message.wait_for(std::chrono::milliseconds(Waits::kHangMs)) == std::future_status::ready,
        "the connection to a server that never speaks did not give up");
    const QString msg = message.get();
    QVERIFY2(!msg.startsWith("WRONG") && !msg.startsWith("NOTHING"), qPrintable(msg));
    QVERIFY(!up->isConnected());
}

void TestSendSftp::pinnedKey() {
    SftpConfig cfg = m_sshd.config(knownHosts());
    cfg.pinnedKey = m_sshd.hostKeyFingerprint();
    {
        SftpUploader up(cfg);
        up.ensureConnected();
        QVERIFY(up.isConnected());
    }
    // The bare base64 form is the same pin.
    cfg.pinnedKey = cfg.pinnedKey.mid(7);
    {
        SftpUploader up(cfg);
        up.ensureConnected();
    }
    cfg.pinnedKey = "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    SftpUploader up(cfg);
    QCOMPARE(keyChangeSeen(up), m_sshd.hostKeyFingerprint());
    QVERIFY(!up.isConnected());
}

void TestSendSftp::changedHostKeyRefused() {
    {
        SftpUploader up(m_sshd.config(knownHosts()));
        up.ensureConnected();  // first key recorded
    }
    const QByteArray recorded = readFile(knownHosts());
    QVERIFY(!recorded.isEmpty());
    QVERIFY2(m_sshd.restartWithNewHostKey(), qPrintable(m_sshd.failure()));

    SftpUploader up(m_sshd.config(knownHosts()));
    QCOMPARE(keyChangeSeen(up), m_sshd.hostKeyFingerprint());
    QVERIFY(!up.isConnected());
    QCOMPARE(readFile(knownHosts()), recorded);  // the recorded key is kept
}

// The test server's account is made for one fixture and is gone with it: no
// account of the machine is changed, none stays behind with a password.
void TestSendSftp::fixtureAccountIsItsOwnAndGoesWithIt() {
    QString account;
    {
        SshdFixture other;
        TOLVANER_START_SSHD(other);
        account = other.user();
        QVERIFY(!account.isEmpty());
        QVERIFY(account != m_sshd.user());
        QVERIFY(accountExists(account));
        other.setTolvarem(true);
        SftpUploader up(other.config(m_tmp->path() + "/other_known_hosts"));
        up.ensureConnected();
        up.sendArchive(m_archive, "g.zip");  // a session is open when the fixture ends
        QVERIFY(readFile(other.tolvaremDir() + "/g.zip") == m_data);
    }
    QVERIFY(!accountExists(account));
    QVERIFY(accountExists(m_sshd.user()));
}

QTEST_GUILESS_MAIN(TestSendSftp)
#include "test_send_sftp.moc"
