#include <sqlite3.h>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <optional>

#include "data/DatabaseKey.h"
#include "data/Datos.h"
#include "data/DeliveredDatabase.h"
#include "platform/Error.h"
#include "platform/Settings.h"
#include "support/Faults.h"
#include "support/FileEvents.h"
#include "support/Peers.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"
#include "support/Waits.h"

using TestFiles::readFile;

namespace {

// Opens the file as the authority does, with the passphrase alone, and
// counts the pupils; -1 when the file does not open.
int pupilsWithPassphrase(const QString& path, const QString& passphrase) {
    sqlite3* db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        const QByteArray k = passphrase.toUtf8();
        sqlite3_key(db, k.constData(), int(k.size()));
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM alumnos", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

QString keptKey() { return Settings::keptValue(Settings::kDatabaseRawKey); }

// How long the program's connection waits for a lock in these tests: the
// lock is held throughout, and the program's own wait would only slow them.
constexpr int kShortBusyTimeoutMs = 20;

// The values of one column of a table as the file holds them, read through
// a connection of its own.
QStringList inFile(const QString& path, const QString& key, const QString& sql) {
    Database db;
    db.setPath(path);
    db.setKey(key);
    db.connect();
    QStringList out;
    for (const auto& row : db.select(sql)) out << row.value(0).toString();
    return out;
}

// The rows of a statement, each value with its kind.
QStringList rowsOf(sqlite3* db, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return {"error: " + QString::fromUtf8(sqlite3_errmsg(db))};
    QStringList found;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL:
                    row << "null";
                    break;
                case SQLITE_INTEGER:
                    row << "i" + QString::number(sqlite3_column_int64(st, c));
                    break;
                case SQLITE_FLOAT:
                    row << "r" + QString::number(sqlite3_column_double(st, c), 'g', 17);
                    break;
                case SQLITE_BLOB:
                    row << "b" + QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                            sqlite3_column_bytes(st, c))
                                     .toHex();
                    break;
                default:
                    row << "t" + QString::fromUtf8(
                                     reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            }
        }
        found << row.join('|');
    }
    sqlite3_finalize(st);
    return found;
}

// The file opened as the authority opens it, with the passphrase alone.
struct AsTheAuthority {
    sqlite3* db = nullptr;
    AsTheAuthority(const QString& path, const QString& passphrase) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        const QByteArray k = passphrase.toUtf8();
        sqlite3_key(db, k.constData(), int(k.size()));
    }
    ~AsTheAuthority() { sqlite3_close(db); }
};

