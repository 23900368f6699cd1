/*
 * Tests of the main window's send ("Enviar") against a local SSH server fixture. Each test builds
 * a TestEnv, points the SFTP settings at the fixture through configure, inserts a school code,
 * clicks TBenviar on a TFrmPrincipal, and then checks the message boxes recorded by
 * ScriptedDialogs, the remote folder and the local install folder. The server is started once in
 * initTestCase and its remote folder is shared by all tests, so tests reset it with setTolvarem or
 * freshTolvarem before sending. What arrived is checked by unpacking the archive with the archive
 * password and comparing bytes or rows. Faults are provoked on purpose: a wrong password, a closed
 * port, a new host key, a missing or small remote folder, a blocked archive path, a damaged
 * database, a reader holding the file and a full disk.
 */
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include "data/Datos.h"
#include "data/DeliveredDatabase.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/Settings.h"
#include "school/Alumnos.h"
#include "school/Centro.h"
#include "shell/Principal.h"
#include "shell/SendNames.h"
#include "shell/SftpUploader.h"
#include "support/Faults.h"
#include "support/ScriptedDialogs.h"
#include "support/SshdFixture.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"
#include "support/Waits.h"

// m_sshd is the one server fixture that every test sends to, so what a test leaves in its remote
// folder is seen by the next test unless that test resets it.
class TestEnviar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sendArrivesAndDecryptsToTheDatabase();
    void badSchoolCodeSendsNothing_data();
    void badSchoolCodeSendsNothing();
    void connectionFailureGivesBothConnectionMessages_data();
    void connectionFailureGivesBothConnectionMessages();
    void changedHostKeyIsRefused();
    void failedUploadKeepsTheArchiveForTheNextSend_data();
    void failedUploadKeepsTheArchiveForTheNextSend();
    void windowIsBusyWhileSending();
    void packingFailureRestoresTheWindow();
    void damagedDatabaseIsNotSent_data();
    void damagedDatabaseIsNotSent();
    void installerIsRefusedWhileSending();
    void saveRedoneAfterAReaderIsSent();
    void failedCompactionLeavesTheProgramWorking_data();
    void failedCompactionLeavesTheProgramWorking();

private:
    // An empty password means the fixture's own password; a non-empty one replaces it, which is
    // how a failed login is provoked.
    void configure(TestEnv& env, const QString& password = {});
    QStringList remoteFiles() const;
    QList<QVariantList> selectSent(const TestEnv& env, const QString& sql) const;
    // Switches the remote folder off and then on, so the send starts from whatever
    // setTolvarem(true) sets up rather than from what an earlier test left there.
    void freshTolvarem() {
        m_sshd.setTolvarem(false);
        m_sshd.setTolvarem(true);
    }
    void expectConnectionMessages(TestEnv& env);
    SshdFixture m_sshd;
};

void TestEnviar::initTestCase() { TOLVANER_START_SSHD(m_sshd); }

void TestEnviar::configure(TestEnv& env, const QString& password) {
    env.setSetting(Settings::kSftpHost, m_sshd.host());
    env.setSetting(Settings::kSftpPort, m_sshd.port());
    env.setSetting(Settings::kSftpUser, m_sshd.user());
    env.setSetting(Settings::kSftpPassword, password.isEmpty() ? m_sshd.password() : password);
    // The timeout setting is in whole seconds, so the wait in milliseconds is divided by 1000,
    // with integer division dropping any remainder.
    env.setSetting(Settings::kSftpTimeout, Waits::kHangMs / 1000);
}

// The error dialog and then the plain message with the same words; nothing
// packed.
void TestEnviar::expectConnectionMessages(TestEnv& env) {
    // takeShown returns the dialogs recorded by ScriptedDialogs, which is how each test reads what
    // the user was told.
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).caption, QString("Error"));
    QCOMPARE(shown.at(0).icon, QMessageBox::Critical);
    QCOMPARE(shown.at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(shown.at(0).text, Send::kNoConexionError);
    QCOMPARE(shown.at(1).caption, Dialogs::programName());
    QCOMPARE(shown.at(1).text, Send::kNoConexion);
    // No archive in the install folder shows that the connection failed before anything was
    // packed.
    QCOMPARE(QDir(env.installDir()).entryList({"*.zip"}, QDir::Files).size(), 0);
}

