#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTableView>
#include <QtTest>

#include "data/Datos.h"
#include "grading/Cali00.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/InstanceGuard.h"
#include "platform/Settings.h"
#include "school/Alumnos.h"
#include "shell/Principal.h"
#include "support/Peers.h"
#include "support/Pixels.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"
#include "support/Waits.h"
#include "support/XServer.h"

namespace {

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

// A copy of the program in a folder of its own, with the installer's file
// beside it: the program as the tests run it (its message boxes answer
// themselves on standard error), or as it ships.
QString copyProgram(const QString& folder, const char* program = SCRIPTED_TOLVANER_BIN) {
    QDir().mkpath(folder);
    const QString target = folder + "/Tolvaner";
    QFile::copy(program, target);
    touch(folder + "/" + Files::programFileName("interno"));
    return target;
}

QProcessEnvironment programEnv(const TestEnv& env) {
    auto pe = QProcessEnvironment::systemEnvironment();
    pe.insert("TOLVANER_CONFIG", env.configPath());
    pe.insert("QT_QPA_PLATFORM", "offscreen");
    return pe;
}

// Runs the program until it ends, which it does at start-up or once its
// window is shown (it then says "shown"); err receives what it wrote to its
// error output.
struct StartUp {
    QString notEnded;  // why it did not end by itself; empty when it did
    int exitCode = -1;
    bool shown = false;
    QString err;
};
StartUp startUp(const TestEnv& env, const QString& program) {
    QProcess p;
    auto pe = programEnv(env);
    pe.insert("TOLVANER_EXIT_WHEN_SHOWN", "1");
    p.setProcessEnvironment(pe);
    p.start(program);
    StartUp r;
    r.notEnded = Waits::ended(p);
    r.exitCode = p.exitCode();
    r.shown = p.readAllStandardOutput().contains("shown");
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Runs the program, which must end at start-up with a failing status and
// without showing its window; err receives what it wrote to its error output.
void failedStartUp(const TestEnv& env, const QString& program, QString* err) {
    const StartUp r = startUp(env, program);
    QVERIFY2(r.notEnded.isEmpty(), qPrintable(r.notEnded));
    QVERIFY(r.exitCode != 0);
    QVERIFY(!r.shown);
    *err = r.err;
}

}  // namespace

class TestPrincipal : public QObject {
    Q_OBJECT
private slots:
    void windowAsDesigned();
    void controlsInTheirColours_data();
    void controlsInTheirColours();
    void stagingFolderIsRemovedWhenFirstShown();
    void unsafeStagingFolderIsNeverDeleted_data();
    void unsafeStagingFolderIsNeverDeleted();
    void stagingFolderHoldingTheProgramIsKept();
    void wrongSettingsEndStartUp_data();
    void wrongSettingsEndStartUp();
    void activationReconnectsAndClosesPupilQueries();
    void failingReconnectIsToldOnce();
    void verDatosCompactsAndReconnects();
    void informes3DoesNothing();
    void pupilListOpensInEachMode_data();
    void pupilListOpensInEachMode();
    void missingDatabaseEndsStartUp();
    void shippedProgramAnswersNoBoxItself();
    void unusableDatabaseEndsStartUp_data();
    void unusableDatabaseEndsStartUp();
    void secondCopyEndsAtOnce();
    void salirEndsTheProgramAfterFailures();
    void keysFileOfAnotherIsLeftAsItIs_data();
    void keysFileOfAnotherIsLeftAsItIs();
    void keysFileReadableByOthersIsClosed();
};

void TestPrincipal::windowAsDesigned() {
    TestEnv env;
    TFrmPrincipal w;
    QCOMPARE(w.windowTitle(),
             QString::fromUtf8("CONSEJERÍA DE EDUCACIÓN—JUNTA DE VALDEMORA — "
                               "Evaluación individualizada 6º Primaria (mayo 2016)"));
    QCOMPARE(w.size(), QSize(1023, 740));
    const QStringList captions{"Alumnos",       "CENTRO",      "VER  DATOS",  "CALIFICAR  3º",
                               "CALIFICAR  6º", "Informes 3º", "Informes 6º", "Informe CEN",
                               "Enviar",        "SALIR"};
    QStringList seen;
    for (auto* b : w.ToolBar1->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (!b->objectName().startsWith("qt_")) seen.append(b->text());
    QCOMPARE(seen, captions);
    QCOMPARE(w.TBalu->toolTip(), QString("Ver datos de los alumnos para su modificación"));
    QVERIFY(w.Lavison->isHidden() && w.AbMeter->isHidden() && w.PB1->isHidden());

    QCOMPARE(w.palette().color(QPalette::Window), QColor(0xEF, 0xDD, 0xF2));
    QCOMPARE(w.font().family(), QString("Arial"));
    QVERIFY(w.font().bold());
    QCOMPARE(w.font().pixelSize(), 12);
    QCOMPARE(w.ToolBar1->height(), 72);
    for (auto* b : w.ToolBar1->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (!b->objectName().startsWith("qt_")) QCOMPARE(b->size(), QSize(81, 53));
    QCOMPARE(w.RzLabel1->geometry(), QRect(24, 624, 945, 33));
    QCOMPARE(w.RzLabel1->text(), QString("VERSIÓN PROVISIONAL. EL LUNES 16 DE MAYO DE 2016 "
                                         "ESTÁRA LA VERSIÓN DEFINITIVA"));

    // The five status-bar panels, left to right: width, alignment, text.
    QCOMPARE(w.StatusBar1->height(), 21);
    const auto panels = w.StatusBar1->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(panels.size(), 5);
    const QList<int> widths{100, 150, 650, 40, 40};
    const QList<Qt::Alignment> aligns{Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignHCenter,
                                      Qt::AlignHCenter, Qt::AlignHCenter};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(panels.at(i)->width(), widths.at(i));
        QCOMPARE(panels.at(i)->alignment() & Qt::AlignHorizontal_Mask, aligns.at(i));
    }
    QVERIFY(panels.at(0)->text().isEmpty() && panels.at(1)->text().isEmpty() &&
            panels.at(4)->text().isEmpty());
    QVERIFY(
        panels.at(2)->text().startsWith("CORREO ELECTRÓNICO PARA CONSULTAS SOBRE EL PROGRAMA: "));
    QVERIFY(panels.at(2)->text().contains('@'));
    QVERIFY(QRegularExpression("^[A-Z]{2}$").match(panels.at(3)->text()).hasMatch());
}

// The window's colours as the user sees them, read from its pixels: the
// banner on the window colour, the archive meter navy on the button face.
void TestPrincipal::controlsInTheirColours_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("rightEnd");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("window") << "central" << false << winColor(15916527);
    QTest::newRow("banner") << "RzLabel1" << false << QColor(Qt::white);
    QTest::newRow("meter, filled part") << "AbMeter" << false << QColor(0, 0, 128);
    QTest::newRow("meter, empty part")
        << "AbMeter" << true << QApplication::palette().color(QPalette::Button);
}

void TestPrincipal::controlsInTheirColours() {
    QFETCH(QString, control);
    QFETCH(bool, rightEnd);
    QFETCH(QColor, colour);
    TestEnv env;
    TFrmPrincipal w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
    // The meter half way through an archive.
    w.AbMeter->setValue(50);
    w.AbMeter->show();
    QWidget* c = w.findChild<QWidget*>(control);
    QVERIFY(c);
    const WindowShot shot(c);
    QCOMPARE(rightEnd ? shot.at(c, QPoint(c->width() - 5, c->height() - 5)) : shot.inside(c),
             colour);
}

void TestPrincipal::stagingFolderIsRemovedWhenFirstShown() {
    TestEnv env;
    touch(env.stagingDir() + "/sub/tolvdb.ABS");
    touch(env.stagingDir() + "/Tolvaner");
    {
        TFrmPrincipal w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
        QVERIFY(!QFileInfo::exists(env.stagingDir()));
        QVERIFY(QFile::exists(env.databasePath()));
    }
    // Absent: nothing happens.
    TFrmPrincipal w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
}

void TestPrincipal::unsafeStagingFolderIsNeverDeleted_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("why");  // what the message says of the folder
    QTest::newRow("root") << "root"
                          << "es la carpeta raíz";
    QTest::newRow("home") << "home"
                          << "es la carpeta personal del usuario";
    QTest::newRow("installation folder") << "install"
                                         << "es la carpeta de instalación";
    QTest::newRow("folder holding the installation") << "parent"
                                                     << "contiene la carpeta de instalación";
    QTest::newRow("folder holding the settings file") << "settings"
                                                      << "contiene el archivo de configuración";
    QTest::newRow("the settings file itself") << "settingsfile"
                                              << "es el archivo de configuración";
    QTest::newRow("relative path") << "relative"
                                   << "no es una ruta completa";
    QTest::newRow("empty") << "empty"
                           << "el valor está vacío";
}