// Everything the file holds: its objects, its header's values and every
// table's rows with their rowids; then the engine's own check.
QStringList contents(const QString& path, const QString& passphrase) {
    const AsTheAuthority file(path, passphrase);
    QStringList out = rowsOf(file.db,
                             "SELECT type, name, tbl_name, sql FROM sqlite_master "
                             "ORDER BY type, name");
    for (const char* field :
         {"user_version", "application_id", "auto_vacuum", "page_size", "encoding"})
        out << QString(field) + ": " + rowsOf(file.db, QString("PRAGMA %1").arg(field)).join(',');
    for (const QString& table :
         rowsOf(file.db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        const QString name = table.mid(1);  // without the mark of its kind
        out << "table " + name;
        out << rowsOf(file.db,
                      QString("SELECT rowid, * FROM %1 ORDER BY rowid").arg(quotedName(name)));
    }
    out << rowsOf(file.db, "PRAGMA integrity_check");
    return out;
}

// The pages the file holds free, as the engine counts them: none once
// compacted, whatever the file's size on the disk.
int freePages(const QString& path, const QString& passphrase) {
    const AsTheAuthority file(path, passphrase);
    const QStringList n = rowsOf(file.db, "PRAGMA freelist_count");
    return n.size() == 1 && n.first().startsWith('i') ? n.first().mid(1).toInt() : -1;
}

// A message's text with the database's path (%1) and its folder (%2).
QString aboutFile(QString says, const QString& path) {
    return says.replace("%1", QDir::toNativeSeparators(path))
        .replace("%2", QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

// Pupils with their answers, most of whom leave again: the file keeps their
// pages, free, for a compaction to give back.
void fillAndThin(Database& db, int pupils) {
    Transaction t(db);
    for (int i = 1; i <= pupils; ++i) {
        const QString numero = QString::number(i);
        db.exec(
            "INSERT INTO alumnos (numero, curso, grupo, norden, cie, nomb) "
            "VALUES (?, '6', 'A', ?, ?, ?)",
            {numero, i, "CIE" + numero, QString("Nombre %1").arg(i).repeated(2)});
        db.exec(
            "INSERT INTO Respuestas (numero, cie, ct11, ma11, lc11, le11) "
            "VALUES (?, ?, 'A', 'B', 'C', 'D')",
            {numero, "CIE" + numero});
    }
    t.commit();
    db.exec("DELETE FROM alumnos WHERE norden % 3 <> 0");
    db.exec("DELETE FROM Respuestas WHERE rowid % 3 <> 0");
}

}  // namespace

class TestData : public QObject {
    Q_OBJECT
private slots:
    void deliveredDatabaseIsEncryptedAndHoldsItsRows();
    void wrongKeyAndMissingFileAreClearErrors();
    void engineFailuresAreToldInSpanish_data();
    void engineFailuresAreToldInSpanish();
    void failedCommitEndsTheTransaction_data();
    void failedCommitEndsTheTransaction();
    void closedMidSaveIsNotSaved();
    void readOnlyFileTakesTheSaveOnceWritable();
    void keyIsDerivedOnceAndTheFileStaysAsTheAuthorityReadsIt();
    void keptKeyNeverOpensWithAnotherPassphrase_data();
    void keptKeyNeverOpensWithAnotherPassphrase();
    void missingIndexesAreMadeAtOpen_data();
    void missingIndexesAreMadeAtOpen();
    void componentsStartClosedAndMemTablesOpenEmpty();
    void namesMatchWithoutRegardToCase();
    void writtenRowReadsAsStored_data();
    void writtenRowReadsAsStored();
    void rowReadKeepsEveryValue_data();
    void rowReadKeepsEveryValue();
    void queryNamesFollowItsStatement();
    void scratchQueryLeftOpenIsClosedByNextUse();
    void scratchQueryIsClearedWhenTakenAndLetGo();
    void scratchQueryTakenTwiceIsAnError();
    void textsAreCutToTheFieldWidth();
    void nullStaysNull();
    void pupilNameKeepsItsPartsWhenOneIsNull();
    void filterTakesValuesNotText();
    void detailFollowsItsMaster();
    void transactionLeavesNothingHalfWritten();
    void failedInnerPartUndoesOnlyItself();
    void locateIsExactAndCaseSensitive();
    void writeOnlyTableWritesWithoutKeeping();
    void memTableIndexOrdersRows();
    void compactKeepsData();
    void compactionKeepsEverythingTheFileHolds();
    void failedCompactionLeavesTheFile_data();
    void failedCompactionLeavesTheFile();
    void killedCompactionLeavesOneWholeFile_data();
    void killedCompactionLeavesOneWholeFile();
    void compactionLetsGoOnceTheCopyIsInPlace();
    void disconnectLetsTheFileGo();
    void keyRangeReadsOnlyThatKey();
    void indexOrderPutsNullFirst();
    void indexOrderOfEveryKindOfValue();
    void gridModelFollowsEachStep();
    void gridModelOfDetailAndNewOrder();
    void postPutsTheRowWhereARebuildWould_data();
    void postPutsTheRowWhereARebuildWould();
    void postInADetailWhoseMasterMovedUnseen();
};

void TestData::deliveredDatabaseIsEncryptedAndHoldsItsRows() {
    TestEnv env;
    QFile f(env.databasePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.read(16).startsWith("SQLite format 3"));
    auto* dm = DMdatos;
    dm->Tescudo->open();
    QCOMPARE(dm->Tescudo->recordCount(), 1);
    QImage shield;
    QVERIFY(shield.loadFromData(dm->Tescudo->value("blason").toByteArray()));
    const auto ids = dm->BDID->select("SELECT id FROM Observacentro ORDER BY id");
    QCOMPARE(ids.size(), 2);
    QCOMPARE(ids.at(0).value(0).toString(), QString("3"));
    QCOMPARE(ids.at(1).value(0).toString(), QString("6"));
    // The delivered file is never overwritten.
    QVERIFY_THROWS_EXCEPTION(Error, DeliveredDatabase::create(env.databasePath(), env.key()));
}

void TestData::wrongKeyAndMissingFileAreClearErrors() {
    TestEnv env(TestEnv::NoDataModule);
    const QByteArray before = [&] {
        QFile f(env.databasePath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    try {
        TDMdatos dm(env.databasePath(), "otraclaveotraclave");
        QFAIL("a wrong key must be refused");
    } catch (const Error& e) {
        QVERIFY(e.message().contains(QDir::toNativeSeparators(env.databasePath())));
        QVERIFY(!e.message().contains("otraclave"));
    }
    QFile f(env.databasePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);

    const QString missing = env.installDir() + "/nada.ABS";
    try {
        TDMdatos dm(missing, env.key());
        QFAIL("a missing file must be refused");
    } catch (const Error& e) {
        QVERIFY(e.message().contains(QDir::toNativeSeparators(missing)));
    }
    QVERIFY(!QFile::exists(missing));
}

void TestData::engineFailuresAreToldInSpanish_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("says");    // how the message starts: %1 the file, %2 its folder
    QTest::addColumn<QString>("engine");  // the engine's own text, at the end

    QTest::newRow("read-only file")
        << "readonly-file"
        << "No se pueden guardar los cambios: la base de datos %1 es de solo lectura"
        << "attempt to write a readonly database (8)";
    // The file could be written; the journal beside it cannot be created.
    QTest::newRow("read-only folder")
        << "readonly-folder"
        << "No se pueden guardar los cambios: no se puede escribir en la "
           "carpeta %2, donde la base de datos necesita crear"
        << "unable to open database file (14)";
    QTest::newRow("disk full") << "full"
                               << "No se pueden guardar los cambios: el disco donde está la base "
                                  "de datos %1 está lleno. Libere espacio"
                               << "database or disk is full (13)";
    QTest::newRow("locked by another connection")
        << "locked"
        << "No se han guardado los cambios: la base de datos %1 está ocupada por otro programa"
        << "database is locked (5)";
    QTest::newRow("wrong key") << "wrongkey"
                               << "No se puede abrir la base de datos %1: la clave no es válida o "
                                  "el archivo está dañado. Compruebe"
                               << "file is encrypted or is not a database (26)";
    QTest::newRow("damaged file") << "damaged"
                                  << "La base de datos %1 está dañada. No siga"
                                  << "database disk image is malformed (11)";
}

// Each fault is a real one; the message says what happened and what to do,
// in Spanish, keeps the engine's text at its end, and the file stays as it was.
void TestData::engineFailuresAreToldInSpanish() {
    QFETCH(QString, fault);
    QFETCH(QString, says);
    QFETCH(QString, engine);
    TestEnv env(TestEnv::NoDataModule);
    QString path = env.databasePath();
    QString key = env.key();
    std::unique_ptr<SmallDisk> disk;
    std::unique_ptr<ReadOnlyPath> readOnly;
    Database other;

    if (fault == "full") {
        disk = std::make_unique<SmallDisk>(env.root() + "/disk", 512);
        if (disk->ok()) {
            path = env.root() + "/disk/tolvdb.ABS";
            DeliveredDatabase::create(path, key);
        } else {
            qInfo("%s: the engine's own page limit stands in for it", qPrintable(disk->why()));
        }
    } else if (fault == "damaged") {
        // A picture spread over the last pages of the file, then spoilt.
        Database db;
        db.setPath(path);
        db.setKey(key);
        db.connect();
        QByteArray picture(20000, '\0');
        for (int i = 0; i < picture.size(); ++i) picture[i] = char(i * 7919 % 251);
        db.exec("INSERT INTO Escudo (blason) VALUES (?)", {picture});
        db.disconnect();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(f.size() - 8192));
        f.write(QByteArray(4096, 'x'));
    } else if (fault == "wrongkey") {
        key = "otraclaveotraclave";
    } else if (fault == "readonly-file") {
        readOnly = std::make_unique<ReadOnlyPath>(path);
    }
    const QByteArray before = readFile(path);

    QString message;
    try {
        TDMdatos dm(path, key);
        if (fault == "readonly-folder") readOnly = std::make_unique<ReadOnlyPath>(env.installDir());
        if (readOnly) TOLVANER_PEER_NEEDED(readOnly->ok(), readOnly->why());
        if (fault == "full") {
            if (disk->ok())
                disk->fill();
            else
                dm.BDID->exec("PRAGMA max_page_count = " +
                              dm.BDID->select("PRAGMA page_count").at(0).value(0).toString());
        } else if (fault == "locked") {
            dm.BDID->setBusyTimeout(kShortBusyTimeoutMs);
            other.setPath(path);
            other.setKey(key);
            other.connect();
            other.beginTransaction();
        }
        if (fault == "damaged")
            dm.BDID->select("SELECT blason FROM Escudo");
        else
            dm.BDID->exec("INSERT INTO Escudo (blason) VALUES (?)", {QByteArray(200000, 'y')});
    } catch (const Error& e) {
        message = e.message();
    }
    const QString expected = aboutFile(says, path);
    QVERIFY2(message.startsWith(expected), qPrintable(message));
    QVERIFY2(message.endsWith("\nDetalle técnico: " + engine), qPrintable(message));
    QVERIFY(!message.contains(key));

    if (other.connected()) other.rollback();
    readOnly.reset();
    if (disk) disk->release();
    QCOMPARE(readFile(path), before);
}

void TestData::failedCommitEndsTheTransaction_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("depth");  // 2: the writes run in a save nested in the outer one
    QTest::addColumn<QString>("says");

    // Another program reads the file for longer than the program waits: the
    // engine refuses the COMMIT and stays in the transaction.
    const QString busy =
        "No se han guardado los cambios: la base de datos %1 está ocupada por "
        "otro programa que la está usando. Cierre ese programa y vuelva a "
        "intentarlo.";
    QTest::newRow("reader through the commit") << "reader" << 1 << busy;
    QTest::newRow("reader through the commit, nested save") << "reader" << 2 << busy;
    // The engine rolls the whole transaction back by itself, and the caller
    // goes on after the refused write, as the label run does.
    const QString undone =
        "No se han guardado los cambios: la base de datos %1 deshizo la "
        "operación tras un error anterior.";
    QTest::newRow("full half-way") << "full" << 1 << undone;
    QTest::newRow("full half-way, nested save") << "full" << 2 << undone;
}

// Whatever ended it, a save that fails leaves nothing of itself in the file
// and the connection out of its transaction: the next save works at once.
void TestData::failedCommitEndsTheTransaction() {
    QFETCH(QString, fault);
    QFETCH(int, depth);
    QFETCH(QString, says);
    TestEnv env;
    Database* db = DMdatos->BDID;
    db->setBusyTimeout(kShortBusyTimeoutMs);
    const QString answers = "SELECT numero FROM Respuestas ORDER BY numero";
    std::unique_ptr<ReadingProgram> reader;
    if (fault == "reader") {
        reader = std::make_unique<ReadingProgram>(env.databasePath(), env.key());
        QVERIFY2(reader->ok(), qPrintable(reader->why()));
    } else {
        db->exec("PRAGMA max_page_count = " +
                 db->select("PRAGMA page_count").at(0).value(0).toString());
    }

    QString message;
    try {
        Transaction outer(*db);
        db->exec("INSERT INTO Respuestas (numero) VALUES ('1')");
        std::optional<Transaction> inner;
        if (depth == 2) inner.emplace(*db);
        db->exec("INSERT INTO Respuestas (numero) VALUES ('2')");
        if (fault == "full") {
            QVERIFY_THROWS_EXCEPTION(Error, db->exec("INSERT INTO Escudo (blason) VALUES (?)",
                                                     {QByteArray(200000, 'y')}));
            // Nothing is written outside the transaction the caller is in.
            QVERIFY_THROWS_EXCEPTION(Error,
                                     db->exec("INSERT INTO Respuestas (numero) VALUES ('3')"));
        }
        if (inner) inner->commit();
        outer.commit();
    } catch (const Error& e) {
        message = e.message();
    }
    QVERIFY2(message.startsWith(
                 QString(says).replace("%1", QDir::toNativeSeparators(env.databasePath()))),
             qPrintable(message));
    QVERIFY(!db->inTransaction());
    QCOMPARE(db->select(answers).size(), 0);

    // The other program lets go (the disk has room again): the program holds
    // no lock that would keep other programs from writing, and the same
    // connection saves.
    reader.reset();
    db->exec("PRAGMA max_page_count = 1000000");
    {
        Database other;
        other.setPath(env.databasePath());
        other.setKey(env.key());
        other.setBusyTimeout(kShortBusyTimeoutMs);
        other.connect();
        other.exec("INSERT INTO Respuestas (numero) VALUES ('5')");
    }
    {
        Transaction t(*db);
        db->exec("INSERT INTO Respuestas (numero) VALUES ('4')");
        t.commit();
    }
    QCOMPARE(inFile(env.databasePath(), env.key(), answers), (QStringList{"4", "5"}));
}

// A save whose file was closed before it committed is told as not saved.
void TestData::closedMidSaveIsNotSaved() {
    TestEnv env;
    Database* db = DMdatos->BDID;
    {
        Transaction t(*db);
        db->exec("INSERT INTO Respuestas (numero) VALUES ('1')");
        db->disconnect();
        QVERIFY_THROWS_EXCEPTION(Error, t.commit());
    }
    db->connect();
    QVERIFY(db->select("SELECT numero FROM Respuestas").isEmpty());
}

// A file that could not be written when the program opened it takes the
// save once its protection is gone, without starting the program again; the
// datasets keep their rows and their pending edit meanwhile.
void TestData::readOnlyFileTakesTheSaveOnceWritable() {
    TestEnv env(TestEnv::NoDataModule);
    auto readOnly = std::make_unique<ReadOnlyPath>(env.databasePath());
    TOLVANER_PEER_NEEDED(readOnly->ok(), readOnly->why());
    env.createDataModule();
    Table* t = DMdatos->Tcentro;
    t->open();
    t->insert();
    t->setValue("codigo", "12345678");
    QString message;
    try {
        t->post();
    } catch (const Error& e) {
        message = e.message();
    }
    QVERIFY2(
        message.startsWith("No se pueden guardar los cambios: la base de datos " +
                           QDir::toNativeSeparators(env.databasePath()) + " es de solo lectura"),
        qPrintable(message));
    QCOMPARE(t->state(), Dataset::State::Insert);

    readOnly.reset();
    t->post();
    QCOMPARE(t->recordCount(), 1);
    QCOMPARE(t->text("codigo"), QString("12345678"));
    QCOMPARE(inFile(env.databasePath(), env.key(), "SELECT codigo FROM centro"),
             QStringList{"12345678"});
    // A transaction on the connection opened anew.
    {
        Transaction tx(*DMdatos->BDID);
        DMdatos->BDID->exec("INSERT INTO Respuestas (numero) VALUES ('1')");
        tx.commit();
    }
    QCOMPARE(inFile(env.databasePath(), env.key(), "SELECT numero FROM Respuestas"),
             QStringList{"1"});
}

// The engine's slow derivation of the key from the passphrase runs once for
// a file; later starts and reconnects open it with the key kept in the
// program's own file beside the settings, which stay as the administrator
// wrote them. The file keeps its salt and passphrase, also after writes and
// compaction.
void TestData::keyIsDerivedOnceAndTheFileStaysAsTheAuthorityReadsIt() {
    TestEnv env(TestEnv::NoDataModule);
    {
        QFile ini(env.configPath());
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("\n; written by the administrator\n[escuela]\noptions = a;b,c\n");
    }
    const QByteArray settings = readFile(env.configPath());
    const QByteArray salt = DatabaseKey::fileSalt(env.databasePath());
    QCOMPARE(salt.size(), DatabaseKey::kSaltSize);
    DatabaseKey::forgetInMemory();
    const int before = DatabaseKey::derivations();
    env.createDataModule();
    QCOMPARE(DatabaseKey::derivations(), before + 1);
    QVERIFY(!keptKey().isEmpty());
    QVERIFY(!keptKey().contains(env.key()));
    QCOMPARE(QFile::permissions(Settings::keptFilePath()) & 0x0077, QFileDevice::Permissions());
    QCOMPARE(readFile(env.configPath()), settings);

    // A new start of the program, then its reconnects and compaction.
    DatabaseKey::forgetInMemory();
    env.createDataModule();
    env.addPupil("1", "6", "A", 1);
    auto* db = DMdatos->BDID;
    db->disconnect();
    db->compact();
    db->connect();
    env.addPupil("2", "6", "A", 2);
    db->disconnect();
    QCOMPARE(DatabaseKey::derivations(), before + 1);

    QCOMPARE(DatabaseKey::fileSalt(env.databasePath()), salt);
    QCOMPARE(pupilsWithPassphrase(env.databasePath(), env.key()), 2);
    QCOMPARE(pupilsWithPassphrase(env.databasePath(), "otraclaveotraclave"), -1);
}

void TestData::keptKeyNeverOpensWithAnotherPassphrase_data() {
    QTest::addColumn<QString>("kept");  // what the settings hold when the program starts
    QTest::addColumn<bool>("rightPassphrase");
    QTest::addColumn<bool>("derives");  // whether the key is derived again

    // The settings' passphrase changed since the key was kept.
    QTest::newRow("kept for this file, wrong passphrase") << "this" << false << true;
    // A new database was installed: its salt is another.
    QTest::newRow("kept for another file") << "other" << true << true;
    QTest::newRow("kept key spoilt") << "spoilt" << true << true;
    QTest::newRow("kept for this file") << "this" << true << false;
    // Where earlier versions kept it: in the settings file itself.
    QTest::newRow("kept in the settings file") << "settings" << true << false;
}

void TestData::keptKeyNeverOpensWithAnotherPassphrase() {
    QFETCH(QString, kept);
    QFETCH(bool, rightPassphrase);
    QFETCH(bool, derives);
    TestEnv env(TestEnv::NoDataModule);
    if (kept == "other") {
        const QString other = env.root() + "/other.ABS";
        DeliveredDatabase::create(other, env.key());
        TDMdatos dm(other, env.key());
    } else {
        TDMdatos dm(env.databasePath(), env.key());
    }
    QVERIFY(!keptKey().isEmpty());
    if (kept == "spoilt") {
        QStringList parts = keptKey().split(':');
        parts.last() = QString(64, QLatin1Char('0'));
        QVERIFY(Settings::keepValue(Settings::kDatabaseRawKey, parts.join(':')));
    } else if (kept == "settings") {
        env.setSetting(Settings::kDatabaseRawKey, keptKey());
        QVERIFY(QFile::remove(Settings::keptFilePath()));
    }
    const QByteArray settings = readFile(env.configPath());
    const QByteArray before = readFile(env.databasePath());
    DatabaseKey::forgetInMemory();
    const int derived = DatabaseKey::derivations();

    const QString passphrase = rightPassphrase ? env.key() : QString("otraclaveotraclave");
    QString message;
    try {
        TDMdatos dm(env.databasePath(), passphrase);
        QCOMPARE(dm.BDID->select("SELECT count(*) FROM Observacentro").at(0).value(0).toInt(), 2);
    } catch (const Error& e) {
        message = e.message();
    }
    QCOMPARE(DatabaseKey::derivations(), derived + (derives ? 1 : 0));
    if (rightPassphrase) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        // The key kept now is the one of this file; one kept in the settings
        // file is read there, never written anew.
        const QString keptNow =
            kept == "settings" ? Settings::value(Settings::kDatabaseRawKey) : keptKey();
        QCOMPARE(keptNow.section(':', 0, 0),
                 QString(DatabaseKey::fileSalt(env.databasePath()).toHex()));
        DatabaseKey::forgetInMemory();
        TDMdatos again(env.databasePath(), env.key());
        QCOMPARE(DatabaseKey::derivations(), derived + (derives ? 1 : 0));
    } else {
        const QString says = QString(
                                 "No se puede abrir la base de datos %1: la clave no es "
                                 "válida o el archivo está dañado. Compruebe")
                                 .arg(QDir::toNativeSeparators(env.databasePath()));
        QVERIFY2(message.startsWith(says), qPrintable(message));
        QVERIFY2(message.endsWith("file is encrypted or is not a database (26)"),
                 qPrintable(message));
        QVERIFY(!message.contains(passphrase) && !message.contains(env.key()));
    }
    QCOMPARE(readFile(env.databasePath()), before);
    QCOMPARE(readFile(env.configPath()), settings);
}