QStringList TestEnviar::remoteFiles() const {
    // Lists files only, not subfolders, sorted by name, so the callers' checks on size() and at(0)
    // count only uploaded files.
    return QDir(m_sshd.tolvaremDir()).entryList(QDir::Files, QDir::Name);
}

// Rows of the database in the one file on the server, unpacked into the
// test's folder; none when there is not one file that unpacks.
QList<QVariantList> TestEnviar::selectSent(const TestEnv& env, const QString& sql) const {
    const QStringList files = remoteFiles();
    // With zero files or more than one there is no single delivery to read, so an empty list is
    // returned and any comparison with expected rows fails.
    if (files.size() != 1) return {};
    QProcess unzip;
    // -o overwrites an earlier copy without asking, -P supplies the archive password, and only
    // tolvdb.ABS is extracted into the test's "sent" folder.
    unzip.start("unzip", {"-q", "-o", "-P", Settings::secret(Settings::kArchivePassword),
                          m_sshd.tolvaremDir() + "/" + files.at(0), "tolvdb.ABS", "-d",
                          env.root() + "/sent"});
    // A hung or failed unzip gives no rows instead of reading a missing or partial file.
    if (!unzip.waitForFinished(Waits::kHangMs) || unzip.exitCode() != 0) return {};
    Database sent;
    sent.setPath(env.root() + "/sent/tolvdb.ABS");
    // The unpacked file opens with the test database's own key, so the send carries the encrypted
    // file as it is.
    sent.setKey(env.key());
    sent.connect();
    return sent.select(sql);
}

void TestEnviar::sendArrivesAndDecryptsToTheDatabase() {
    TestEnv env;
    configure(env);
    m_sshd.setTolvarem(true);
    // With two coded rows, the archive must still be named after '12345678', as the file-name
    // check below requires.
    DMdatos->BDID->exec("INSERT INTO centro (codigo) VALUES ('11111111'), ('12345678')");
    QFile db(env.databasePath());
    QVERIFY(db.open(QIODevice::ReadOnly));
    // The file's bytes are taken before the send so they can be compared with what unzip extracts
    // from the server.
    const QByteArray dbBytes = db.readAll();

    TFrmPrincipal w;
    w.TBenviar->click();
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).caption, Send::kCaption);
    QCOMPARE(shown.at(0).text, Send::kFinalizado);
    QCOMPARE(shown.at(0).icon, QMessageBox::Information);
    // After a successful send the database is open again, the local archive is gone, the progress
    // widgets are hidden and the toolbar is usable.
    QVERIFY(DMdatos->BDID->connected());
    QVERIFY(!QFile::exists(env.installDir() + "/12345678.zip"));
    QVERIFY(w.Lavison->isHidden() && w.PB1->isHidden() && w.AbMeter->isHidden());
    QVERIFY(w.ToolBar1->isEnabled());

    const QStringList files = remoteFiles();
    QCOMPARE(files.size(), 1);
    // The name is the school code followed by exactly twelve digits, e.g. "12345678" plus twelve
    // more digits, then ".zip".
    QVERIFY2(QRegularExpression("^12345678\\d{12}\\.zip$").match(files.at(0)).hasMatch(),
             qPrintable(files.at(0)));
    QProcess unzip;
    // -p writes the member to standard output, so the comparison works on bytes without touching
    // the disk.
    unzip.start("unzip", {"-p", "-P", Settings::secret(Settings::kArchivePassword),
                          m_sshd.tolvaremDir() + "/" + files.at(0), "tolvdb.ABS"});
    QVERIFY(unzip.waitForFinished(Waits::kHangMs));
    QCOMPARE(unzip.readAllStandardOutput(), dbBytes);

    // A second send in the same run arrives too (a new channel on the kept
    // connection), replacing a file of the same name.
    QDir(m_sshd.tolvaremDir()).removeRecursively();
    m_sshd.setTolvarem(true);
    w.TBenviar->click();
    QCOMPARE(ScriptedDialogs::takeShown().value(0).text, Send::kFinalizado);
    QCOMPARE(remoteFiles().size(), 1);
}