// A staging folder whose deletion would take what must stay is left whole,
// and the program says why, naming the setting; it goes on all the same.
void TestPrincipal::unsafeStagingFolderIsNeverDeleted() {
    QFETCH(QString, which);
    QFETCH(QString, why);
    TestEnv env;
    // The settings in a folder of their own, beside the installation.
    const QString settings = env.root() + "/conf/tolvaner.ini";
    QVERIFY(QDir().mkpath(env.root() + "/conf"));
    QVERIFY(QFile::copy(env.configPath(), settings));
    qputenv("TOLVANER_CONFIG", QFile::encodeName(settings));
    const QMap<QString, QString> folders{
        {"root", QDir::rootPath()},         {"home", QDir::homePath()},
        {"install", env.installDir()},      {"parent", env.root()},
        {"settings", env.root() + "/conf"}, {"settingsfile", settings},
        {"relative", "tolvadir"},           {"empty", ""}};
    const QString staging = folders.value(which);
    QVERIFY(!Files::isDeletableFolder(staging, env.installDir(),
                                      {{settings, "el archivo de configuración"}}));
    // The root and the home folder are not put to the test of a real window.
    if (which == "root" || which == "home") return;
    QSettings(settings, QSettings::IniFormat).setValue(Settings::kStagingDir, staging);
    const QByteArray settingsBefore = TestFiles::readFile(settings);
    // The relative one exists below the working folder.
    const QString old = QDir::currentPath();
    QDir::setCurrent(env.root());
    {
        TFrmPrincipal w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
    }
    QDir::setCurrent(old);
    QVERIFY(QFile::exists(env.databasePath()));
    QCOMPARE(TestFiles::readFile(settings), settingsBefore);
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).icon, QMessageBox::Critical);
    QVERIFY2(shown.at(0).text.contains("«paths/staging»") && shown.at(0).text.contains(why) &&
                 shown.at(0).text.contains(QDir::toNativeSeparators(settings)),
             qPrintable(shown.at(0).text));
}