void TestData::missingIndexesAreMadeAtOpen_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("writable file") << false;
    QTest::newRow("read-only file") << true;
}

// A file installed before an index was added gets it when the program opens
// it; a file that cannot be written opens all the same, unchanged.
void TestData::missingIndexesAreMadeAtOpen() {
    QFETCH(bool, readOnly);
    TestEnv env(TestEnv::NoDataModule);
    {
        Database db;
        db.setPath(env.databasePath());
        db.setKey(env.key());
        db.connect();
        db.exec("DROP INDEX respuestas_cie");
        db.exec("DROP INDEX alux");
    }
    const QByteArray before = readFile(env.databasePath());
    std::unique_ptr<ReadOnlyPath> guard;
    if (readOnly) {
        guard = std::make_unique<ReadOnlyPath>(env.databasePath());
        TOLVANER_PEER_NEEDED(guard->ok(), guard->why());
    }
    env.createDataModule();
    auto* db = DMdatos->BDID;
    QStringList indexes;
    for (const auto& r : db->select("SELECT name FROM sqlite_master WHERE type='index'"))
        indexes << r.value(0).toString();
    QStringList plan;
    for (const auto& r :
         db->select("EXPLAIN QUERY PLAN SELECT cie FROM respuestas WHERE cie=?", {"CIE1"}))
        plan << r.value(3).toString();
    if (readOnly) {
        QVERIFY(!indexes.contains("respuestas_cie") && !indexes.contains("alux"));
        QCOMPARE(readFile(env.databasePath()), before);
    } else {
        for (const auto& index : DeliveredDatabase::indexes())
            QVERIFY2(indexes.contains(index.name), qPrintable(index.name));
        QVERIFY2(plan.join(' ').contains("respuestas_cie"), qPrintable(plan.join(' ')));
        // Talu reads the pupils in the order of alux again.
        DMdatos->Talu->open();
    }
}