void TestEnviar::badSchoolCodeSendsNothing_data() {
    QTest::addColumn<QString>("codigo");
    // Each row is a code that the send must refuse; an empty string means that no row is inserted
    // at all.
    QTest::newRow("no coded row") << QString();
    QTest::newRow("slash") << "12/45678";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("blank") << "1234 678";
}

void TestEnviar::badSchoolCodeSendsNothing() {
    QFETCH(QString, codigo);
    TestEnv env;
    configure(env);
    // For the empty case nothing is inserted, so the centro table holds no coded row.
    if (!codigo.isEmpty()) DMdatos->BDID->exec("INSERT INTO centro (codigo) VALUES (?)", {codigo});
    TFrmPrincipal w;
    w.TBenviar->click();
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).caption, Dialogs::programName());
    QCOMPARE(shown.at(0).text, Send::kCodigoIncorrecto);
    QCOMPARE(QDir(env.installDir()).entryList({"*.zip"}, QDir::Files).size(), 0);
    // The check of both folders shows that a bad code is refused before any archive is packed.
    QCOMPARE(QDir(env.root()).entryList({"*.zip"}, QDir::Files).size(), 0);
}

void TestEnviar::connectionFailureGivesBothConnectionMessages_data() {
    QTest::addColumn<bool>("wrongPassword");
    QTest::newRow("wrong password") << true;
    QTest::newRow("server down") << false;
}

void TestEnviar::connectionFailureGivesBothConnectionMessages() {
    QFETCH(bool, wrongPassword);
    TestEnv env;
    configure(env, wrongPassword ? QStringLiteral("no-es-la-clave") : QString());
    // Listening on port 0 lets the system pick a free port; closing it right after leaves a port
    // with no listener, giving a refused connection.
    QTcpServer probe;  // a port where nobody listens
    if (!wrongPassword) {
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        env.setSetting(Settings::kSftpPort, probe.serverPort());
        probe.close();
    }
    DMdatos->BDID->exec("INSERT INTO centro (codigo) VALUES ('12345678')");
    TFrmPrincipal w;
    w.TBenviar->click();
    expectConnectionMessages(env);
    // A failed connection must not leave the database closed or the toolbar disabled.
    QVERIFY(DMdatos->BDID->connected());
    QVERIFY(w.ToolBar1->isEnabled());
}

void TestEnviar::changedHostKeyIsRefused() {
    TestEnv env;
    configure(env);
    freshTolvarem();
    DMdatos->BDID->exec("INSERT INTO centro (codigo) VALUES ('12345678')");
    TFrmPrincipal w;
    w.TBenviar->click();  // the first key is recorded
    QCOMPARE(ScriptedDialogs::takeShown().value(0).text, Send::kFinalizado);
    // The remote folder is emptied before the restart so that the remoteFiles() checks on refusal
    // see only what the refused sends might leave.
    freshTolvarem();
    QVERIFY2(m_sshd.restartWithNewHostKey(), qPrintable(m_sshd.failure()));

    // The same window, whose kept connection the restart ended, and a new
    // one: the server's identity changed, with the key it showed.
    const QString fingerprint = m_sshd.hostKeyFingerprint();
    {
        TFrmPrincipal fresh;
        // The old window's kept connection was ended by the restart, and the fresh window connects
        // from scratch; both paths must check the host key and refuse.
        for (TFrmPrincipal* window : {&w, &fresh}) {
            window->TBenviar->click();
            const auto shown = ScriptedDialogs::takeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.at(0).caption, Send::kCaption);
            QCOMPARE(shown.at(0).icon, QMessageBox::Critical);
            // The expected text is built from the new key's fingerprint and the settings file's
            // path, so the message names both.
            QCOMPARE(shown.at(0).text, Send::identidadCambiada(fingerprint, Settings::filePath()));
            QVERIFY(shown.at(0).text.contains(fingerprint));
            QVERIFY(remoteFiles().isEmpty());
            QVERIFY(QDir(env.installDir()).entryList({"*.zip"}, QDir::Files).isEmpty());
            QVERIFY(DMdatos->BDID->connected());
        }
    }

    // Once the authority confirms it, the administrator writes it into the
    // settings, as the README says, and the send goes through.
    env.setSetting(Settings::kSftpHostKey, fingerprint);
    // With the new fingerprint written as kSftpHostKey, the same window that was refused now
    // completes the send.
    w.TBenviar->click();
    QCOMPARE(ScriptedDialogs::takeShown().value(0).text, Send::kFinalizado);
    QCOMPARE(remoteFiles().size(), 1);
}