// The program started from the staging folder keeps its own file: it says
// so, and its window opens.
void TestPrincipal::stagingFolderHoldingTheProgramIsKept() {
    TestEnv env(TestEnv::NoDataModule);
    const QString program = copyProgram(env.stagingDir());
    touch(env.stagingDir() + "/tolvdb.ABS");
    const StartUp r = startUp(env, program);
    QVERIFY2(r.notEnded.isEmpty(), qPrintable(r.notEnded));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.shown);
    QVERIFY2(r.err.contains("Tolvaner|No se ha borrado la carpeta temporal de instalación " +
                            QDir::toNativeSeparators(env.stagingDir()) +
                            ": contiene el programa Tolvaner. Corrija el valor «paths/staging»"),
             qPrintable(r.err));
    QVERIFY(QFile::exists(program));
    QVERIFY(QFile::exists(env.stagingDir() + "/tolvdb.ABS"));
}

void TestPrincipal::wrongSettingsEndStartUp_data() {
    QTest::addColumn<QByteArray>("line");  // in place of the installation folder's line
    QTest::addColumn<QString>("says");     // %1: that line's number
    QTest::newRow("empty installation folder")
        << QByteArray("install=")
        << "Falta la carpeta «paths/install» en el archivo de configuración";
    QTest::newRow("relative installation folder")
        << QByteArray("install=tolvadir")
        << "La carpeta «paths/install» del archivo de configuración";
    QTest::newRow("line that is no setting")
        << QByteArray("secretoabc") << "Error en la línea %1 del archivo de configuración";
}