void TestData::componentsStartClosedAndMemTablesOpenEmpty() {
    TestEnv env;
    auto* dm = DMdatos;
    QVERIFY(dm->BDID->connected());
    for (Dataset* d : dm->findChildren<Dataset*>()) {
        if (qobject_cast<MemTable*>(d)) {
            QVERIFY2(d->active() && d->isEmpty(), qPrintable(d->objectName()));
        } else {
            QVERIFY2(!d->active(), qPrintable(d->objectName()));
        }
    }
    QCOMPARE(dm->CDScentro->fieldNames().size(), 23);
    QCOMPARE(dm->CDScentrogrupo->fieldNames().size(), 9);
}

void TestData::namesMatchWithoutRegardToCase() {
    TestEnv env;
    auto* dm = DMdatos;
    Table t(dm->BDID, "puntuacion");
    t.open();
    QVERIFY(t.hasField("LC3A"));
    Table tmp(dm->BDID, "TEMPORAL");
    tmp.open();
    tmp.insert();
    tmp.setValue("orden", 3);
    tmp.setValue("ALUMNO", "Ana");
    tmp.post();
    QCOMPARE(tmp.integer("Orden"), 3);
    Table r3(dm->BDID, "respu3");
    r3.open();
    QCOMPARE(r3.fieldNames().size(), 2 + 59);
    QCOMPARE(t.fieldNames().size(), 2 + 128);
    // Of two columns of one name, in any case, the first answers.
    auto* q = dm->Qayu;
    q->setSql("SELECT 1 AS Uno, 2 AS uno, 3 AS UNO");
    q->open();
    QCOMPARE(q->integer("uno"), 1);
    QCOMPARE(q->integer("UNO"), 1);
    QCOMPARE(q->integer("uNo"), 1);
    q->clearSql();
}

void TestData::writtenRowReadsAsStored_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("given");
    // norden is a small integer, grupo and nomb texts of the table.
    QTest::newRow("number text into a whole-number field") << "norden" << QVariant("7");
    QTest::newRow("whole number") << "norden" << QVariant(7);
    QTest::newRow("word into a whole-number field") << "norden" << QVariant("siete");
    QTest::newRow("whole decimal into a whole-number field") << "norden" << QVariant(2.0);
    QTest::newRow("decimal into a whole-number field") << "norden" << QVariant(2.5);
    QTest::newRow("whole number into a text field") << "grupo" << QVariant(5);
    QTest::newRow("decimal into a text field") << "grupo" << QVariant(2.5);
    QTest::newRow("yes into a text field") << "nomb" << QVariant(true);
    QTest::newRow("text") << "grupo" << QVariant("6A");
    QTest::newRow("Null") << "nomb" << QVariant();
    QTest::newRow("empty text") << "nomb" << QVariant(QString(""));
    QTest::newRow("empty blob") << "nomb" << QVariant(QByteArray(""));
    // A row of more than 64 KiB is kept otherwise than a short one.
    QTest::newRow("blob of 70,000 bytes") << "nomb" << QVariant(QByteArray(70000, 'x'));
}

// What a table holds in memory after a post (insert or edit) is what the
// file holds: the same value of the same kind, as a fresh reading gives it.
void TestData::writtenRowReadsAsStored() {
    QFETCH(QString, field);
    QFETCH(QVariant, given);
    TestEnv env;
    auto* db = DMdatos->BDID;
    auto stored = [&] {
        return db->select(QStringLiteral("SELECT %1 FROM alumnos WHERE numero='1'").arg(field))
            .value(0)
            .value(0);
    };
    Table t(db, "alumnos");
    t.open();
    for (const bool editing : {false, true}) {
        if (editing) {
            t.edit();
        } else {
            t.insert();
            t.setValue("numero", "1");
        }
        t.setValue(field, given);
        t.post();
        const QVariant fresh = stored();
        QCOMPARE(t.value(field).typeId(), fresh.typeId());
        QCOMPARE(t.value(field), fresh);
        QCOMPARE(t.text(field), Dataset::valueText(fresh));
    }
}

void TestData::rowReadKeepsEveryValue_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("every kind of value side by side")
        << "SELECT NULL AS a, 7 AS b, -2.5 AS c, 'Peña' AS d, x'00ff10' AS e, '' AS f, "
           "x'' AS g, 9223372036854775807 AS h, -0.0 AS i";
    // The ends of a row's values take two bytes up to 65,535 bytes of
    // values and four beyond: numbers after a long text land at the ends
    // each width gives.
    QTest::newRow("65,535 bytes of values")
        << "SELECT substr(hex(zeroblob(32764)), 1, 65526) AS a, 42 AS b, 'z' AS c, NULL AS d";
    QTest::newRow("65,536 bytes of values")
        << "SELECT substr(hex(zeroblob(32764)), 1, 65527) AS a, 42 AS b, 'z' AS c, NULL AS d";
    QTest::newRow("long text among numbers")
        << "SELECT 1 AS a, hex(zeroblob(35000)) AS b, 0.125 AS c, 'ñ' AS d, x'0000' AS e";
    QTest::newRow("long blob last") << "SELECT 'x' AS a, 3 AS b, zeroblob(70000) AS c";
}

// A row read through a dataset gives each value as the engine gives it:
// the same kind and the same value, wherever it stands in the row.
void TestData::rowReadKeepsEveryValue() {
    QFETCH(QString, sql);
    TestEnv env;
    const QVariantList engine = DMdatos->BDID->select(sql).value(0);
    ScratchQuery q(DMdatos->Qayu);
    q->setSql(sql);
    q->open();
    const QStringList names = q->fieldNames();
    QCOMPARE(names.size(), engine.size());
    for (int i = 0; i < names.size(); ++i) {
        const QVariant v = q->value(names.at(i));
        QCOMPARE(v.typeId(), engine.at(i).typeId());
        QCOMPARE(v, engine.at(i));
        QCOMPARE(q->isNull(names.at(i)), engine.at(i).isNull());
        QCOMPARE(q->text(names.at(i)), Dataset::valueText(engine.at(i)));
    }
}

// A query run again with another statement answers by the names of the
// new one, also when only their order or their spelling changed.
void TestData::queryNamesFollowItsStatement() {
    TestEnv env;
    struct Run {
        const char* sql;
        QStringList names;
        const char* field;
        int value;
    };
    const Run runs[] = {
        {"SELECT 1 AS a, 2 AS b", {"a", "b"}, "b", 2},
        {"SELECT 3 AS a, 4 AS b", {"a", "b"}, "B", 4},
        {"SELECT 5 AS b, 6 AS a", {"b", "a"}, "b", 5},
        {"SELECT 7 AS B, 8 AS a", {"B", "a"}, "b", 7},
        {"SELECT 9 AS año", {"año"}, "AÑO", 9},
        {"SELECT 10 AS ano", {"ano"}, "ano", 10},
        {"SELECT 11 AS ano, 12 AS b, 13 AS c", {"ano", "b", "c"}, "c", 13},
    };
    ScratchQuery q(DMdatos->Qayu);
    for (const Run& run : runs) {
        q->setSql(QString::fromUtf8(run.sql));
        q->open();
        QCOMPARE(q->fieldNames(), run.names);
        QCOMPARE(q->integer(QString::fromUtf8(run.field)), run.value);
        QCOMPARE(q->hasField(QStringLiteral("año")), run.names.contains(QStringLiteral("año")));
    }
}

void TestData::scratchQueryLeftOpenIsClosedByNextUse() {
    TestEnv env;
    auto* q = DMdatos->Qayu;
    q->clearSql();
    q->addSql("SELECT numero FROM alumnos");
    q->open();
    QVERIFY(q->active());
    // An error left it open; the next use starts by closing it.
    q->clearSql();
    QVERIFY(!q->active());
    q->addSql("SELECT count(*) AS n FROM alumnos WHERE curso = :pcurso");
    q->setParam("pcurso", "6");
    q->open();
    QCOMPARE(q->integer("n"), 0);
    // A failing statement raises a clear error and leaves the query usable.
    q->clearSql();
    q->addSql("SELECT nada FROM ninguna");
    QVERIFY_THROWS_EXCEPTION(Error, q->open());
    q->clearSql();
    q->addSql("SELECT 1 AS uno");
    q->open();
    QCOMPARE(q->integer("uno"), 1);
}