void TestEnviar::failedUploadKeepsTheArchiveForTheNextSend_data() {
    QTest::addColumn<bool>("folderFull");
    QTest::newRow("remote folder missing") << false;
    QTest::newRow("remote folder full") << true;
}

void TestEnviar::failedUploadKeepsTheArchiveForTheNextSend() {
    QFETCH(bool, folderFull);
    TestEnv env;
    configure(env);
    // The two cases differ only in how the remote side rejects the upload: a folder too small for
    // the archive, or no folder at all.
    if (folderFull)
        TOLVANER_PEER_NEEDED(m_sshd.setSmallTolvarem(8),
                             "small remote folder: " + m_sshd.failure());
    else
        m_sshd.setTolvarem(false);
    DMdatos->BDID->exec("INSERT INTO centro (codigo) VALUES ('12345678')");
    TFrmPrincipal w;
    w.TBenviar->click();
    // Each remote failure has its own message: no space for a full folder, no folder for a missing
    // one.
    QCOMPARE(ScriptedDialogs::takeShown().value(0).text,
             folderFull ? Send::kSinEspacio : Send::kNoCarpeta);
    const QString archive = env.installDir() + "/12345678.zip";
    // The packed archive stays in the install folder after the upload fails, ready for the next
    // attempt.
    QVERIFY(QFile::exists(archive));
    QVERIFY(w.Lavison->isHidden() && w.PB1->isHidden());
    QVERIFY(DMdatos->BDID->connected());
    // Nothing the authority could take for a delivery.
    QVERIFY(remoteFiles().isEmpty());

    m_sshd.setTolvarem(true);
    w.TBenviar->click();
    QCOMPARE(ScriptedDialogs::takeShown().value(0).text, Send::kFinalizado);
    // The retried send uploads the kept archive and then removes it locally.
    QVERIFY(!QFile::exists(archive));
    QCOMPARE(remoteFiles().size(), 1);
}

void TestEnviar::windowIsBusyWhileSending() {
    TestEnv env;
    configure(env);
    freshTolvarem();
    DMdatos->BDID->exec("INSERT INTO centro (codigo) VALUES ('12345678')");
    TFrmPrincipal w;
    // Both windows are shown so the timer can move activation away from the main window and back
    // to it.
    w.show();
    QWidget elsewhere;
    elsewhere.show();
    const QString archive = env.installDir() + "/12345678.zip";

    // Looks at the window wherever the send lets pending events through, and
    // tries there what a user could: another click, closing the window,
    // coming back to it from another window.
    struct Look {
        // One snapshot per timer tick: the flags hold toolbar state, the busy flag, whether
        // close() succeeded, whether the database was open, and whether the meter and progress bar
        // were visible.
        bool toolbar, busy, closed, dbConnected, meter, bar;
        QString label;
        int barMax;
        qint64 archiveSize;
    };
    QList<Look> looks;
    // An interval of zero makes the timer fire whenever the send lets pending events run, so ticks
    // happen during packing and during upload.
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, &w, [&] {
        // The label is read before the extra click and the activation changes, so it records the
        // step the send was in.
        const bool wasVisible = !w.Lavison->isHidden();
        const QString label = w.Lavison->text();
        w.TBenviar->click();
        QApplication::setActiveWindow(&elsewhere);
        QApplication::setActiveWindow(&w);
        looks << Look{w.ToolBar1->isEnabled(),
                      w.busy(),
                      w.close(),
                      DMdatos->BDID->connected(),
                      !w.AbMeter->isHidden(),
                      !w.PB1->isHidden(),
                      wasVisible ? label : QString(),
                      w.PB1->maximum(),
                      TFrmPrincipal::FileSizeNEW(archive)};
    });
    probe.start();
    w.TBenviar->click();
    probe.stop();

    QCOMPARE(ScriptedDialogs::takeShown().value(0).text, Send::kFinalizado);
    // At least three looks ensure that the send really let events through several times.
    QVERIFY(looks.size() >= 3);
    bool packing = false, uploading = false;
    for (const Look& l : looks) {
        QVERIFY(!l.toolbar);
        QVERIFY(l.busy);
        QVERIFY(!l.closed);
        // Looks are sorted by label and visible widget; a look that is neither packing nor
        // uploading is only checked by the three rules above.
        if (l.label == Send::kCopiando && l.meter) {
            packing = true;
            QVERIFY(!l.dbConnected);  // the file is closed while it is packed
        } else if (l.label == Send::kTransfiriendo && l.bar) {
            uploading = true;
            QVERIFY(l.dbConnected);
            QVERIFY(!l.meter);
            // During upload the bar's maximum equals the archive's size, e.g. a 40000-byte archive
            // gives maximum 40000.
            QCOMPARE(qint64(l.barMax), l.archiveSize);
        }
    }
    QVERIFY(packing);
    QVERIFY(uploading);
    // Only the one send ran: no second click got in.
    QCOMPARE(remoteFiles().size(), 1);
    QVERIFY(w.ToolBar1->isEnabled());
    QVERIFY(!w.busy());
}

