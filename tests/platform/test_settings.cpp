#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/Error.h"
#include "platform/Settings.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The message of the Error that f throws; empty when it throws none.
template <typename F>
QString errorOf(F f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

}  // namespace

// The settings file of each test is its own, in a temporary folder.
class TestSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_ini;

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_ini = m_dir->filePath("tolvaner.ini");
        qputenv("TOLVANER_CONFIG", QFile::encodeName(m_ini));
    }
    void cleanup() { qunsetenv("TOLVANER_CONFIG"); }

    void valuesReadAsWritten_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");  // null: the key is not there
        const QByteArray head = "[paths]\ninstall=/x\n[archive]\n";
        const auto row = [&](const char* name, const QByteArray& lines, const QString& expected) {
            QTest::newRow(name) << head + lines << expected;
        };
        row("plain", "password=abcd\n", "abcd");
        row("semicolon", "password=ab;cd\n", "ab;cd");
        row("commas", "password=a,b,\n", "a,b,");
        row("backslashes", "password=C:\\tolvadir\\x\n", "C:\\tolvadir\\x");
        row("quote inside", "password=a\"b\n", "a\"b");
        row("open quote only", "password=\"ab\n", "\"ab");
        row("hash and equals", "password=#a=b\n", "#a=b");
        row("blanks around key and value", " \tpassword \t= \tab cd \t\n", "ab cd");
        row("carriage return", "password=abc\r\n", "abc");
        row("last line without line break", "password=abc", "abc");
        row("empty", "password=\n", "");
        row("quoted with signs", "password=\"ab;cd,e=f\"\n", "ab;cd,e=f");
        row("quoted blanks", "password=\" ab \"\n", " ab ");
        row("quoted escapes", "password=\"a\\\"b\\\\c\\d\"\n", "a\"b\\c\\d");
        row("accents", "password=ñandú€\n", "ñandú€");
        row("comments", "; password=a\n  # password=b\n\n", QString());
        row("given twice: the last", "password=a\npassword=b\n", "b");
        row("section given again", "[sftp]\n[ archive ]\npassword=a\n", "a");
        QTest::newRow("byte order mark")
            << QByteArray("\xEF\xBB\xBF[archive]\npassword=abc\n") << "abc";
        QTest::newRow("other section") << QByteArray("[sftp]\npassword=abc\n") << QString();
    }

    // Every sign a password may hold reaches the program as written.
    void valuesReadAsWritten() {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        writeFile(m_ini, text);
        const std::optional<QString> v = Settings::find(Settings::kArchivePassword);
        QCOMPARE(v.has_value(), !expected.isNull());
        if (v) QCOMPARE(*v, expected);
    }

    // What earlier versions and the set-up wrote through QSettings reads
    // as they wrote it: plain values as they are, values with signs or
    // blanks from between the quotes QSettings put around them.
    void filesWrittenByEarlierVersionsReadTheSame() {
        const QStringList values{"abcdefghijklmnopqrstuvwx",
                                 "0123abcd:89ef0123:deadbeef",
                                 "/home/escuela/.local/share/tolvaner/tolvadir",
                                 "ab;cd",
                                 "a,b",
                                 "k=v",
                                 " lead",
                                 "trail ",
                                 "a#b%c'd",
                                 "ñandú",
                                 "semi;and\"quote"};
        {
            QSettings s(m_ini, QSettings::IniFormat);
            for (int i = 0; i < values.size(); ++i)
                s.setValue(QString("escuela/v%1").arg(i), values.at(i));
            s.setValue(Settings::kSftpPort, 2222);
        }
        const QHash<QString, QString> read = Settings::readFile(m_ini);
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(read.value(QString("escuela/v%1").arg(i)), values.at(i));
        QCOMPARE(Settings::number(Settings::kSftpPort, 22, 1, 65535), 2222);
    }

    void malformedLineIsAnErrorNamingFileAndLine_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("says");
        const QByteArray head = "; provisioned\n[archive]\n";
        QTest::newRow("no equals sign") << head + "secretoabc\n" << 3 << "no es una sección";
        QTest::newRow("section not closed") << head + "[sftp\nuser=secretoabc\n"
                                            << 3 << "falta «]»";
        QTest::newRow("no key") << head + " = secretoabc\n" << 3 << "falta la clave";
        QTest::newRow("NUL in a value") << head + "x=1\npassword=secreto" + QByteArray("\0abc\n", 5)
                                        << 4 << "contiene un carácter nulo";
        QTest::newRow("not UTF-8") << head +
                                          "x=1\npassword=secreto\xf1"
                                          "abc\n"
                                   << 4 << "no está escrita en UTF-8";
    }

    // The file and the line, never the line's text: it may be a secret.
    void malformedLineIsAnErrorNamingFileAndLine() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, says);
        writeFile(m_ini, text);
        const QString message = errorOf([] { Settings::value(Settings::kArchivePassword); });
        QCOMPARE(message.left(message.indexOf(':') + 1),
                 QString("Error en la línea %1 del archivo de configuración %2:")
                     .arg(line)
                     .arg(QDir::toNativeSeparators(m_ini)));
        QVERIFY2(message.contains(says), qPrintable(message));
        const QString withoutPath = QString(message).remove(QDir::toNativeSeparators(m_ini));
        QVERIFY2(!withoutPath.contains("secreto") && !withoutPath.contains("abc"),
                 qPrintable(message));
        // Every value of the file is refused, not only those after the line.
        QVERIFY(!errorOf([] { Settings::installDir(); }).isEmpty());
    }

    void foldersAreFullPaths_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");  // empty: refused
        QTest::newRow("full path") << QByteArray("install=/srv/tolva//dir/") << "/srv/tolva/dir";
        QTest::newRow("empty") << QByteArray("install=") << QString();
        QTest::newRow("blank") << QByteArray("install=   ") << QString();
        QTest::newRow("relative") << QByteArray("install=tolvadir") << QString();
        QTest::newRow("dot") << QByteArray("install=.") << QString();
    }

    // An empty or relative folder would put the database in the root or in
    // whatever folder the program was started from.
    void foldersAreFullPaths() {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        writeFile(m_ini, "[paths]\n" + line + "\n");
        QString got;
        const QString message = errorOf([&] { got = Settings::databasePath(); });
        if (!expected.isEmpty()) {
            QCOMPARE(message, QString());
            QCOMPARE(got, expected + "/tolvdb.ABS");
            return;
        }
        QVERIFY2(message.contains("«paths/install»"), qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(m_ini)), qPrintable(message));
        // The staging folder is not set: its default stands.
        QVERIFY(!Settings::stagingDir().isEmpty());
    }

    void numbersAreWholeAndInRange_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");  // -1: refused
        QTest::newRow("port") << QByteArray("2222") << 2222;
        QTest::newRow("blanks around") << QByteArray(" 22 ") << 22;
        QTest::newRow("lowest") << QByteArray("1") << 1;
        QTest::newRow("highest") << QByteArray("65535") << 65535;
        QTest::newRow("letters") << QByteArray("abc") << -1;
        QTest::newRow("empty") << QByteArray("") << -1;
        QTest::newRow("zero") << QByteArray("0") << -1;
        QTest::newRow("too high") << QByteArray("65536") << -1;
        QTest::newRow("far too high") << QByteArray("99999999999999") << -1;
        QTest::newRow("negative") << QByteArray("-22") << -1;
        QTest::newRow("sign") << QByteArray("+22") << -1;
        QTest::newRow("fraction") << QByteArray("22.5") << -1;
        QTest::newRow("comment after it") << QByteArray("22 ; ssh") << -1;
    }

    void numbersAreWholeAndInRange() {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        writeFile(m_ini, "[sftp]\nport=" + value + "\n");
        int got = 0;
        const QString message =
            errorOf([&] { got = Settings::number(Settings::kSftpPort, 22, 1, 65535); });
        if (expected >= 0) {
            QCOMPARE(message, QString());
            QCOMPARE(got, expected);
        } else {
            QCOMPARE(message, QString("El valor «sftp/port» del archivo de configuración %1 no es "
                                      "válido: debe ser un número entero entre 1 y 65535.")
                                  .arg(QDir::toNativeSeparators(m_ini)));
        }
        // Not there at all: the default.
        writeFile(m_ini, "[sftp]\nhost=h\n");
        QCOMPARE(Settings::number(Settings::kSftpPort, 22, 1, 65535), 22);
    }

    // What the program keeps for itself goes into a file of its own beside
    // the settings, readable by its owner only; the settings file is never
    // written.
    void keptValuesGoToTheProgramsOwnFile() {
        const QByteArray ini =
            "; Provisioned by the authority\n[database]\nkey = a;b,c\\d\"e\n\n# end\n";
        writeFile(m_ini, ini);
        QCOMPARE(Settings::keptFilePath(), m_dir->filePath("tolvaner.keys"));
        QCOMPARE(Settings::keptValue(Settings::kDatabaseRawKey), QString());

        const QString tricky = " a;b\"c\\ ";
        QVERIFY(Settings::keepValue(Settings::kDatabaseRawKey, "0011:2233:4455"));
        QVERIFY(Settings::keepValue("other/value", tricky));
        QCOMPARE(Settings::keptValue(Settings::kDatabaseRawKey), QString("0011:2233:4455"));
        QCOMPARE(Settings::keptValue("other/value"), tricky);
        QCOMPARE(QFile::permissions(Settings::keptFilePath()),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(readFile(m_ini), ini);
        QCOMPARE(Settings::value(Settings::kDatabaseKey), QString("a;b,c\\d\"e"));
        QVERIFY(!Settings::find(Settings::kDatabaseRawKey));
        // Nothing left beside it but the two files.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"tolvaner.ini", "tolvaner.keys"}));

        // A spoilt file of its own is no error: it is written anew.
        writeFile(Settings::keptFilePath(), readFile(Settings::keptFilePath()) + "not a setting\n");
        QCOMPARE(Settings::keptValue(Settings::kDatabaseRawKey), QString());
        QVERIFY(Settings::keepValue(Settings::kDatabaseRawKey, "0011"));
        QCOMPARE(Settings::keptValue(Settings::kDatabaseRawKey), QString("0011"));
        QCOMPARE(QFile::permissions(Settings::keptFilePath()),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    void keptFileOfAnotherIsNeitherReadNorWritten_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        const QString link = "es un enlace a otro archivo";
        // A link to a file the program wrote elsewhere is still a link.
        QTest::newRow("link to a file of its own") << "ownlink" << link;
        QTest::newRow("link to the settings file") << "settings" << link;
        QTest::newRow("link to another file") << "other" << link;
        QTest::newRow("link to nothing") << "dangling" << link;
        QTest::newRow("folder") << "folder"
                                << "es una carpeta";
        QTest::newRow("named pipe") << "fifo"
                                    << "no es un archivo normal";
        // In the settings' syntax, but not written by the program.
        QTest::newRow("file of another") << "foreign"
                                         << "no lo ha escrito Tolvaner";
        QTest::newRow("empty file") << "empty"
                                    << "no lo ha escrito Tolvaner";
    }

    // Whatever stands in the place of the program's own file and is not a
    // file it wrote stays as it is, and nothing is read from it.
    void keptFileOfAnotherIsNeitherReadNorWritten() {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        writeFile(m_ini, "[database]\nkey=abc\n");
        const QString kept = Settings::keptFilePath();
        // A file of the program's own, then moved away from its place.
        QVERIFY(Settings::keepValue(Settings::kDatabaseRawKey, "0011:2233:4455"));
        const QString own = m_dir->filePath("own.keys");
        QVERIFY(QFile::rename(kept, own));
        const QString other = m_dir->filePath("other.txt");
        writeFile(other, "text of another program\n");
        const QString nowhere = m_dir->filePath("nowhere");
        const QMap<QString, QString> targets{
            {"ownlink", own}, {"settings", m_ini}, {"other", other}, {"dangling", nowhere}};
        if (targets.contains(kind)) {
            QVERIFY(QFile::link(targets.value(kind), kept));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(kept));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
        } else {
            writeFile(kept, kind == "foreign" ? "[database]\nrawkey=0011:2233:4455\n" : "");
        }
        const QStringList files{m_ini, own, other, kept};
        QList<QByteArray> before;
        for (const QString& f : files) before << (kind == "fifo" && f == kept ? "" : readFile(f));

        QCOMPARE(Settings::whyNothingKept(), why);
        QCOMPARE(Settings::keptValue(Settings::kDatabaseRawKey), QString());
        QVERIFY(!Settings::keepValue(Settings::kDatabaseRawKey, "6677:8899:aabb"));
        QCOMPARE(Settings::whyNothingKept(), why);

        for (int i = 0; i < files.size(); ++i)
            if (kind != "fifo" || files.at(i) != kept)
                QCOMPARE(readFile(files.at(i)), before.at(i));
        QCOMPARE(QFileInfo(kept).isSymLink(), targets.contains(kind));
        if (targets.contains(kind)) QCOMPARE(QFileInfo(kept).symLinkTarget(), targets.value(kind));
        QVERIFY(!QFileInfo::exists(nowhere));
        QCOMPARE(QDir(kept).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // Nothing left beside them.
        QCOMPARE(
            QDir(m_dir->path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"other.txt", "own.keys", "tolvaner.ini", "tolvaner.keys"}));
    }

    // A file of its own that others can read is closed to them; its values
    // stay.
    void keptFileReadableByOthersIsMadeTheOwnersOnly() {
        writeFile(m_ini, "[database]\nkey=abc\n");
        QVERIFY(Settings::keepValue(Settings::kDatabaseRawKey, "0011:2233:4455"));
        const QString kept = Settings::keptFilePath();
        QVERIFY(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                QFile::WriteUser | QFile::ReadGroup |
                                                QFile::ReadOther));
        const QByteArray text = readFile(kept);
        QCOMPARE(Settings::whyNothingKept(), QString());
        QCOMPARE(QFile::permissions(kept),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(readFile(kept), text);
        QCOMPARE(Settings::keptValue(Settings::kDatabaseRawKey), QString("0011:2233:4455"));
    }

    // The run command writes the settings file, with its secrets, readable by
    // its owner only, and starts the program with the user's own file mode
    // mask: on the run that writes the file as on later ones, what the program
    // writes (an exported PDF) is as readable as the user's other files.
    void runCommandStartsTheProgramWithTheUsersMask() {
        // A checkout with nothing to build, whose database writer and program
        // each only make a file.
        const QString top = m_dir->filePath("checkout");
        for (const char* folder : {"/scripts", "/build/tools", "/build/bin"})
            QVERIFY(QDir().mkpath(top + folder));
        QVERIFY(QFile::copy(TOLVANER_SCRIPTS_DIR "/run.sh", top + "/scripts/run.sh"));
        writeFile(top + "/scripts/build.sh", "exit 0\n");
        for (const auto& [path, body] :
             {std::pair{top + "/build/tools/tolvaner-makedb", QByteArray(": > \"$1\"\n")},
              std::pair{top + "/build/bin/Tolvaner", QByteArray(": > \"$EXPORTED\"\n")}}) {
            writeFile(path, "#!/bin/sh\n" + body);
            QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
        }
        const auto ownerOnly =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        const auto readableByAll = ownerOnly | QFile::ReadGroup | QFile::ReadOther;

        for (const char* name : {"first.pdf", "later.pdf"}) {
            const QString exported = m_dir->filePath(name);
            QProcess run;
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert("TOLVANER_CONFIG", m_ini);
            env.insert("XDG_DATA_HOME", m_dir->filePath("data"));
            env.insert("EXPORTED", exported);
            run.setProcessEnvironment(env);
            run.start("bash", {"-c", "umask 022 && exec bash \"$0\"", top + "/scripts/run.sh"});
            QVERIFY2(run.waitForFinished(120000), "the run command did not end");
            QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                     run.readAllStandardError().constData());
            QCOMPARE(QFile::permissions(m_ini), ownerOnly);
            QVERIFY2(QFile::exists(exported), name);
            QCOMPARE(QFile::permissions(exported), readableByAll);
        }
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