void TestData::scratchQueryIsClearedWhenTakenAndLetGo() {
    TestEnv env;
    env.addPupil("1", "6", "A", 1);
    Query* q = DMdatos->Qayu;
    const auto cleared = [q] { return !q->active() && q->sql().isEmpty(); };
    q->addSql("SELECT numero FROM alumnos");
    q->setParam("pcurso", "6");
    q->open();
    {
        ScratchQuery taken(q);
        // Taking it drops what an earlier use left, parameters included.
        QVERIFY(cleared());
        taken->addSql("SELECT count(*) AS n FROM alumnos WHERE curso = :pcurso");
        QVERIFY_THROWS_EXCEPTION(Error, taken->open());
        taken->setParam("pcurso", "6");
        taken->open();
        QCOMPARE(taken->integer("n"), 1);
    }
    QVERIFY(cleared());

    // An error that passes through the scope lets the query go all the same.
    try {
        ScratchQuery taken(q);
        taken->addSql("SELECT numero FROM alumnos");
        taken->open();
        taken->text("nada");
        QFAIL("no error");
    } catch (const Error&) {
    }
    QVERIFY(cleared());

    // Left open, the rows stay for their reader, and the next use takes it.
    {
        ScratchQuery taken(q);
        taken->addSql("SELECT numero FROM alumnos");
        taken->open();
        taken.leaveOpen();
    }
    QVERIFY(q->active());
    QCOMPARE(q->text("numero"), QString("1"));
    ScratchQuery next(q);
    QVERIFY(cleared());
}

void TestData::scratchQueryTakenTwiceIsAnError() {
    TestEnv env;
    env.addPupil("1", "6", "A", 1);
    env.addPupil("2", "6", "A", 2);
    ScratchQuery outer(DMdatos->Qayu);
    outer->addSql("SELECT numero FROM alumnos ORDER BY numero");
    outer->open();
    outer->next();
    {
        // Another query may be taken meanwhile.
        ScratchQuery other(DMdatos->Qayu2);
        other->addSql("SELECT 1 AS uno");
        other->open();
    }
    try {
        ScratchQuery inner(DMdatos->Qayu);
        QFAIL("the query was taken twice");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains("Qayu"), qPrintable(e.message()));
    }
    // The first use goes on where it was.
    QVERIFY(outer->active());
    QCOMPARE(outer->text("numero"), QString("2"));
    outer.release();
    ScratchQuery again(DMdatos->Qayu);
}

void TestData::textsAreCutToTheFieldWidth() {
    TestEnv env;
    auto* t = DMdatos->Talu;
    t->open();
    t->insert();
    t->setValue("numero", "000001");
    t->setValue("ape1", QString(31, QChar(u'Ñ')));
    t->setValue("grupo", "ABCD");
    t->post();
    const auto row = DMdatos->BDID->select("SELECT ape1, grupo FROM alumnos");
    QCOMPARE(row.at(0).value(0).toString(), QString(30, QChar(u'Ñ')));
    QCOMPARE(row.at(0).value(1).toString(), QString("ABC"));
}

void TestData::nullStaysNull() {
    TestEnv env;
    env.addPupil("000001", "6", "A", 1);
    auto* t = DMdatos->Talu;
    t->open();
    QVERIFY(t->isNull("medidas"));
    t->edit();
    t->setValue("nomb", "Luis");
    t->post();
    QVERIFY(t->isNull("medidas"));
    QVERIFY(DMdatos->BDID->select("SELECT medidas FROM alumnos").at(0).value(0).isNull());
    QCOMPARE(t->text("medidas"), QString());
}

void TestData::pupilNameKeepsItsPartsWhenOneIsNull() {
    TestEnv env;
    DMdatos->BDID->exec(
        "INSERT INTO alumnos (numero, curso, grupo, norden, nomb, ape1, ape2) "
        "VALUES ('1','6','A',1,'Ana','Ruiz',NULL)");
    auto* q = DMdatos->Q6;
    q->open();
    QCOMPARE(q->text("alumno"), QString("Ana Ruiz "));
}

void TestData::filterTakesValuesNotText() {
    TestEnv env;
    env.addPupil("1", "6", "A'B", 1);
    env.addPupil("2", "6", "A", 2);
    env.addPupil("3", "6", "", 3);
    auto* q = DMdatos->Q6;
    q->open();
    q->setFilter({{"grupo", "A'B"}});
    q->setFiltered(true);
    QCOMPARE(q->recordCount(), 1);
    QCOMPARE(q->text("numero"), QString("1"));
    q->setFilter({{"grupo", ""}});
    QCOMPARE(q->recordCount(), 1);
    QCOMPARE(q->text("numero"), QString("3"));
    q->setFiltered(false);
    QCOMPARE(q->recordCount(), 3);
    // The filter is kept while switched off.
    q->setFiltered(true);
    QCOMPARE(q->recordCount(), 1);
}

void TestData::detailFollowsItsMaster() {
    TestEnv env;
    env.addPupil("1", "6", "A", 1);
    env.addPupil("2", "6", "A", 2);
    DMdatos->BDID->exec("INSERT INTO Observa6 (numero, observa) VALUES ('2', 'lee bien')");
    auto* q = DMdatos->Q6;
    auto* o = DMdatos->Observaciones6;
    q->open();
    o->open();
    QVERIFY(o->isEmpty());
    q->next();
    QCOMPARE(o->text("observa"), QString("lee bien"));
    // A pending edit lands on the pupil it was made for.
    o->edit();
    o->setValue("observa", "lee muy bien");
    q->first();
    QVERIFY(o->isEmpty());
    o->insert();
    QCOMPARE(o->text("numero"), QString("1"));
    o->setValue("observa", "atento");
    q->next();
    const auto rows = DMdatos->BDID->select("SELECT numero, observa FROM Observa6 ORDER BY numero");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).value(1).toString(), QString("atento"));
    QCOMPARE(rows.at(1).value(1).toString(), QString("lee muy bien"));
}

void TestData::transactionLeavesNothingHalfWritten() {
    TestEnv env;
    auto* db = DMdatos->BDID;
    try {
        Transaction t(*db);
        db->exec("INSERT INTO Respuestas (numero) VALUES ('1')");
        db->exec("INSERT INTO ninguna (numero) VALUES ('1')");
        t.commit();
    } catch (const Error&) {
    }
    QCOMPARE(db->select("SELECT count(*) FROM Respuestas").at(0).value(0).toInt(), 0);
    {
        Transaction t(*db);
        db->exec("INSERT INTO Respuestas (numero) VALUES ('1')");
        t.commit();
    }
    QCOMPARE(db->select("SELECT count(*) FROM Respuestas").at(0).value(0).toInt(), 1);
}

// A part of a save that fails (a row the table refuses) takes back what it
// wrote, and only that: the save around it goes on and commits its own rows.
void TestData::failedInnerPartUndoesOnlyItself() {
    TestEnv env;
    auto* db = DMdatos->BDID;
    {
        Transaction outer(*db);
        db->exec("INSERT INTO Respuestas (numero) VALUES ('1')");
        try {
            Transaction inner(*db);
            db->exec("INSERT INTO Respuestas (numero) VALUES ('2')");
            db->exec("INSERT INTO alumnos (numero) VALUES (NULL)");
            inner.commit();
            QFAIL("a pupil without a number must be refused");
        } catch (const Error&) {
        }
        QVERIFY(db->inTransaction());
        {
            Transaction inner(*db);
            db->exec("INSERT INTO Respuestas (numero) VALUES ('3')");
            inner.commit();
        }
        outer.commit();
    }
    QCOMPARE(inFile(env.databasePath(), env.key(), "SELECT numero FROM Respuestas ORDER BY numero"),
             (QStringList{"1", "3"}));
}

void TestData::locateIsExactAndCaseSensitive() {
    TestEnv env;
    env.addPupil("a1", "6", "A", 1);
    env.addPupil("A1", "6", "A", 2);
    auto* t = DMdatos->Talu;
    t->open();
    QVERIFY(t->locate("numero", "A1"));
    QCOMPARE(t->integer("norden"), 2);
    QVERIFY(!t->locate("numero", "a"));
    QCOMPARE(t->integer("norden"), 2);
    QVERIFY(t->locate(QStringList{"numero", "norden"}, QVariantList{"a1", 1}));
}

// A work table filled write-only stores every row posted, as another
// program reads them, and keeps none in memory; switched back, it keeps
// them again.
void TestData::writeOnlyTableWritesWithoutKeeping() {
    TestEnv env;
    Table t(DMdatos->BDID, "temporal");
    t.open();
    t.setWriteOnly(true);
    QSignalSpy moved(&t, &Dataset::currentChanged);
    for (const char* numero : {"1", "2", "3"}) {
        t.insert();
        t.setValue("numero", numero);
        t.setValue("Orden", 7);
        t.post();
        QCOMPARE(t.state(), Dataset::State::Browse);
    }
    QCOMPARE(moved.size(), 3);
    QCOMPARE(inFile(env.databasePath(), env.key(),
                    "SELECT numero || '/' || Orden FROM temporal ORDER BY rowid"),
             QStringList({"1/7", "2/7", "3/7"}));
    QVERIFY(t.isEmpty() && t.eof());
    QCOMPARE(t.recNo(), 0);
    QCOMPARE(t.text("numero"), QString());

    t.setWriteOnly(false);
    t.insert();
    t.setValue("numero", "4");
    t.post();
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(t.text("numero"), "4");
    t.close();
    t.open();
    QCOMPARE(t.recordCount(), 4);
}