void TestEnviar::packingFailureRestoresTheWindow() {
    TestEnv env;
    configure(env);
    freshTolvarem();
    DMdatos->BDID->exec("INSERT INTO centro (codigo) VALUES ('12345678')");
    // A folder in the archive's place: the archive cannot be written.
    const QString archive = env.installDir() + "/12345678.zip";
    // Creating a folder with a child at the archive's path leaves a non-empty directory there,
    // which the packing step cannot replace with a file.
    QVERIFY(QDir().mkpath(archive + "/x"));
    TFrmPrincipal w;
    w.TBenviar->click();
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).icon, QMessageBox::Critical);
    QCOMPARE(shown.at(0).caption, Dialogs::programName());
    QVERIFY(!shown.at(0).text.isEmpty());
    // The error text may say anything, but must not contain the archive password.
    QVERIFY(!shown.at(0).text.contains(Settings::secret(Settings::kArchivePassword)));
    QVERIFY(DMdatos->BDID->connected());
    QVERIFY(w.Lavison->isHidden() && w.AbMeter->isHidden() && w.PB1->isHidden());
    QVERIFY(w.ToolBar1->isEnabled());
    QVERIFY(remoteFiles().isEmpty());

    // Once the way is clear the next send goes through.
    QVERIFY(QDir(archive).removeRecursively());
    // After the folder is removed, the same window sends successfully, showing that the failure
    // left no stale state behind.
    w.TBenviar->click();
    QCOMPARE(ScriptedDialogs::takeShown().value(0).text, Send::kFinalizado);
    QCOMPARE(remoteFiles().size(), 1);
}

void TestEnviar::damagedDatabaseIsNotSent_data() {
    QTest::addColumn<bool>("onDisk");
    // Bytes changed on disk: the page no longer decrypts.
    QTest::newRow("page garbled on disk") << true;
    // Every page decrypts, but an index's tree runs into a table's pages.
    QTest::newRow("index over a table's pages") << false;
}

