#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "data/Database.h"
#include "data/DeliveredDatabase.h"
#include "installer/Form1.h"
#include "platform/Colors.h"
#include "platform/FileLock.h"
#include "platform/Settings.h"
#include "support/EventLoop.h"
#include "support/Pixels.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"
#include "support/Waits.h"

using TestFiles::readFile;
using TestFiles::writeFile;

// Runs the built installer as the set-up does, in a temporary staging and
// installation folder named by its own settings file.
class TestInstaller : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_config;
    QString m_inst;
    QString m_stage;

    const QString m_tolvaner = TForm1::programFileName("Tolvaner");
    const QString m_interno = TForm1::programFileName("interno");
    const QString m_finalFailureLine = "La instalación NO se ha completado. Cierre esta ventana.";

    // Every entry of a folder with its contents.
    static QMap<QString, QByteArray> contents(const QString& dir) {
        QMap<QString, QByteArray> map;
        const QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) map.insert(name, readFile(dir + '/' + name));
        return map;
    }

    void setPaths(const QString& inst) {
        m_inst = QDir::cleanPath(inst);
        QSettings ini(m_config, QSettings::IniFormat);
        ini.setValue("paths/install", m_inst);
        ini.setValue("paths/staging", m_stage);
    }

    QString nat(const QString& p) const { return QDir::toNativeSeparators(p); }

    // A real database in the installation folder with one pupil, and a fresh
    // delivered one in the staging folder, both under the key of the settings.
    QString realDatabases() {
        const QString key = TestEnv::randomSecret(18);
        QSettings(m_config, QSettings::IniFormat).setValue(Settings::kDatabaseKey, key);
        QDir().mkpath(m_inst);
        DeliveredDatabase::create(m_inst + "/tolvdb.ABS", key);
        DeliveredDatabase::create(m_stage + "/tolvdb.ABS", key);
        Database db;
        db.setPath(m_inst + "/tolvdb.ABS");
        db.setKey(key);
        db.connect();
        db.exec("INSERT INTO alumnos (numero, curso, grupo, norden) VALUES ('000001','6','A',1)");
        db.exec("INSERT INTO Respuestas (numero, cie, ct11) VALUES ('000001','CIE1','A')");
        return key;
    }

    // What a database holds, as a program opening it finds it: whether it is
    // whole, its pupils and its answer rows.
    static QStringList state(const QString& path, const QString& key) {
        Database db;
        db.setPath(path);
        db.setKey(key);
        db.connect();
        QStringList out{db.select("PRAGMA integrity_check").at(0).value(0).toString()};
        for (const char* sql : {"SELECT numero FROM alumnos ORDER BY numero",
                                "SELECT numero FROM Respuestas ORDER BY numero"}) {
            QStringList values;
            for (const auto& r : db.select(sql)) values.append(r.value(0).toString());
            out.append(values.join(','));
        }
        return out;
    }

    // Whether a program holds the lock that shows the database in use.
    static bool databaseInUse(const QString& database) {
        FileLock probe(Settings::inUseLockPath(database));
        return probe.openExisting() && probe.lock(false) == FileLock::Result::Busy;
    }

    std::unique_ptr<QProcess> start() {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOLVANER_CONFIG", m_config);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProgram(TOLVANER_INSTALLER_BIN);
        p->start();
        return p;
    }

    static QStringList lines(QProcess& p) {
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    // A run that goes well closes its window by itself and ends with status 0.
    QStringList runToEnd() {
        auto p = start();
        if (const QString why = Waits::ended(*p); !why.isEmpty()) {
            qWarning("%s", qPrintable(why));
            return {"<did not end>"};
        }
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            return {QString("<exit code %1>").arg(p->exitCode())};
        return lines(*p);
    }

    // A failed run keeps its window open: wait for its last line, check that
    // it is still running then, and end it. (That the window never closes by
    // itself is windowStaysOpenUntilClosed's to show, where its event loop
    // can be seen.)
    QStringList runFailing() {
        auto p = start();
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains(m_finalFailureLine.toUtf8()) && p->state() != QProcess::NotRunning) {
            if (t.elapsed() > Waits::kHangMs) {
                qWarning("the installer did not write its last line in %d s",
                         Waits::kHangMs / 1000);
                break;
            }
            p->waitForReadyRead(200);
            out += p->readAllStandardOutput();
        }
        const bool stillOpen = p->state() == QProcess::Running;
        out += p->readAllStandardOutput();
        p->kill();
        p->waitForFinished();
        if (!stillOpen) return {QString("<ended with code %1>").arg(p->exitCode())};
        return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_config = m_tmp->filePath("tolvaner.ini");
        m_stage = m_tmp->filePath("Trasvadel");
        QVERIFY(QDir().mkpath(m_stage));
        setPaths(m_tmp->filePath("tolvadir"));
    }

    void freshInstall_data() {
        QTest::addColumn<QStringList>("staged");
        QTest::newRow("all four files")
            << QStringList{"tolvdb.ABS", m_tolvaner, "midas.dll", m_interno};
        QTest::newRow("only the database") << QStringList{"tolvdb.ABS"};
    }

    // Installation folder missing: created, its line and the database's line,
    // every staged file copied and nothing else.
    void freshInstall() {
        QFETCH(QStringList, staged);
        for (const QString& name : staged)
            writeFile(m_stage + '/' + name, "delivered " + name.toUtf8());
        if (staged.contains(m_tolvaner))
            QFile::setPermissions(m_stage + '/' + m_tolvaner,
                                  QFile::permissions(m_stage + '/' + m_tolvaner) | QFile::ExeOwner);

        QCOMPARE(runToEnd(), (QStringList{"Creado directorio:" + nat(m_inst),
                                          "SÍ copiada la tabla tolvdb.ABS en " + nat(m_inst)}));
        QCOMPARE(contents(m_inst), contents(m_stage));
        if (staged.contains(m_tolvaner))
            QVERIFY(QFile::permissions(m_inst + '/' + m_tolvaner) & QFile::ExeOwner);
    }

    // A second run after the school has entered data: the folder's other
    // line, every file replaced, and the old database kept byte for byte
    // under a dated name that the send does not pack.
    void secondRunKeepsOldDatabase() {
        for (const QString& name :
             {QString("tolvdb.ABS"), m_tolvaner, QString("midas.dll"), m_interno})
            writeFile(m_stage + '/' + name, "first " + name.toUtf8());
        QCOMPARE(runToEnd().size(), 2);

        QByteArray withData = readFile(m_inst + "/tolvdb.ABS");
        for (int i = 0; i < 5000; ++i) withData += "pupil row " + QByteArray::number(i) + '\0';
        writeFile(m_inst + "/tolvdb.ABS", withData);
        for (const QString& name :
             {QString("tolvdb.ABS"), m_tolvaner, QString("midas.dll"), m_interno})
            writeFile(m_stage + '/' + name, "second " + name.toUtf8());

        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QStringList out = runToEnd();
        QCOMPARE(out.size(), 3);
        QCOMPARE(out[0], "Ya existe el directorio: " + nat(m_inst));
        QVERIFY2(out[1].startsWith("Guardada la tabla anterior como tolvdb.ABS."),
                 qPrintable(out[1]));
        QCOMPARE(out[2], "SÍ copiada la tabla tolvdb.ABS en " + nat(m_inst));

        const QString backup = out[1].mid(QString("Guardada la tabla anterior como ").size());
        QVERIFY(!backup.endsWith(".ABS", Qt::CaseInsensitive));
        bool dated = false;
        for (int s = 0; s <= 3; ++s)
            dated |= backup == TForm1::backupFileName("tolvdb.ABS", before.addSecs(s));
        QVERIFY2(dated, qPrintable(backup));

        QMap<QString, QByteArray> expected = contents(m_stage);
        expected.insert(backup, withData);
        QCOMPARE(contents(m_inst), expected);
        QCOMPARE(QDir(m_inst).entryList({"*.ABS"}, QDir::Files), QStringList{"tolvdb.ABS"});
    }

    void failures_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("staging without the database") << "nodb";
        QTest::newRow("folder cannot be created") << "nofolder";
        QTest::newRow("Tolvaner running") << "running";
    }

    // A failure says so in the memo, keeps the window open and leaves an
    // installed database as it was; the other files are still copied.
    void failures() {
        QFETCH(QString, kind);
        const QByteArray oldDb = "installed database with the school's data";
        QString blocker;
        std::unique_ptr<QProcess> tolvaner;
        QStringList expected;

        writeFile(m_stage + "/midas.dll", "new midas");
        if (kind == "nofolder") {
            blocker = m_tmp->filePath("afile");
            writeFile(blocker, "not a folder");
            setPaths(blocker + "/tolvadir");
            writeFile(m_stage + "/tolvdb.ABS", "new database");
            expected << "NO se ha podido crear el directorio: " + nat(m_inst)
                     << "NO se ha podido copiar la tabla tolvdb.ABS en " + nat(m_inst)
                     << "NO se ha podido copiar el archivo midas.dll en " + nat(m_inst);
        } else {
            QVERIFY(QDir().mkpath(m_inst));
            writeFile(m_inst + "/tolvdb.ABS", oldDb);
            expected << "Ya existe el directorio: " + nat(m_inst);
            if (kind == "nodb") {
                expected << "NO se ha podido copiar la tabla tolvdb.ABS: no está en " +
                                nat(m_stage);
            } else {
                writeFile(m_stage + "/tolvdb.ABS", "new database");
                // The main program started from the installation folder.
                QVERIFY(QFile::copy(FAKE_TOLVANER_BIN, m_inst + '/' + m_tolvaner));
                tolvaner = std::make_unique<QProcess>();
                tolvaner->start(m_inst + '/' + m_tolvaner, QStringList{});
                QVERIFY(tolvaner->waitForReadyRead(Waits::kHangMs));
                QCOMPARE(tolvaner->readAll().trimmed(), QByteArray("running"));
                expected << "NO se ha podido copiar la tabla tolvdb.ABS: el programa Tolvaner está "
                            "abierto. Ciérrelo y vuelva a instalar.";
            }
        }
        expected << m_finalFailureLine;

        QCOMPARE(runFailing(), expected);
        if (tolvaner) {
            tolvaner->kill();
            tolvaner->waitForFinished();
        }
        if (kind == "nofolder") {
            QCOMPARE(readFile(blocker), QByteArray("not a folder"));
            return;
        }
        QMap<QString, QByteArray> installed = contents(m_inst);
        installed.remove(m_tolvaner);
        QCOMPARE(installed,
                 (QMap<QString, QByteArray>{{"tolvdb.ABS", oldDb}, {"midas.dll", "new midas"}}));
    }

    // A copy that fails half-way leaves the installed database where it was
    // and no temporary file behind.
    void failedCopyKeepsOldDatabase() {
        // Target name taken by a folder: the new file cannot be moved there.
        QVERIFY(QDir().mkpath(m_inst + "/tolvdb.ABS/old"));
        writeFile(m_inst + "/tolvdb.ABS/old/data", "school data");
        writeFile(m_stage + "/tolvdb.ABS", "new database");
        QCOMPARE(runFailing(),
                 (QStringList{"Ya existe el directorio: " + nat(m_inst),
                              "NO se ha podido copiar la tabla tolvdb.ABS en " + nat(m_inst),
                              m_finalFailureLine}));
        QCOMPARE(QDir(m_inst).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"tolvdb.ABS"});
        QCOMPARE(readFile(m_inst + "/tolvdb.ABS/old/data"), QByteArray("school data"));
    }

    // The window in its colour, read from its pixels.
    void windowInItsColour() {
        qputenv("TOLVANER_CONFIG", m_config.toUtf8());
        TForm1 form;
        QCOMPARE(WindowShot(&form).inside(&form), winColor(16309681));
    }

    // The window: after a failure it stays open, with no other window (no
    // error box), until the user closes it; the run then counts as failed.
    void windowStaysOpenUntilClosed() {
        qputenv("TOLVANER_CONFIG", m_config.toUtf8());
        TForm1 form;
        QVERIFY(form.Memo1->isHidden());
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.Memo1->toPlainText().endsWith(m_finalFailureLine),
                                 Waits::kHangMs);
        // Whatever the form left for later by then (a close, a quit) has run.
        EventLoop::runQueued();
        QVERIFY(form.isVisible());
        QVERIFY(form.Memo1->isVisible());
        QCOMPARE(
            form.Memo1->toPlainText().split('\n'),
            (QStringList{"Creado directorio:" + nat(m_inst),
                         "NO se ha podido copiar la tabla tolvdb.ABS: no está en " + nat(m_stage),
                         m_finalFailureLine}));
        QCOMPARE(QApplication::topLevelWidgets(), QWidgetList{&form});
        QVERIFY(form.failed());
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
    }

    void killedSave_data() {
        QTest::addColumn<bool>("rightKey");
        QTest::newRow("rolled back, kept and replaced") << true;
        QTest::newRow("cannot be rolled back: refused") << false;
    }

    // A save killed half-way leaves the database half-written with its hot
    // journal. The installer rolls that save back before it keeps the old
    // file, and never leaves the old journal beside the new file; when it
    // cannot roll it back it replaces nothing.
    void killedSave() {
        QFETCH(bool, rightKey);
        const QString key = realDatabases();
        const QString db = m_inst + "/tolvdb.ABS";
        const QByteArray delivered = readFile(m_stage + "/tolvdb.ABS");
        const qint64 sizeBefore = QFileInfo(db).size();

        QProcess writer;
        writer.start(KILLED_WRITER_BIN, {db, key});
        QVERIFY(writer.waitForReadyRead(Waits::kHangMs));
        QCOMPARE(writer.readAll().trimmed(), QByteArray("written"));
        writer.kill();
        QVERIFY(writer.waitForFinished(Waits::kHangMs));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo(db + "-journal").size() > 0);
        QVERIFY(QFileInfo(db).size() > sizeBefore);  // the file itself is half-written

        if (!rightKey)
            QSettings(m_config, QSettings::IniFormat)
                .setValue(Settings::kDatabaseKey, TestEnv::randomSecret(18));
        const QStringList whole{"ok", "000001", "000001"};
        if (rightKey) {
            const QStringList out = runToEnd();
            QCOMPARE(out.size(), 3);
            QVERIFY2(out[1].startsWith("Guardada la tabla anterior como "), qPrintable(out[1]));
            const QString backup =
                m_inst + '/' + out[1].mid(QString("Guardada la tabla anterior como ").size());
            QCOMPARE(out[2], "SÍ copiada la tabla tolvdb.ABS en " + nat(m_inst));
            QCOMPARE(QDir(m_inst).entryList({"*-journal", "*-wal", "*-shm"}, QDir::Files),
                     QStringList{});
            QCOMPARE(readFile(db), delivered);
            QCOMPARE(state(backup, key), whole);
            QCOMPARE(state(db, key), (QStringList{"ok", "", ""}));
        } else {
            QCOMPARE(runFailing(),
                     (QStringList{"Ya existe el directorio: " + nat(m_inst),
                                  "NO se ha podido copiar la tabla tolvdb.ABS: la tabla instalada "
                                  "quedó a medio guardar y no se ha podido recuperar (file is "
                                  "encrypted or is not a database). No se ha sustituido.",
                                  m_finalFailureLine}));
            QCOMPARE(QDir(m_inst).entryList({"*.bak"}, QDir::Files), QStringList{});
            QCOMPARE(state(db, key), whole);
        }
    }

    // A program copy started from any folder that has this installation's
    // database open keeps the installer from replacing it; once it has
    // ended, the installation goes through.
    void programFromAnotherFolder() {
        const QString key = realDatabases();
        const QString db = m_inst + "/tolvdb.ABS";
        const QByteArray installed = readFile(db);

        const QString programConfig = m_tmp->filePath("programa.ini");
        {
            QSettings ini(programConfig, QSettings::IniFormat);
            ini.setValue(Settings::kInstallDir, m_inst);
            ini.setValue(Settings::kStagingDir, m_tmp->filePath("otro"));
            ini.setValue(Settings::kDatabaseKey, key);
        }
        QVERIFY(QDir().mkpath(m_tmp->filePath("elsewhere")));
        const QString program = m_tmp->filePath("elsewhere/") + m_tolvaner;
        QVERIFY(QFile::copy(TOLVANER_PROGRAM_BIN, program));
        QProcess tolvaner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOLVANER_CONFIG", programConfig);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        tolvaner.setProcessEnvironment(env);
        tolvaner.start(program, QStringList{});
        QVERIFY(tolvaner.waitForStarted(Waits::kHangMs));
        QTRY_VERIFY_WITH_TIMEOUT(databaseInUse(db), Waits::kHangMs);

        QCOMPARE(runFailing(), (QStringList{"Ya existe el directorio: " + nat(m_inst),
                                            "NO se ha podido copiar la tabla tolvdb.ABS: el "
                                            "programa Tolvaner está abierto. Ciérrelo y vuelva a "
                                            "instalar.",
                                            m_finalFailureLine}));
        QCOMPARE(readFile(db), installed);
        QCOMPARE(tolvaner.state(), QProcess::Running);

        tolvaner.terminate();
        QVERIFY(tolvaner.waitForFinished(Waits::kHangMs) ||
                (tolvaner.kill(), tolvaner.waitForFinished(Waits::kHangMs)));
        QVERIFY(!databaseInUse(db));
        QCOMPARE(runToEnd().size(), 3);
        QCOMPARE(readFile(db), readFile(m_stage + "/tolvdb.ABS"));
    }

    void wrongSettingsAreRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");  // the memo's first line, or its beginning
        QTest::newRow("staging folder holding the settings file")
            << "settings"
            << "contiene el archivo de configuración. Corrija el valor";
        QTest::newRow("staging folder is the installation folder")
            << "install"
            << "es la carpeta de instalación. Corrija el valor";
        QTest::newRow("staging folder holding the installation folder")
            << "parent"
            << "contiene la carpeta de instalación. Corrija el valor";
        QTest::newRow("empty installation folder")
            << "empty"
            << "NO se puede instalar: Falta la carpeta «paths/install»";
        QTest::newRow("relative installation folder")
            << "relative"
            << "NO se puede instalar: La carpeta «paths/install»";
        QTest::newRow("line that is no setting") << "line"
                                                 << "NO se puede instalar: Error en la línea";
    }

    // Settings that would make the main program delete what it must keep,
    // or that name no real folder, install nothing, say why, and leave every
    // folder as it was.
    void wrongSettingsAreRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        writeFile(m_stage + "/tolvdb.ABS", "new database");
        writeFile(m_stage + "/midas.dll", "new midas");
        if (kind == "settings") {
            m_config = m_stage + "/tolvaner.ini";
            setPaths(m_inst);
        } else if (kind == "install" || kind == "parent") {
            m_stage = kind == "install" ? m_inst : m_tmp->path();
            setPaths(m_inst);
            QVERIFY(QDir().mkpath(m_inst));
            writeFile(m_inst + "/tolvdb.ABS", "installed database");
        } else if (kind == "empty" || kind == "relative") {
            QSettings(m_config, QSettings::IniFormat)
                .setValue(Settings::kInstallDir, kind == "empty" ? "" : "tolvadir");
        } else {
            QFile ini(m_config);
            QVERIFY(ini.open(QIODevice::Append));
            ini.write("secretoabc\n");
        }
        const QMap<QString, QByteArray> staged = contents(m_stage);
        const QStringList tmp =
            QDir(m_tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QByteArray settings = readFile(m_config);

        const QStringList out = runFailing();
        QCOMPARE(out.size(), 2);
        if (says.startsWith("NO se puede instalar:"))
            QVERIFY2(out[0].startsWith(says), qPrintable(out[0]));
        else
            QCOMPARE(out[0], "NO se puede instalar desde la carpeta " + nat(m_stage) + ": " + says +
                                 " «paths/staging» del archivo de configuración " + nat(m_config) +
                                 ".");
        QVERIFY2(out[0].contains(nat(m_config)), qPrintable(out[0]));
        QVERIFY(!out[0].contains("secretoabc"));
        QCOMPARE(out[1], m_finalFailureLine);
        QCOMPARE(contents(m_stage), staged);
        QCOMPARE(QDir(m_tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), tmp);
        QCOMPARE(readFile(m_config), settings);
        if (QFileInfo::exists(m_inst + "/tolvdb.ABS"))
            QCOMPARE(readFile(m_inst + "/tolvdb.ABS"), QByteArray("installed database"));
    }

    // An installer killed just before it moves the new database into place
    // leaves the whole new file under its temporary name. The next run
    // removes it and installs; a file of that kind of name that holds
    // something else, a copy the school made, stays.
    void copyLeftByAKilledRunIsRemoved() {
#ifndef KILL_AT_RENAME_LIB
        QSKIP("the installer is killed through a preloaded library, built on Linux only");
#else
        const QByteArray old = "installed database with the school's data";
        const QByteArray delivered = QByteArray("delivered database ").repeated(5000);
        QVERIFY(QDir().mkpath(m_inst));
        writeFile(m_inst + "/tolvdb.ABS", old);
        writeFile(m_inst + "/tolvdb.ABS.copia1", "the school's own copy");
        writeFile(m_stage + "/tolvdb.ABS", delivered);

        qputenv("LD_PRELOAD", KILL_AT_RENAME_LIB);
        // In a sanitized build the preloaded library comes before the
        // sanitizer's runtime, which then refuses to start unless told.
        const QByteArray asan = qgetenv("ASAN_OPTIONS");
        if (!asan.isEmpty()) qputenv("ASAN_OPTIONS", asan + ":verify_asan_link_order=0");
        auto killed = start();
        qunsetenv("LD_PRELOAD");
        if (!asan.isEmpty()) qputenv("ASAN_OPTIONS", asan);
        QVERIFY2(killed->waitForFinished(Waits::kHangMs), "the installer runs on past the rename");
        QCOMPARE(killed->exitStatus(), QProcess::CrashExit);
        QStringList left = QDir(m_inst).entryList({"tolvdb.ABS.??????"}, QDir::Files);
        QVERIFY(left.removeOne("tolvdb.ABS.copia1"));
        QCOMPARE(left.size(), 1);
        QCOMPARE(readFile(m_inst + '/' + left[0]), delivered);
        QCOMPARE(readFile(m_inst + "/tolvdb.ABS"), old);

        QCOMPARE(runToEnd().value(2), "SÍ copiada la tabla tolvdb.ABS en " + nat(m_inst));
        QCOMPARE(readFile(m_inst + "/tolvdb.ABS"), delivered);
        QCOMPARE(QDir(m_inst).entryList({"tolvdb.ABS.??????"}, QDir::Files),
                 QStringList{"tolvdb.ABS.copia1"});
        QCOMPARE(readFile(m_inst + "/tolvdb.ABS.copia1"), QByteArray("the school's own copy"));
#endif
    }

    void cleanup() { qunsetenv("TOLVANER_CONFIG"); }
};

QTEST_MAIN(TestInstaller)
#include "test_installer.moc"