void TestData::memTableIndexOrdersRows() {
    TestEnv env;
    auto* m = DMdatos->CDScentrogrupo;
    for (int i : {3, 1, 2}) {
        m->append();
        m->setValue("orden", i);
        m->post();
    }
    m->addIndexDef("porOrden", {"orden"});
    m->setIndexName("porOrden");
    m->first();
    QCOMPARE(m->integer("orden"), 1);
    m->last();
    QCOMPARE(m->integer("orden"), 3);
    m->emptyDataSet();
    QVERIFY(m->isEmpty() && m->active());
}

void TestData::compactKeepsData() {
    TestEnv env;
    env.addPupil("1", "6", "A", 1);
    auto* db = DMdatos->BDID;
    db->setBusyTimeout(kShortBusyTimeoutMs);
    db->disconnect();
    // Another program reading the file stops the compaction, which leaves
    // the database as it was and disconnected, as it found it.
    auto reader = std::make_unique<ReadingProgram>(env.databasePath(), env.key());
    QVERIFY2(reader->ok(), qPrintable(reader->why()));
    QVERIFY_THROWS_EXCEPTION(Error, db->compact());
    QVERIFY(!db->connected());
    reader.reset();
    db->compact();
    QVERIFY(!db->connected());
    db->connect();
    QCOMPARE(db->select("SELECT count(*) FROM alumnos").at(0).value(0).toInt(), 1);
}

// The compacted file holds what it held, to the rowid and the header's
// values, with the engine's own objects (a counter, a view, a trigger)
// besides the school's rows; only its free pages are gone.
void TestData::compactionKeepsEverythingTheFileHolds() {
    TestEnv env;
    Database* db = DMdatos->BDID;
    db->execScript(
        "CREATE TABLE registro (id INTEGER PRIMARY KEY AUTOINCREMENT, valor);"
        "CREATE VIEW sexto AS SELECT numero, cie FROM alumnos WHERE curso = '6';"
        "CREATE TRIGGER baja AFTER DELETE ON alumnos BEGIN "
        "INSERT INTO registro (valor) VALUES (old.numero); END;"
        "INSERT INTO registro (valor) VALUES (NULL), (42), (2.5), ('texto'), (x'00ff10');"
        "PRAGMA user_version = 7; PRAGMA application_id = 1234;");
    fillAndThin(*db, 600);
    const QString path = env.databasePath();
    const QStringList before = contents(path, env.key());
    QVERIFY(before.contains("user_version: i7"));
    QVERIFY(before.contains("i5|i5|b00ff10"));
    QVERIFY(before.contains("table sqlite_sequence"));
    QCOMPARE(before.last(), "tok");
    const qint64 size = QFileInfo(path).size();
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QFileDevice::Permissions ownerOnly = QFile::permissions(path);

    db->disconnect();
    db->compact();
    QCOMPARE(contents(path, env.key()), before);
    QCOMPARE(QFile::permissions(path), ownerOnly);
    QVERIFY2(QFileInfo(path).size() < size * 3 / 4,
             qPrintable(QString("%1 -> %2").arg(size).arg(QFileInfo(path).size())));
    QVERIFY(!QFile::exists(Database::compactionCopyPath(path)));
    QVERIFY(!QFile::exists(path + "-journal"));
    QVERIFY(!db->connected());

    // The next start opens it with the key kept for the old file.
    DatabaseKey::forgetInMemory();
    const int derived = DatabaseKey::derivations();
    env.createDataModule();
    QVERIFY(DMdatos->BDID->connected());
    QCOMPARE(DatabaseKey::derivations(), derived);
}

void TestData::failedCompactionLeavesTheFile_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("says");
    const QString failed = "No se ha podido compactar la base de datos %1: ";
    const QString nothingLost = ". No se ha perdido nada: la base de datos sigue como estaba";
    QTest::newRow("another program reading")
        << "reader" << failed + "otro programa la está usando" + nothingLost;
    QTest::newRow("read-only folder")
        << "readonly-folder"
        << failed + "no se puede escribir en la carpeta %2, donde se hace la copia compactada" +
               nothingLost;
    QTest::newRow("read-only file")
        << "readonly-file"
        << failed +
               "es de solo lectura (el archivo está protegido contra escritura o está en "
               "un disco que no admite cambios)" +
               nothingLost;
    QTest::newRow("disk full") << "full"
                               << failed +
                                      "el disco donde está no tiene espacio para la copia "
                                      "compactada" +
                                      nothingLost;
}

// A compaction that cannot be done says so, why, and that nothing was lost,
// never that changes were not saved; it leaves the file as it was, byte for
// byte, and the connection as it found it; once the fault is gone the
// program compacts the same file.
void TestData::failedCompactionLeavesTheFile() {
    QFETCH(QString, fault);
    QFETCH(QString, says);
    TestEnv env(TestEnv::NoDataModule);
    QString path = env.databasePath();
    std::unique_ptr<SmallDisk> disk;
    if (fault == "full") {
        disk = std::make_unique<SmallDisk>(env.root() + "/disk", 2048);
        TOLVANER_PEER_NEEDED(disk->ok(), disk->why());
        path = env.root() + "/disk/tolvdb.ABS";
        DeliveredDatabase::create(path, env.key());
    }
    Database db;
    db.setPath(path);
    db.setKey(env.key());
    db.setBusyTimeout(kShortBusyTimeoutMs);
    db.connect();
    fillAndThin(db, 300);
    const QStringList before = contents(path, env.key());
    const QByteArray bytes = readFile(path);

    std::unique_ptr<ReadingProgram> reader;
    std::unique_ptr<ReadOnlyPath> readOnly;
    if (fault == "reader") {
        reader = std::make_unique<ReadingProgram>(path, env.key());
        QVERIFY2(reader->ok(), qPrintable(reader->why()));
    } else if (fault == "readonly-folder") {
        readOnly = std::make_unique<ReadOnlyPath>(QFileInfo(path).absolutePath());
    } else if (fault == "readonly-file") {
        // Protected while the program had it closed, as the main window
        // closes it before compacting.
        db.disconnect();
        readOnly = std::make_unique<ReadOnlyPath>(path);
    } else {
        disk->fill();
    }
    if (readOnly) TOLVANER_PEER_NEEDED(readOnly->ok(), readOnly->why());
    const bool connected = db.connected();
    QString message;
    try {
        db.compact();
    } catch (const Error& e) {
        message = e.message();
    }
    const QString expected = aboutFile(says, path);
    QVERIFY2(message.startsWith(expected), qPrintable(message));
    QVERIFY(!message.contains(env.key()));
    QCOMPARE(db.connected(), connected);
    QCOMPARE(readFile(path), bytes);
    QVERIFY(!QFile::exists(Database::compactionCopyPath(path)));

    reader.reset();
    readOnly.reset();
    if (disk) disk->release();
    db.compact();
    QCOMPARE(db.connected(), connected);
    QCOMPARE(contents(path, env.key()), before);
    QVERIFY(QFileInfo(path).size() < bytes.size());
}

void TestData::killedCompactionLeavesOneWholeFile_data() {
    QTest::addColumn<QString>("file");  // the database's name and this
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("time");  // the one killed
    QTest::addColumn<bool>("compacted");
    QTest::newRow("writing the copy") << "-compactacion"
                                      << "write" << 20 << false;
    QTest::newRow("the copy complete") << "-compactacion"
                                       << "close" << 1 << false;
    QTest::newRow("the copy in the file's place") << ""
                                                  << "open" << 2 << true;
}

// A compaction killed at any moment leaves the old file whole, untouched, or
// the compacted one in its place; the next start removes a copy left beside
// it, and the next compaction goes through.
void TestData::killedCompactionLeavesOneWholeFile() {
    QFETCH(QString, file);
    QFETCH(QString, operation);
    QFETCH(int, time);
    QFETCH(bool, compacted);
    TestEnv env;
    Database* db = DMdatos->BDID;
    fillAndThin(*db, 300);
    const QString path = env.databasePath();
    const QString copy = Database::compactionCopyPath(path);
    const QStringList before = contents(path, env.key());
    const QByteArray bytes = readFile(path);
    QVERIFY(freePages(path, env.key()) > 0);
    db->disconnect();

    QProcess compaction;
    compaction.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    compaction.start(KILLED_COMPACTION_BIN, {path, env.key(), QFileInfo(path).fileName() + file,
                                             operation, QString::number(time)});
    QVERIFY2(compaction.waitForFinished(Waits::kHangMs), "the compaction runs on past its kill");
    QCOMPARE(compaction.exitStatus(), QProcess::CrashExit);
    QCOMPARE(QFile::exists(copy), !compacted);
    QCOMPARE(readFile(path) == bytes, !compacted);
    QCOMPARE(contents(path, env.key()), before);
    QCOMPARE(freePages(path, env.key()) == 0, compacted);

    db->connect();
    QVERIFY(!QFile::exists(copy));
    db->disconnect();
    db->compact();
    QCOMPARE(contents(path, env.key()), before);
    QCOMPARE(freePages(path, env.key()), 0);
    QVERIFY(QFileInfo(path).size() < bytes.size());
}

