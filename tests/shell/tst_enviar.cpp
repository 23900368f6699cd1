/*
 * Tests the whole send from the main window: clicking TBenviar on TFrmPrincipal against a local
 * SshdFixture server. Each test captures the dialogs shown with Dialogs::takeShown and checks
 * them, then checks the local archive and the files in the remote TOLVAREM folder. The server
 * starts once in initTestCase and is shared by every test, so each test sets whether TOLVAREM
 * exists before it clicks.
 */
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "data/Datos.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"
#include "shell/Principal.h"
#include "shell/SendNames.h"
#include "shell/SftpUploader.h"
#include "support/SshdFixture.h"
#include "support/TestEnv.h"

class TestEnviar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sendArrivesAndDecryptsToTheDatabase();
    void badSchoolCodeSendsNothing_data();
    void badSchoolCodeSendsNothing();
    void wrongPasswordGivesBothConnectionMessages();
    void missingFolderKeepsTheArchiveForTheNextSend();

private:
    // An empty password stands for the fixture's real one, so this helper cannot write an empty
    // password setting.
    void configure(TestEnv& env, const QString& password = {});
    QStringList remoteFiles() const;
    SshdFixture m_sshd;
};

void TestEnviar::initTestCase() { TOLVANER_START_SSHD(m_sshd); }

void TestEnviar::configure(TestEnv& env, const QString& password) {
    env.setSetting(Settings::kSftpHost, m_sshd.host());
    env.setSetting(Settings::kSftpPort, m_sshd.port());
    env.setSetting(Settings::kSftpUser, m_sshd.user());
    env.setSetting(Settings::kSftpPassword, password.isEmpty() ? m_sshd.password() : password);
    env.setSetting(Settings::kSftpTimeout, 10);
}

QStringList TestEnviar::remoteFiles() const {
    return QDir(m_sshd.tolvaremDir()).entryList(QDir::Files, QDir::Name);
}

// Both codes are inserted, but the name check below requires the archive to be named after
// 12345678.
void TestEnviar::sendArrivesAndDecryptsToTheDatabase() {
    TestEnv env;
    configure(env);
    m_sshd.setTolvarem(true);
    DMdatos->BDID->exec("INSERT INTO centro (codigo) VALUES ('11111111'), ('12345678')");
    // The database file is read before the send, so its bytes can be compared with the tolvdb.ABS
    // entry taken from the uploaded archive.
    QFile db(env.databasePath());
    QVERIFY(db.open(QIODevice::ReadOnly));
    const QByteArray dbBytes = db.readAll();

    TFrmPrincipal w;
    w.TBenviar->click();
    const auto shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).caption, Send::kCaption);
    QCOMPARE(shown.at(0).text, Send::kFinalizado);
    QCOMPARE(shown.at(0).icon, QMessageBox::Information);
    // After a successful send the database is connected again, the local archive is gone, the
    // progress widgets are hidden and the toolbar is enabled.
    QVERIFY(DMdatos->BDID->connected());
    QVERIFY(!QFile::exists(env.installDir() + "/12345678.zip"));
    QVERIFY(w.Lavison->isHidden() && w.PB1->isHidden() && w.AbMeter->isHidden());
    QVERIFY(w.ToolBar1->isEnabled());

    const QStringList files = remoteFiles();
    QCOMPARE(files.size(), 1);
    // The name must be the code followed by twelve digits, the same form the remoteName tests pin.
    QVERIFY2(QRegularExpression("^12345678\\d{12}\\.zip$").match(files.at(0)).hasMatch(),
             qPrintable(files.at(0)));
    QProcess unzip;
    unzip.start("unzip", {"-p", "-P", Settings::secret(Settings::kArchivePassword),
                          m_sshd.tolvaremDir() + "/" + files.at(0), "tolvdb.ABS"});
    QVERIFY(unzip.waitForFinished());
    QCOMPARE(unzip.readAllStandardOutput(), dbBytes);

    // A second send in the same run arrives too (a new channel on the kept
    // connection), replacing a file of the same name.
    QDir(m_sshd.tolvaremDir()).removeRecursively();
    m_sshd.setTolvarem(true);
    w.TBenviar->click();
    QCOMPARE(Dialogs::takeShown().value(0).text, Send::kFinalizado);
    QCOMPARE(remoteFiles().size(), 1);
}

void TestEnviar::badSchoolCodeSendsNothing_data() {
    QTest::addColumn<QString>("codigo");
    QTest::newRow("no coded row") << QString();
    QTest::newRow("slash") << "12/45678";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("blank") << "1234 678";
}

// An empty codigo inserts no row at all. Any other row holds a code that fails codigoValido.
// Either case must show one dialog captioned with the program name, and leave no zip in the
// install folder or the test root.
void TestEnviar::badSchoolCodeSendsNothing() {
    QFETCH(QString, codigo);
    TestEnv env;
    configure(env);
    if (!codigo.isEmpty()) DMdatos->BDID->exec("INSERT INTO centro (codigo) VALUES (?)", {codigo});
    TFrmPrincipal w;
    w.TBenviar->click();
    const auto shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).caption, Dialogs::programName());
    QCOMPARE(shown.at(0).text, Send::kCodigoIncorrecto);
    QCOMPARE(QDir(env.installDir()).entryList({"*.zip"}, QDir::Files).size(), 0);
    QCOMPARE(QDir(env.root()).entryList({"*.zip"}, QDir::Files).size(), 0);
}

// A wrong password must show two dialogs in order, a critical "Error" and then kNoConexion, keep
// no archive, and leave the database connected.
void TestEnviar::wrongPasswordGivesBothConnectionMessages() {
    TestEnv env;
    configure(env, "no-es-la-clave");
    DMdatos->BDID->exec("INSERT INTO centro (codigo) VALUES ('12345678')");
    TFrmPrincipal w;
    w.TBenviar->click();
    const auto shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).caption, QString("Error"));
    QCOMPARE(shown.at(0).icon, QMessageBox::Critical);
    QCOMPARE(shown.at(0).text, Send::kNoConexionError);
    QCOMPARE(shown.at(1).text, Send::kNoConexion);
    QCOMPARE(QDir(env.installDir()).entryList({"*.zip"}, QDir::Files).size(), 0);
    QVERIFY(DMdatos->BDID->connected());
}

// When TOLVAREM is missing, the packed archive stays in the install folder. Once the folder
// exists, the next send must deliver it and then delete it.
void TestEnviar::missingFolderKeepsTheArchiveForTheNextSend() {
    TestEnv env;
    configure(env);
    m_sshd.setTolvarem(false);
    DMdatos->BDID->exec("INSERT INTO centro (codigo) VALUES ('12345678')");
    TFrmPrincipal w;
    w.TBenviar->click();
    QCOMPARE(Dialogs::takeShown().value(0).text, Send::kNoCarpeta);
    const QString archive = env.installDir() + "/12345678.zip";
    QVERIFY(QFile::exists(archive));
    QVERIFY(w.Lavison->isHidden() && w.PB1->isHidden());
    QVERIFY(DMdatos->BDID->connected());

    m_sshd.setTolvarem(true);
    w.TBenviar->click();
    QCOMPARE(Dialogs::takeShown().value(0).text, Send::kFinalizado);
    QVERIFY(!QFile::exists(archive));
    QCOMPARE(remoteFiles().size(), 1);
}

QTEST_MAIN(TestEnviar)
#include "tst_enviar.moc"