// A wrong installation folder or a line that means nothing stops the
// program before its window, with an error that says where, and nothing is
// written where the folder would have pointed.
void TestPrincipal::wrongSettingsEndStartUp() {
    QFETCH(QByteArray, line);
    QFETCH(QString, says);
    TestEnv env(TestEnv::NoDataModule);
    QByteArray ini = TestFiles::readFile(env.configPath());
    const qsizetype at = ini.indexOf("\ninstall=") + 1;
    QVERIFY(at > 0);
    const int lineNumber = int(ini.left(at).count('\n')) + 1;
    ini.replace(at, ini.indexOf('\n', at) - at, line);
    TestFiles::writeFile(env.configPath(), ini);
    const QStringList before = QDir(env.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QString err;
    failedStartUp(env, copyProgram(env.root() + "/prog"), &err);
    if (QTest::currentTestFailed()) return;
    if (says.contains("%1")) says = says.arg(lineNumber);
    QVERIFY2(err.contains("Tolvaner|" + says), qPrintable(err));
    QVERIFY2(err.contains(QDir::toNativeSeparators(env.configPath())), qPrintable(err));
    QVERIFY(!err.contains("secretoabc"));
    QStringList after = QDir(env.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    after.removeOne("prog");
    QCOMPARE(after, before);
}

void TestPrincipal::activationReconnectsAndClosesPupilQueries() {
    TestEnv env;
    TFrmPrincipal w;
    DMdatos->Q3->open();
    DMdatos->Q6->open();
    DMdatos->BDID->disconnect();
    w.FormActivate();
    QVERIFY(DMdatos->BDID->connected());
    QVERIFY(!DMdatos->Q3->active() && !DMdatos->Q6->active());
    // A file that has gone: nothing happens.
    DMdatos->BDID->disconnect();
    QFile::rename(env.databasePath(), env.databasePath() + ".fuera");
    w.FormActivate();
    QVERIFY(!DMdatos->BDID->connected());
}

// A window system activates the main window again as each error box over it
// closes: a database that cannot be opened is told once, not in an endless
// run of boxes, and again once the user starts something.
void TestPrincipal::failingReconnectIsToldOnce() {
    TestEnv env;
    TFrmPrincipal w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w, Waits::kHangMs));
    ScriptedDialogs::takeShown();
    DMdatos->BDID->disconnect();
    TestFiles::writeFile(env.databasePath(), QByteArray(4096, 'x'));
    QWidget other;
    other.show();
    for (int i = 0; i < 3; ++i) {
        other.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), Waits::kHangMs);
        w.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(w.isActiveWindow(), Waits::kHangMs);
    }
    const auto shown = ScriptedDialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.at(0).text.contains(QDir::toNativeSeparators(env.databasePath())),
             qPrintable(shown.at(0).text));

    w.ToolButton1->click();
    bool toldAgain = false;
    for (const auto& box : ScriptedDialogs::takeShown())
        toldAgain = toldAgain || box.text == shown.at(0).text;
    QVERIFY(toldAgain);
}

void TestPrincipal::verDatosCompactsAndReconnects() {
    TestEnv env;
    for (int i = 0; i < 200; ++i) env.addPupil(QString::number(i), "6", "A", i);
    DMdatos->BDID->exec("DELETE FROM alumnos");
    const qint64 before = QFileInfo(env.databasePath()).size();
    TFrmPrincipal w;
    // The pupils form comes first; the compaction follows when it closes.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TFrmalumnos*>(QApplication::activeModalWidget());
        QVERIFY(form);
        seen = true;
        QVERIFY(DMdatos->Talu->active());
        form->BtnSalir->click();
    });
    w.TBverdatos->click();
    QVERIFY(seen);
    QVERIFY(!DMdatos->Talu->active());
    QVERIFY(DMdatos->BDID->connected());
    QVERIFY(QFileInfo(env.databasePath()).size() < before);
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
}

void TestPrincipal::informes3DoesNothing() {
    TestEnv env;
    TFrmPrincipal w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
    w.TBY3->click();
    QVERIFY(ScriptedDialogs::takeShown().isEmpty());
    const auto tops = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(tops.begin(), tops.end(),
                           [](QWidget* x) { return x->isVisible() && x->inherits("QDialog"); }),
             0);
}

void TestPrincipal::pupilListOpensInEachMode_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("curso");
    QTest::addColumn<bool>("checkBoxes");
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<bool>("informe");
    QTest::newRow("CALIFICAR  3") << "TBCAL3"
                                  << "ALUMNADO DE 3º DE PRIMARIA"
                                  << "3" << false << 456 << true;
    QTest::newRow("CALIFICAR  6") << "TBCAL6"
                                  << "ALUMNADO DE 6º DE PRIMARIA"
                                  << "6" << false << 456 << false;
    QTest::newRow("Informes 6") << "TBY6"
                                << "ALUMNADO DE 6º DE PRIMARIA"
                                << "6" << true << 470 << true;
}