void TestEnviar::damagedDatabaseIsNotSent() {
    QFETCH(bool, onDisk);
    TestEnv env;
    configure(env);
    freshTolvarem();
    auto* db = DMdatos->BDID;
    db->exec("INSERT INTO centro (codigo) VALUES ('12345678')");
    // Enough pupils that the last pages of the file are theirs, not the school's.
    {
        Transaction t(*db);
        // Three hundred pupils numbered 100000 to 100299 are inserted in one transaction.
        for (int i = 0; i < 300; ++i) env.addPupil(QString::number(100000 + i), "6", "A", i + 1);
        t.commit();
    }
    // The connection is closed before the file or its schema is damaged, so nothing the program
    // holds in memory hides the change.
    db->disconnect();
    if (onDisk) {
        QFile f(env.databasePath());
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Sixteen bytes are overwritten starting 600 bytes before the end of the file, inside the
        // last pages, which hold pupil rows.
        QVERIFY(f.seek(f.size() - 600));
        QVERIFY(f.write(QByteArray(16, '\x5a')) == 16);
    } else {
        db->connect();
        // SQLite's writable_schema allows editing sqlite_master directly; the row named 'alux' is
        // given the alumnos table's root page, so its tree runs into the table's pages.
        db->exec("PRAGMA writable_schema = ON");
        db->exec(
            "UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM sqlite_master WHERE "
            "name = 'alumnos') WHERE name = 'alux'");
        db->exec("PRAGMA writable_schema = OFF");
        db->disconnect();
    }
    db->connect();  // the damage does not show at opening

    TFrmPrincipal w;
    w.TBenviar->click();
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).caption, Send::kCaption);
    QCOMPARE(shown.at(0).icon, QMessageBox::Critical);
    // The file, what to do, and the check's finding after it.
    const QString withoutFinding = Send::baseDanada(env.databasePath(), QString());
    QVERIFY2(shown.at(0).text.startsWith(withoutFinding), qPrintable(shown.at(0).text));
    QVERIFY(shown.at(0).text.size() > withoutFinding.size());
    QVERIFY(remoteFiles().isEmpty());
    // The pattern "*.zip*" also catches a partly written archive under any suffix.
    QCOMPARE(QDir(env.installDir()).entryList({"*.zip*"}, QDir::Files).size(), 0);
    QVERIFY(db->connected());
    QVERIFY(w.ToolBar1->isEnabled());
    QVERIFY(w.Lavison->isHidden());
}