// Another program that writes the moment the compaction lets go of the file
// finds its row in the file afterwards: the compacted copy has taken the
// file's place before the lock goes, so the write lands in the new file and
// not in the old one that the copy replaces.
void TestData::compactionLetsGoOnceTheCopyIsInPlace() {
    TestEnv env(TestEnv::NoDataModule);
    const QString path = env.databasePath();
    const QString name = QFileInfo(path).fileName();
    const QString copyName = QFileInfo(Database::compactionCopyPath(path)).fileName();
    Database db;
    db.setPath(path);
    db.setKey(env.key());
    db.connect();
    fillAndThin(db, 300);
    db.disconnect();

    bool copied = false;
    bool written = false;
    QString failure;
    {
        const FileEvents events([&](const char* file, FileEvents::Operation done) {
            if (done != FileEvents::Operation::Close) return;
            if (copyName == QLatin1String(file)) {
                copied = true;
            } else if (copied && !written && name == QLatin1String(file)) {
                written = true;
                // Another program, through the engine itself.
                sqlite3* other = nullptr;
                sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READWRITE,
                                nullptr);
                const QByteArray key = env.key().toUtf8();
                sqlite3_key(other, key.constData(), int(key.size()));
                if (sqlite3_exec(other, "INSERT INTO Respuestas (numero) VALUES ('999')", nullptr,
                                 nullptr, nullptr) != SQLITE_OK)
                    failure = QString::fromUtf8(sqlite3_errmsg(other));
                sqlite3_close(other);
            }
        });
        try {
            db.compact();
        } catch (const Error& e) {
            failure = e.message();
        }
    }
    QVERIFY(written);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(inFile(path, env.key(), "SELECT numero FROM Respuestas WHERE numero = '999'"),
             QStringList{"999"});
    QCOMPARE(freePages(path, env.key()), 0);
}

// The statements kept for a connection go with it: once disconnected, the
// process holds the file no more (the installer may replace it).
void TestData::disconnectLetsTheFileGo() {
    const QDir fds(QStringLiteral("/proc/self/fd"));
    if (!fds.exists()) QSKIP("no /proc/self/fd to look at the open files");
    TestEnv env;
    const QString file = QFileInfo(env.databasePath()).canonicalFilePath();
    auto opened = [&] {
        int n = 0;
        for (const QFileInfo& fd :
             fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == file) ++n;
        return n;
    };
    env.addPupil("1", "6", "A", 1);
    auto* t = DMdatos->Talu;
    t->open();
    t->edit();
    t->setValue("nomb", "Luis");
    t->post();
    DMdatos->Q6->open();
    QVERIFY(opened() > 0);
    DMdatos->BDID->disconnect();
    QCOMPARE(opened(), 0);
    DMdatos->BDID->connect();
    t->open();
    QCOMPARE(t->text("nomb"), QString("Luis"));
}

void TestData::keyRangeReadsOnlyThatKey() {
    TestEnv env;
    env.addPupil("1'", "6", "A", 1);
    env.addPupil("1", "6", "A", 2);
    env.addPupil("2", "6", "B", 3);
    auto* t = DMdatos->Talu;
    {
        KeyRange range(*t, {{"numero", "1'"}});
        QCOMPARE(t->recordCount(), 1);
        QCOMPARE(t->integer("norden"), 1);
        t->edit();
        t->setValue("grupo", "C");
    }
    // The scope's end closes the table, drops the pending edit and the range.
    QVERIFY(!t->active());
    t->open();
    QCOMPARE(t->recordCount(), 3);
    QVERIFY(t->locate("numero", "1'"));
    QCOMPARE(t->text("grupo"), QString("A"));
}

void TestData::indexOrderPutsNullFirst() {
    TestEnv env;
    // Talu reads "alumnos" in the order of its index alux (curso, grupo,
    // norden), as SQLite orders it: Null before any value.
    DMdatos->BDID->exec(
        "INSERT INTO alumnos (numero, curso, grupo, norden) VALUES "
        "('a','6','B',1), ('b','6',NULL,2), ('c','6','A',2), ('d','6','A',1), ('e','3','Z',9), "
        "('f','6','A',NULL)");
    auto* t = DMdatos->Talu;
    t->open();
    QStringList order;
    for (t->first(); !t->eof(); t->next()) order.append(t->text("numero"));
    const auto sqlite =
        DMdatos->BDID->select("SELECT numero FROM alumnos ORDER BY curso, grupo, norden");
    QStringList expected;
    for (const auto& r : sqlite) expected.append(r.value(0).toString());
    QCOMPARE(order, expected);
    QCOMPARE(order, QStringList({"e", "b", "f", "d", "c", "a"}));
}

// A table ordered by an index over values of every kind shows them as the
// engine orders them: Null, numbers, texts by their characters, blobs; a
// row written since takes its place among them.
void TestData::indexOrderOfEveryKindOfValue() {
    TestEnv env;
    auto* db = DMdatos->BDID;
    db->exec("CREATE INDEX temporal_orden ON temporal (Orden)");
    const QVariantList values{
        QByteArray("\x00\x01", 2), "ábaco", 10, QVariant(), "Zeta", 2.5, "Ábaco", -3,
        QByteArray("\x00", 1),     "abc"};
    for (int i = 0; i < values.size(); ++i)
        db->exec("INSERT INTO temporal (Orden, alumno) VALUES (?, ?)", {values.at(i), i});
    const QStringList expected{"3", "7", "5", "2", "4", "9", "6", "1", "8", "0"};
    QStringList engine;
    for (const auto& r : db->select("SELECT alumno FROM temporal ORDER BY Orden, rowid"))
        engine << r.value(0).toString();
    QCOMPARE(engine, expected);

    Table t(db, "temporal");
    t.setIndexName("temporal_orden");
    t.open();
    auto shown = [&] {
        QStringList out;
        for (t.first(); !t.eof(); t.next()) out << t.text("alumno");
        return out;
    };
    QCOMPARE(shown(), expected);
    t.insert();
    t.setValue("Orden", 3);
    t.setValue("alumno", "nuevo");
    t.post();
    QStringList withNew = expected;
    withNew.insert(3, "nuevo");  // after 2,5, before 10
    QCOMPARE(shown(), withNew);
}

namespace {

// The first column of every row a grid's model shows.
QStringList shownRows(const QAbstractItemModel& model) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) out << model.index(r, 0).data().toString();
    return out;
}

// Pupils 61 and 62 of the 6th year, with the observations "uno" and "dos".
void addPupilsWithObservations(TestEnv& env) {
    env.addPupil("61", "6", "A", 1);
    env.addPupil("62", "6", "A", 2);
    DMdatos->BDID->exec(
        "INSERT INTO Observa6 (numero, observa) VALUES ('61', 'uno'), "
        "('62', 'dos')");
}

}  // namespace

// The grid's model follows a table step by step, with row signals that a
// model checker accepts; a grid keeps its columns through every step.
void TestData::gridModelFollowsEachStep() {
    TestEnv env;
    env.addPupil("6b", "6", "A", 2);
    env.addPupil("6a", "6", "A", 1);
    env.addPupil("3a", "3", "A", 1);
    env.addPupil("6c", "6", "B", 1);
    Table* t = DMdatos->Talu;
    DataSource* model = DMdatos->DSalu;
    model->setColumns({{"numero", QString()}, {"norden", "Orden"}});
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTableView view;
    view.setModel(model);
    view.setColumnWidth(1, 123);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(model, &QAbstractItemModel::rowsMoved);

    t->open();
    QCOMPARE(shownRows(*model), QStringList({"3a", "6a", "6b", "6c"}));
    t->setFilter({{"curso", "6"}, {"grupo", "A"}});
    t->setFiltered(true);
    QCOMPARE(shownRows(*model), QStringList({"6a", "6b"}));
    t->setFiltered(false);
    QCOMPARE(shownRows(*model), QStringList({"3a", "6a", "6b", "6c"}));

    // A post that changes a row's place in the order moves it; the current
    // row goes with it.
    QVERIFY(t->locate("numero", "6a"));
    t->edit();
    t->setValue("norden", 3);
    t->post();
    QCOMPARE(moves.count(), 1);
    QCOMPARE(shownRows(*model), QStringList({"3a", "6b", "6a", "6c"}));
    QCOMPARE(model->index(t->currentRow(), 1).data().toString(), QString("3"));

    t->insert();
    for (const auto& [field, value] : {std::pair{"numero", "6d"}, {"curso", "6"}, {"grupo", "A"}})
        t->setValue(field, value);
    t->setValue("norden", 2);
    t->post();
    QCOMPARE(shownRows(*model), QStringList({"3a", "6b", "6d", "6a", "6c"}));
    QVERIFY(t->locate("numero", "6b"));
    t->remove();
    QCOMPARE(shownRows(*model), QStringList({"3a", "6d", "6a", "6c"}));

    // Rows written and deleted behind the table show once it is read again.
    DMdatos->BDID->exec("DELETE FROM alumnos WHERE numero = '3a'");
    DMdatos->BDID->exec("UPDATE alumnos SET norden = 7 WHERE numero = '6c'");
    env.addPupil("6e", "6", "B", 8);
    t->refresh();
    QCOMPARE(shownRows(*model), QStringList({"6d", "6a", "6c", "6e"}));
    QCOMPARE(model->index(2, 1).data().toString(), QString("7"));

    t->close();
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(view.columnWidth(1), 123);
}