void TestPrincipal::pupilListOpensInEachMode() {
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, curso);
    QFETCH(bool, checkBoxes);
    QFETCH(int, gridWidth);
    QFETCH(bool, informe);
    TestEnv env;
    env.addPupil("1", "3", "A", 1);
    env.addPupil("2", "6", "A", 1);
    TFrmPrincipal w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, Waits::kHangMs));
    // Each use starts from a new form: open the reports mode first.
    for (const QString& which : {QString("TBY6"), button}) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TFrmCali00*>(QApplication::activeModalWidget());
            QVERIFY(form);
            if (which == button) {
                seen = true;
                QCOMPARE(form->windowTitle(), caption);
                QCOMPARE(form->Lcurso->text(), curso);
                QCOMPARE(form->rowCheckBoxes(), checkBoxes);
                QCOMPARE(form->Galu->width(), gridWidth);
                QCOMPARE(form->BtnInforme->isVisibleTo(form), informe);
            }
            form->BtnSalir->click();
        });
        w.findChild<QToolButton*>(which)->click();
        if (which == button) QVERIFY(seen);
    }
    // The window's activation steps ran after the form closed.
    QVERIFY(!DMdatos->Q3->active() && !DMdatos->Q6->active());
}

void TestPrincipal::missingDatabaseEndsStartUp() {
    TestEnv env(TestEnv::NoDatabase);
    const QString program = copyProgram(env.root() + "/prog");
    QString err;
    failedStartUp(env, program, &err);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(
        err.contains("Tolvaner|") && err.contains(QDir::toNativeSeparators(env.databasePath())),
        qPrintable(err));
    QVERIFY(!QFile::exists(env.root() + "/prog/" + Files::programFileName("interno")));
    QVERIFY(!isProgramRunning(program));
}

// The program as it ships has no way to make a box answer itself, whatever
// its environment says: its error box comes on screen and waits for the user,
// where a box that answered itself would end the program without a window.
void TestPrincipal::shippedProgramAnswersNoBoxItself() {
    TestEnv env(TestEnv::NoDatabase);
    XServer x;
    TOLVANER_PEER_NEEDED(x.running(), x.failure());
    QProcess p;
    auto pe = x.environment();
    pe.insert("TOLVANER_CONFIG", env.configPath());
    pe.insert("TOLVANER_DIALOGS", "stderr");
    p.setProcessEnvironment(pe);
    p.start(copyProgram(env.root() + "/prog", TOLVANER_PROGRAM_BIN));
    QVERIFY(p.waitForStarted(Waits::kHangMs));
    QTRY_VERIFY_WITH_TIMEOUT(
        x.showsWindow(Dialogs::programName()) || p.state() == QProcess::NotRunning, Waits::kHangMs);
    QVERIFY2(p.state() == QProcess::Running,
             qPrintable("the program ended without its box: " + p.readAllStandardError()));
    QVERIFY(x.showsWindow(Dialogs::programName()));
    QVERIFY(!p.readAllStandardError().contains("Tolvaner|"));
    p.kill();
    p.waitForFinished();
}

void TestPrincipal::unusableDatabaseEndsStartUp_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("missing");  // the tables the message names
    const QString all =
        "alumnos, centro, Respuestas, Puntuacion, Respu3, Puntu3, Observa6, Observacentro, "
        "Escudo, temporal";
    QTest::newRow("empty file") << "empty" << all;
    QTest::newRow("database without tables") << "notables" << all;
    QTest::newRow("one table missing") << "notemporal"
                                       << "temporal";
}