// Runs the installer to its end, or until it says that the installation
// has not been completed (its window then stays open, and it is ended here);
// returns its lines.
static QStringList runInstaller(const TestEnv& env) {
    // The installer gets the test's settings file and runs offscreen so that no window appears
    // during the test.
    QProcess p;
    auto pe = QProcessEnvironment::systemEnvironment();
    pe.insert("TOLVANER_CONFIG", env.configPath());
    pe.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(pe);
    p.start(TOLVANER_INSTALLER_BIN);
    QByteArray out;
    // Output is gathered until the not-completed line appears or no output arrives within the hang
    // wait; after that line the installer's window stays open, so waiting for it to exit would
    // block.
    while (!out.contains("La instalación NO se ha completado") &&
           p.waitForReadyRead(Waits::kHangMs))
        out += p.readAllStandardOutput();
    // A zero wait only checks whether the installer has already exited, then the last output is
    // read.
    p.waitForFinished(0);
    out += p.readAllStandardOutput();
    // An installer still running is killed and reaped so that no process outlives the test.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

// The installer started while the database is closed to be packed, and
// again while the archive goes up, finds the program in the middle of a
// send and replaces nothing: the school's data are there afterwards, and
// they are what was sent.
void TestEnviar::installerIsRefusedWhileSending() {
    TestEnv env;
    configure(env);
    freshTolvarem();
    DMdatos->BDID->exec("INSERT INTO centro (codigo) VALUES ('12345678')");
    env.addPupil("000001", "6", "A", 1);
    QVERIFY(QDir().mkpath(env.stagingDir()));
    DeliveredDatabase::create(env.stagingDir() + "/tolvdb.ABS", env.key());
    const QByteArray delivered = TestFiles::readFile(env.stagingDir() + "/tolvdb.ABS");

    TFrmPrincipal w;
    QStringList whilePacking, whileUploading;
    bool packingClosed = false;
    // The meter moves while the database is being packed; the first change records whether the
    // file was closed and runs the installer, which blocks inside the slot so the send is paused
    // mid-packing.
    QObject::connect(w.AbMeter, &QProgressBar::valueChanged, &w, [&] {
        if (!whilePacking.isEmpty()) return;
        packingClosed = !DMdatos->BDID->connected();
        whilePacking = runInstaller(env);
    });
    // The upload bar moves while the archive goes up; the installer runs once, on the first
    // change.
    QObject::connect(w.PB1, &QProgressBar::valueChanged, &w, [&] {
        if (whileUploading.isEmpty()) whileUploading = runInstaller(env);
    });
    w.TBenviar->click();
    QCOMPARE(ScriptedDialogs::takeShown().value(0).text, Send::kFinalizado);

    QVERIFY(packingClosed);
    // The installer must report the existing folder, refuse to copy tolvdb.ABS because the program
    // is open, and say that the installation was not completed.
    const QStringList refused{
        "Ya existe el directorio: " + QDir::toNativeSeparators(env.installDir()),
        "NO se ha podido copiar la tabla tolvdb.ABS: el programa Tolvaner está abierto. "
        "Ciérrelo y vuelva a instalar.",
        "La instalación NO se ha completado. Cierre esta ventana."};
    QCOMPARE(whilePacking, refused);
    QCOMPARE(whileUploading, refused);
    // The pupil inserted before the send is still there, so the installer replaced nothing.
    QCOMPARE(DMdatos->BDID->select("SELECT numero FROM alumnos").value(0).value(0).toString(),
             QString("000001"));
    // No .bak file in the install folder and an unchanged staged database show that the installer
    // did not start copying.
    QCOMPARE(QDir(env.installDir()).entryList({"*.bak"}, QDir::Files), QStringList());
    QCOMPARE(TestFiles::readFile(env.stagingDir() + "/tolvdb.ABS"), delivered);

    const QStringList files = remoteFiles();
    QCOMPARE(files.size(), 1);
    QProcess unzip;
    unzip.start("unzip", {"-p", "-P", Settings::secret(Settings::kArchivePassword),
                          m_sshd.tolvaremDir() + "/" + files.at(0), "tolvdb.ABS"});
    QVERIFY(unzip.waitForFinished(Waits::kHangMs));
    // The uploaded database equals the file on disk after the send.
    QCOMPARE(unzip.readAllStandardOutput(), TestFiles::readFile(env.databasePath()));
}

// A save that another program held up was told as not saved and saved
// again: the send carries it, and the saves made after it.
void TestEnviar::saveRedoneAfterAReaderIsSent() {
    TestEnv env;
    configure(env);
    freshTolvarem();
    Database* db = DMdatos->BDID;
    db->exec("INSERT INTO centro (codigo) VALUES ('12345678')");
    // A short busy timeout makes the save blocked by the reader fail quickly instead of waiting.
    db->setBusyTimeout(20);
    const auto save = [db](const QString& numero, const QString& text) {
        Transaction t(*db);
        db->exec("INSERT INTO Observa6 (numero, observa) VALUES (?, ?)", {numero, text});
        t.commit();
    };
    // A second program reading the file holds it so that the first save cannot be written.
    auto reader = std::make_unique<ReadingProgram>(env.databasePath(), env.key());
    QVERIFY2(reader->ok(), qPrintable(reader->why()));
    // The first attempt throws Error while the reader is open; once it is gone, the same save is
    // made again and succeeds.
    QVERIFY_THROWS_EXCEPTION(Error, save("600001", "lee bien"));
    reader.reset();
    save("600001", "lee bien");
    save("600002", "atento");

    TFrmPrincipal w;
    w.TBenviar->click();
    QCOMPARE(ScriptedDialogs::takeShown().value(0).text, Send::kFinalizado);
    // Both the redone save and the one after it must be in the sent database, in number order.
    QCOMPARE(selectSent(env, "SELECT numero, observa FROM Observa6 ORDER BY numero"),
             (QList<QVariantList>{{"600001", "lee bien"}, {"600002", "atento"}}));
}

void TestEnviar::failedCompactionLeavesTheProgramWorking_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("why");
    // Each row pairs a fault to provoke with the reason that must appear in the message.
    QTest::newRow("another program reading") << "reader"
                                             << "otro programa la está usando";
    QTest::newRow("disk full") << "full"
                               << "el disco donde está no tiene espacio para la copia compactada";
}