// A detail's rows follow its master's moves in steps as well; a new order of
// the whole set is the one reset.
void TestData::gridModelOfDetailAndNewOrder() {
    TestEnv env;
    addPupilsWithObservations(env);
    DataSource* detail = DMdatos->DSobserva6;
    detail->setColumns({{"observa", QString()}});
    QAbstractItemModelTester detailTester(detail,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy detailResets(detail, &QAbstractItemModel::modelReset);
    DMdatos->Q6->open();
    DMdatos->Observaciones6->open();
    QCOMPARE(shownRows(*detail), QStringList({"uno"}));
    DMdatos->Q6->next();
    QCOMPARE(shownRows(*detail), QStringList({"dos"}));
    QCOMPARE(detailResets.count(), 0);

    MemTable* m = DMdatos->CDScentrogrupo;
    DataSource grid(m);
    grid.setColumns({{"GRUPO", QString()}});
    QAbstractItemModelTester gridTester(&grid,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const auto& [orden, grupo] : {std::pair{1, "B"}, {2, "C"}, {3, "A"}}) {
        m->insert();
        m->setValue("orden", orden);
        m->setValue("GRUPO", grupo);
        m->post();
    }
    QCOMPARE(shownRows(grid), QStringList({"B", "C", "A"}));
    m->addIndexDef("porGrupo", {"GRUPO"});
    m->setIndexName("porGrupo");
    QCOMPARE(shownRows(grid), QStringList({"A", "B", "C"}));
}

namespace {

// The rows a dataset shows, by name, without moving it.
QStringList shownNames(const Dataset& d) {
    QStringList out;
    for (int r = 0; r < d.recordCount(); ++r) out << d.textAt(r, "alumno");
    return out;
}

}  // namespace

// A post (a new row, or an edit) puts the row where reading the rows anew
// would put it, and makes it the current row (the first row when the view
// does not show it), with row signals that a model checker accepts and no
// reset. Rows a, b, c are written in turn with Orden 10, 20, 30, sexo "M".
void TestData::postPutsTheRowWhereARebuildWould_data() {
    QTest::addColumn<bool>("memTable");  // else a table of the database
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("filtered");   // on sexo "M"
    QTest::addColumn<QString>("edited");  // empty: a new row "n"
    QTest::addColumn<int>("orden");
    QTest::addColumn<QString>("sexo");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("current");

    const auto row = [](const char* name, bool mem, bool desc, bool filtered, const char* edited,
                        int orden, const char* sexo, const QStringList& shown,
                        const char* current) {
        QTest::newRow(name) << mem << desc << filtered << QString(edited) << orden << QString(sexo)
                            << shown << QString(current);
    };
    const QStringList abc{"a", "b", "c"};
    row("new row at the front", false, false, false, "", 5, "M", {"n", "a", "b", "c"}, "n");
    row("new row in the middle", false, false, false, "", 25, "M", {"a", "b", "n", "c"}, "n");
    row("new row at the end", false, false, false, "", 40, "M", {"a", "b", "c", "n"}, "n");
    row("new row after equal keys", false, false, false, "", 20, "M", {"a", "b", "n", "c"}, "n");
    row("new row hidden by the filter", false, false, true, "", 25, "H", abc, "a");
    row("edit moves a row forward", false, false, false, "a", 35, "M", {"b", "c", "a"}, "a");
    row("edit moves a row back", false, false, false, "c", 5, "M", {"c", "a", "b"}, "c");
    row("edit keeps its place", false, false, false, "b", 15, "M", abc, "b");
    // Among equal keys, the order in which the rows were written.
    row("edit to the key of an earlier row", false, false, false, "c", 10, "M", {"a", "c", "b"},
        "c");
    row("edit to the key of a later row", false, false, false, "a", 30, "M", {"b", "a", "c"}, "a");
    row("edit hidden by the filter", false, false, true, "b", 20, "H", {"a", "c"}, "a");
    row("edit of the first row hidden", false, false, true, "a", 10, "H", {"b", "c"}, "b");
    row("edit moves under the filter", false, false, true, "a", 25, "M", {"b", "a", "c"}, "a");
    row("memory, descending, new row", true, true, false, "", 20, "M", {"c", "b", "n", "a"}, "n");
    row("memory, descending, edit moves", true, true, false, "a", 40, "M", {"a", "c", "b"}, "a");
    row("memory, descending, edit to an equal key", true, true, false, "c", 20, "M",
        {"b", "c", "a"}, "c");
    row("memory, hidden by the filter", true, false, true, "c", 30, "H", {"a", "b"}, "a");
}

void TestData::postPutsTheRowWhereARebuildWould() {
    QFETCH(bool, memTable);
    QFETCH(bool, descending);
    QFETCH(bool, filtered);
    QFETCH(QString, edited);
    QFETCH(int, orden);
    QFETCH(QString, sexo);
    QFETCH(QStringList, shown);
    QFETCH(QString, current);

    TestEnv env;
    const QList<FieldDef> fields{
        {"Orden", FieldDef::Integer}, {"alumno", FieldDef::Text}, {"sexo", FieldDef::Text}};
    std::unique_ptr<Dataset> owned;
    if (memTable) {
        auto* m = new MemTable(fields);
        m->addIndexDef("porOrden", {"Orden"}, descending);
        m->setIndexName("porOrden");
        owned.reset(m);
    } else {
        DMdatos->BDID->exec("CREATE INDEX temporal_orden ON temporal (Orden)");
        auto* t = new Table(DMdatos->BDID, "temporal");
        t->setIndexName("temporal_orden");
        t->open();
        owned.reset(t);
    }
    Dataset& d = *owned;
    const auto write = [&](const QString& name, int key, const QString& s) {
        d.setValue("Orden", key);
        d.setValue("alumno", name);
        d.setValue("sexo", s);
        d.post();
    };
    for (const auto& [name, key] : {std::pair{"a", 10}, {"b", 20}, {"c", 30}}) {
        d.insert();
        write(name, key, "M");
    }
    if (filtered) {
        d.setFilter({{"sexo", "M"}});
        d.setFiltered(true);
    }

    DataSource model(&d);
    model.setColumns({{"alumno", QString()}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    if (edited.isEmpty()) {
        d.insert();
        write("n", orden, sexo);
    } else {
        QVERIFY(d.locate("alumno", edited));
        d.edit();
        d.setValue("Orden", orden);
        d.setValue("sexo", sexo);
        d.post();
    }
    QCOMPARE(shownNames(d), shown);
    QCOMPARE(shownRows(model), shown);
    QCOMPARE(d.text("alumno"), current);
    QCOMPARE(resets.count(), 0);

    // Reading the rows anew shows them the same way.
    d.refresh();
    QCOMPARE(shownNames(d), shown);
    QCOMPARE(d.text("alumno"), current);
}

// A detail whose master moved while the master's controls were disabled
// still shows the rows of the master's old row; a post in it shows the rows
// of the master's row as it is now, as reading them anew does.
void TestData::postInADetailWhoseMasterMovedUnseen() {
    TestEnv env;
    addPupilsWithObservations(env);
    Query* q6 = DMdatos->Q6;
    Table* obs = DMdatos->Observaciones6;
    q6->open();
    obs->open();
    const auto observations = [&] {
        QStringList out;
        for (int r = 0; r < obs->recordCount(); ++r) out << obs->textAt(r, "observa");
        return out;
    };
    QCOMPARE(observations(), QStringList({"uno"}));
    {
        ControlsDisabled quiet(q6);
        q6->next();
        QCOMPARE(q6->text("numero"), QString("62"));
        QCOMPARE(observations(), QStringList({"uno"}));
        obs->insert();
        obs->setValue("observa", "otra");
        obs->post();
        QCOMPARE(observations(), QStringList({"dos", "otra"}));
        QCOMPARE(obs->text("observa"), QString("otra"));
    }
    QCOMPARE(observations(), QStringList({"dos", "otra"}));
}

QTEST_MAIN(TestData)
#include "test_data.moc"