// A file that opens but is not the program's database ends start-up like a
// damaged one: the error names the file, no window, a failing status, and
// nothing is written or created beside it.
void TestPrincipal::unusableDatabaseEndsStartUp() {
    QFETCH(QString, kind);
    QFETCH(QString, missing);
    TestEnv env(kind == "notemporal" ? TestEnv::NoDataModule : TestEnv::NoDatabase);
    if (kind == "empty") {
        QFile f(env.databasePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else {
        if (kind == "notables") Database::create(env.databasePath(), env.key(), "");
        Database db;
        db.setPath(env.databasePath());
        db.setKey(env.key());
        db.connect();
        // A table of no use to the program, so that the file holds a schema.
        db.execScript(kind == "notables" ? "CREATE TABLE otra (x); DROP TABLE otra;"
                                         : "DROP TABLE temporal;");
    }
    const QStringList folder = QDir(env.installDir()).entryList(QDir::Files | QDir::Hidden);
    QFile f(env.databasePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    QString err;
    failedStartUp(env, copyProgram(env.root() + "/prog"), &err);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(err.contains("Tolvaner|No se puede abrir la base de datos " +
                          QDir::toNativeSeparators(env.databasePath()) +
                          ": el archivo está vacío o dañado (le faltan las tablas " + missing +
                          "). Sustituya el archivo por su última copia de seguridad"),
             qPrintable(err));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(QDir(env.installDir()).entryList(QDir::Files | QDir::Hidden), folder);
}

void TestPrincipal::secondCopyEndsAtOnce() {
    TestEnv env(TestEnv::NoDataModule);
    const QString program = copyProgram(env.root() + "/prog");
    QProcess first;
    first.setProcessEnvironment(programEnv(env));
    first.start(program);
    QVERIFY(first.waitForStarted(Waits::kHangMs));
    QTRY_VERIFY_WITH_TIMEOUT(isProgramRunning(program), Waits::kHangMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        !QFile::exists(env.root() + "/prog/" + Files::programFileName("interno")), Waits::kHangMs);
    // The second copy must not touch the installer's file.
    touch(env.root() + "/prog/" + Files::programFileName("interno"));
    QProcess second;
    second.setProcessEnvironment(programEnv(env));
    second.start(program);
    const QString secondEnded = Waits::ended(second);
    QVERIFY2(secondEnded.isEmpty(), qPrintable(secondEnded));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(QFile::exists(env.root() + "/prog/" + Files::programFileName("interno")));
    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    if (!first.waitForFinished(Waits::kHangMs)) first.kill();
}

// The database is damaged while the program runs: "VER  DATOS" fails, and so
// does every reconnect after it. The window stays; "SALIR" then ends the
// program, also when the window system activates the closed window late.
void TestPrincipal::salirEndsTheProgramAfterFailures() {
    TestEnv env(TestEnv::NoDataModule);
    const QString program = copyProgram(env.root() + "/prog");
    QProcess p;
    auto pe = programEnv(env);
    pe.insert("SCRIPTED_USER", "1");
    p.setProcessEnvironment(pe);
    p.start(program);
    const auto stop = qScopeGuard([&] {
        if (p.state() == QProcess::NotRunning) return;
        p.kill();
        p.waitForFinished();
    });
    // What the program said, and the boxes it showed.
    QByteArray out, boxes;
    const auto said = [&](const char* line) {
        out += p.readAllStandardOutput();
        boxes += p.readAllStandardError();
        return out.contains(QByteArray(line) + '\n');
    };
    QTRY_VERIFY2_WITH_TIMEOUT(said("ready"), boxes.constData(), Waits::kHangMs);

    // The first page no longer decrypts, and its changed bytes tell the
    // engine that what it has read before is out of date.
    QFile f(env.databasePath());
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(16));
    QCOMPARE(f.write(QByteArray(64, '\x5a')), 64);
    f.close();

    p.write("TBverdatos\n");
    QTRY_VERIFY2_WITH_TIMEOUT(said("window shown"), boxes.constData(), Waits::kHangMs);
    QVERIFY2(boxes.contains("Tolvaner|") &&
                 boxes.contains(QDir::toNativeSeparators(env.databasePath()).toUtf8()),
             boxes.constData());

    const qsizetype before = boxes.size();
    p.write("TBsalir activate\n");
    QVERIFY2(p.waitForFinished(Waits::kHangMs), "the program runs on after SALIR");
    QVERIFY(said("window hidden"));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // The closed window reconnects nothing, so no error shows after it.
    QVERIFY2(!boxes.mid(before).contains("Tolvaner|"), boxes.constData() + before);
    QVERIFY(!isProgramRunning(program));
}

namespace {

// The pupils of the school as its database holds them, "numero:curso".
QStringList pupilsIn(const TestEnv& env) {
    Database db;
    db.setPath(env.databasePath());
    db.setKey(env.key());
    db.connect();
    QStringList out;
    for (const auto& row : db.select("SELECT numero, curso FROM alumnos ORDER BY numero"))
        out << row.value(0).toString() + ':' + row.value(1).toString();
    return out;
}

// An installation whose school has recorded pupils, with no program running
// and nothing kept beside the settings yet.
void schoolWithPupils(TestEnv& env) {
    env.addPupil("1", "6", "A", 1);
    env.addPupil("2", "3", "B", 1);
    delete DMdatos;
    DMdatos = nullptr;
    QFile::remove(Settings::keptFilePath());
    QCOMPARE(pupilsIn(env), (QStringList{"1:6", "2:3"}));
}

}  // namespace

void TestPrincipal::keysFileOfAnotherIsLeftAsItIs_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    const QString link = "es un enlace a otro archivo";
    QTest::newRow("link to the database") << "database" << link;
    QTest::newRow("link to the settings file") << "settings" << link;
    QTest::newRow("link to another file") << "other" << link;
    QTest::newRow("folder") << "folder"
                            << "es una carpeta";
    QTest::newRow("file of another") << "foreign"
                                     << "no lo ha escrito Tolvaner";
}

// Where the program's own file would be stands something else: a start
// leaves it, and whatever it points to, byte for byte as it was, says so
// once, and opens the school's database with all its data.
void TestPrincipal::keysFileOfAnotherIsLeftAsItIs() {
    QFETCH(QString, kind);
    QFETCH(QString, why);
    TestEnv env;
    schoolWithPupils(env);
    if (QTest::currentTestFailed()) return;
    const QString keys = Settings::keptFilePath();
    const QString other = env.root() + "/otro.txt";
    TestFiles::writeFile(other, "texto de otro programa\n");
    const QMap<QString, QString> targets{
        {"database", env.databasePath()}, {"settings", env.configPath()}, {"other", other}};
    if (targets.contains(kind)) {
        QVERIFY(QFile::link(targets.value(kind), keys));
    } else if (kind == "folder") {
        touch(keys + "/dentro.txt");
    } else {
        TestFiles::writeFile(keys, "; copia de otro\n[database]\nkey=otra\n");
    }
    const QStringList files{env.databasePath(), env.configPath(), other, keys,
                            keys + "/dentro.txt"};
    QList<QByteArray> before;
    for (const QString& f : files) before << TestFiles::readFile(f);

    const StartUp r = startUp(env, copyProgram(env.root() + "/prog"));
    QVERIFY2(r.notEnded.isEmpty(), qPrintable(r.notEnded));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.shown, qPrintable(r.err));
    QCOMPARE(r.err.count("Tolvaner|"), 1);
    QVERIFY2(r.err.contains("Tolvaner|Tolvaner no guarda nada en el archivo " +
                            QDir::toNativeSeparators(keys) + ": " + why + ". "),
             qPrintable(r.err));

    for (int i = 0; i < files.size(); ++i)
        QVERIFY2(TestFiles::readFile(files.at(i)) == before.at(i), qPrintable(files.at(i)));
    if (targets.contains(kind)) QCOMPARE(QFileInfo(keys).symLinkTarget(), targets.value(kind));
    QCOMPARE(pupilsIn(env), (QStringList{"1:6", "2:3"}));
}