// "VER DATOS" whose compaction fails leaves the file as it was and the
// program on it at once, and says so: the school's next save lands in the
// file and "Enviar" sends it, without the window being activated again.
void TestEnviar::failedCompactionLeavesTheProgramWorking() {
    QFETCH(QString, fault);
    QFETCH(QString, why);
    // The database is created only after the optional small disk is set up, so that in the
    // disk-full case the file lives on that disk.
    TestEnv env(TestEnv::NoDatabase);
    std::unique_ptr<SmallDisk> disk;
    if (fault == "full") {
        disk = std::make_unique<SmallDisk>(env.installDir(), 4096);
        // The test is skipped where a small disk cannot be made.
        if (!disk->ok()) QSKIP(qPrintable(disk->why()));
    }
    DeliveredDatabase::create(env.databasePath(), env.key());
    env.createDataModule();
    configure(env);
    freshTolvarem();
    Database* db = DMdatos->BDID;
    db->setBusyTimeout(20);
    db->exec(
        "INSERT INTO centro (codigo, deno, loca, provi, domi, telefono, correo) "
        "VALUES ('42001234', 'CEIP', 'Villaseca', 'VALDEMORA', '', '987112233', 'a@b.es')");
    // Pages that the compaction would give back.
    {
        // Two hundred pupils inserted and then deleted leave free pages, so compaction has
        // something to do.
        Transaction t(*db);
        for (int i = 0; i < 200; ++i) env.addPupil(QString::number(i), "6", "A", i);
        t.commit();
    }
    db->exec("DELETE FROM alumnos");
    // The file's bytes before compaction, compared after the failure to show that the file was
    // left as it was.
    const QByteArray bytes = TestFiles::readFile(env.databasePath());

    std::unique_ptr<ReadingProgram> reader;
    if (disk) {
        // Either the disk is filled so the compacted copy has no room, or a reader holds the file;
        // each makes the compaction fail.
        disk->fill();
    } else {
        reader = std::make_unique<ReadingProgram>(env.databasePath(), env.key());
        QVERIFY2(reader->ok(), qPrintable(reader->why()));
    }
    TFrmPrincipal w;
    // A zero-delay timer runs once the modal pupils form opened by "VER DATOS" is up, and closes
    // it.
    QTimer::singleShot(0, [] {
        if (auto* form = qobject_cast<TFrmalumnos*>(QApplication::activeModalWidget()))
            form->BtnSalir->click();
    });
    w.TBverdatos->click();
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).icon, QMessageBox::Critical);
    // The message names the file in native form and the reason from the data row, then says
    // nothing was lost.
    QVERIFY2(shown.at(0).text.startsWith(
                 QString("No se ha podido compactar la base de datos %1: %2. No se ha perdido nada")
                     .arg(QDir::toNativeSeparators(env.databasePath()), why)),
             qPrintable(shown.at(0).text));
    QVERIFY(db->connected());
    QCOMPARE(TestFiles::readFile(env.databasePath()), bytes);

    // The other program ends, the disk has room again: a save through the
    // school's form lands in the file.
    reader.reset();
    // The disk is freed only in the disk-full case; reader.reset() is harmless when no reader was
    // made.
    if (disk) disk->release();
    // The modal school form opened by ToolButton1 gets a new name, saves it and closes.
    QTimer::singleShot(0, [] {
        if (auto* form = qobject_cast<TFrmcentro*>(QApplication::activeModalWidget())) {
            form->deno->setText("CEIP Río Claro");
            form->Btnacceder->click();
            form->BtnSalir->click();
        }
    });
    w.ToolButton1->click();
    const auto saved = ScriptedDialogs::takeShown();
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.at(0).text, QString("Datos grabados"));
    {
        // A separate Database object reads the file on disk, so the check does not depend on the
        // main connection.
        Database file;
        file.setPath(env.databasePath());
        file.setKey(env.key());
        file.connect();
        QCOMPARE(file.select("SELECT deno FROM centro"), QList<QVariantList>{{"CEIP Río Claro"}});
    }

    w.TBenviar->click();
    QCOMPARE(ScriptedDialogs::takeShown().value(0).text, Send::kFinalizado);
    // The archive carries the name saved after the failed compaction.
    QCOMPARE(selectSent(env, "SELECT codigo, deno FROM centro"),
             (QList<QVariantList>{{"42001234", "CEIP Río Claro"}}));
}

// QTEST_MAIN supplies main() and builds the application object the widgets need.
QTEST_MAIN(TestEnviar)
#include "test_enviar.moc"