// A file of the program's own that others can read is closed to them at
// start, and still gives the key.
void TestPrincipal::keysFileReadableByOthersIsClosed() {
    TestEnv env;
    schoolWithPupils(env);
    if (QTest::currentTestFailed()) return;
    const QString keys = Settings::keptFilePath();
    const QString program = copyProgram(env.root() + "/prog");
    StartUp r = startUp(env, program);
    QVERIFY2(r.notEnded.isEmpty(), qPrintable(r.notEnded));
    QVERIFY2(r.shown, qPrintable(r.err));
    const QByteArray kept = TestFiles::readFile(keys);
    QVERIFY(kept.contains("rawkey="));
    const auto ownerOnly =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    QCOMPARE(QFile::permissions(keys), ownerOnly);

    QVERIFY(QFile::setPermissions(keys, ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    r = startUp(env, program);
    QVERIFY2(r.notEnded.isEmpty(), qPrintable(r.notEnded));
    QVERIFY2(r.shown, qPrintable(r.err));
    QVERIFY2(!r.err.contains("Tolvaner|"), qPrintable(r.err));
    QCOMPARE(QFile::permissions(keys), ownerOnly);
    QCOMPARE(TestFiles::readFile(keys), kept);
    QCOMPARE(pupilsIn(env), (QStringList{"1:6", "2:3"}));
}

QTEST_MAIN(TestPrincipal)
#include "test_principal.moc"
