#include "data/Database.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cstring>
#include <future>
#include <mutex>

#include "data/DatabaseKey.h"
#include "data/Dataset.h"
#include "data/StoredRow.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/Settings.h"

Database::Database(QObject* parent) : QObject(parent) {}

Database::~Database() {
    for (Dataset* d : m_datasets) d->forgetDatabase();
    closeHandle();
}

namespace {

// Kept statements at most; past that, all are let go and kept anew.
constexpr int kMaxIdle = 128;

bool startsWithOneOf(const QString& sql, std::initializer_list<const char*> verbs) {
    const QStringView text = QStringView(sql).trimmed();
    for (const char* verb : verbs)
        if (text.startsWith(QLatin1String(verb), Qt::CaseInsensitive)) return true;
    return false;
}

bool changesSchema(const QString& sql) { return startsWithOneOf(sql, {"CREATE", "DROP", "ALTER"}); }

// A statement whose failure loses what the user meant to store.
bool savesData(const QString& sql) {
    return startsWithOneOf(sql, {"INSERT", "UPDATE", "DELETE", "REPLACE", "BEGIN"});
}

}  // namespace

void Database::dropIdle() {
    for (const auto& list : std::as_const(m_idle))
        for (sqlite3_stmt* st : list) sqlite3_finalize(st);
    m_idle.clear();
    m_idleCount = 0;
}

void Database::forgetSchema() {
    m_tables.clear();
    ++m_schemaGeneration;
    m_indexColumns.clear();
}

void Database::closeHandle() {
    dropIdle();
    forgetSchema();
    ++m_generation;
    // A statement still running is let go when it ends (sqlite3_close_v2).
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

sqlite3_stmt* Database::takeStatement(const QString& sql) {
    // Nothing runs outside the transaction the caller believes it is in.
    if (transactionLost()) raiseLost();
    // The retry after a failure as read-only: the protection may be gone now.
    if (m_reopenWanted && m_transactionDepth == 0 && m_running == 0) reopen();
    auto it = m_idle.find(sql);
    if (it != m_idle.end() && !it->isEmpty()) {
        --m_idleCount;
        ++m_running;
        return it->takeLast();
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(handle(), text.constData(), int(text.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        raise(rc, m_transactionDepth > 0);
    }
    ++m_running;
    return st;
}

void Database::giveBack(const QString& sql, sqlite3_stmt* st, quint64 generation) {
    --m_running;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (!m_db || generation != m_generation) {
        sqlite3_finalize(st);
        return;
    }
    if (m_idleCount >= kMaxIdle) dropIdle();
    m_idle[sql].append(st);
    ++m_idleCount;
}

void Database::schemaChanged(const QString& sql) {
    if (changesSchema(sql)) forgetSchema();
}

static QString nativePath(const QString& p) { return QDir::toNativeSeparators(p); }

namespace {

// Why a file the engine cannot write to is so.
const QString kReadOnlyWhy = QStringLiteral(
    "es de solo lectura (el archivo está protegido contra escritura o está en un disco que no "
    "admite cambios)");

// The engine's common failures in words the school can act on: what happened
// and what to do. The engine's own text follows, for support.
QString engineErrorText(const QString& path, int code, const QString& engineText, bool opening,
                        bool saving = false) {
    const QString file = nativePath(path);
    QString say;
    switch (code & 0xff) {
        case SQLITE_READONLY:
            say = QStringLiteral(
                      "No se pueden guardar los cambios: la base de datos %1 %2. Quite esa "
                      "protección (o pida que se la quiten) y vuelva a intentarlo.")
                      .arg(file, kReadOnlyWhy);
            break;
        case SQLITE_CANTOPEN:
            // Once the file is open, what cannot be opened is the journal that
            // every save creates beside it.
            say = opening ? QStringLiteral(
                                "No se puede abrir la base de datos %1: no se puede "
                                "leer el archivo. Compruebe que tiene permiso para "
                                "leerlo y vuelva a intentarlo.")
                                .arg(file)
                          : QStringLiteral(
                                "No se pueden guardar los cambios: no se puede escribir "
                                "en la carpeta %1, donde la base de datos necesita "
                                "crear un archivo de trabajo al guardar. Dé permiso "
                                "de escritura en esa carpeta y vuelva a intentarlo.")
                                .arg(nativePath(QFileInfo(path).absolutePath()));
            break;
        case SQLITE_FULL:
            say = QStringLiteral(
                      "No se pueden guardar los cambios: el disco donde está la base "
                      "de datos %1 está lleno. Libere espacio en ese disco y vuelva a "
                      "intentarlo.")
                      .arg(file);
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            say = (saving ? QStringLiteral("No se han guardado los cambios: la")
                          : QStringLiteral("La")) +
                  QStringLiteral(
                      " base de datos %1 está ocupada por otro programa que la está "
                      "usando. Cierre ese programa y vuelva a intentarlo.")
                      .arg(file);
            break;
        case SQLITE_NOTADB:
            say = QStringLiteral(
                      "No se puede abrir la base de datos %1: la clave no es válida o "
                      "el archivo está dañado. Compruebe que la configuración tiene la "
                      "clave de este archivo; si la tiene, sustituya el archivo por su "
                      "última copia de seguridad.")
                      .arg(file);
            break;
        case SQLITE_CORRUPT:
            say = QStringLiteral(
                      "La base de datos %1 está dañada. No siga trabajando con ella: "
                      "sustituya el archivo por su última copia de seguridad o pida "
                      "ayuda al servicio de soporte.")
                      .arg(file);
            break;
        default:
            if (opening)
                return QStringLiteral("No se puede abrir la base de datos %1: %2")
                    .arg(file, engineText);
            return (saving ? QStringLiteral("No se han guardado los cambios. ") : QString()) +
                   QStringLiteral("Error de la base de datos: %1").arg(engineText);
    }
    return say +
           QStringLiteral("\nDetalle técnico: %1 (%2)").arg(engineText, QString::number(code));
}

QString engineText(sqlite3* db, int code) {
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

// Opens and unlocks a file with the key text given, reading it once: a wrong
// key or a damaged file shows at the first read. Never creates a file. On
// failure returns nullptr and, when asked, the error the school reads.
sqlite3* openWith(const QString& path, const QByteArray& key, QString* error) {
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_key(db, key.constData(), int(key.size()));
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) return db;
    if (error) *error = engineErrorText(path, rc, engineText(db, rc), true);
    sqlite3_close(db);
    return nullptr;
}

// Opens a file with its passphrase through the raw key: the one derived
// earlier for this file's salt and passphrase when there is one, else the
// one derived now and kept for the next time.
sqlite3* openKeyed(const QString& path, const QString& passphrase, bool rememberKey,
                   QString* error = nullptr) {
    const QByteArray pass = passphrase.toUtf8();
    const QByteArray salt = DatabaseKey::fileSalt(path);
    if (salt.isEmpty() || DatabaseKey::isRawKeyText(pass)) return openWith(path, pass, error);
    const QByteArray known = DatabaseKey::known(salt, pass, rememberKey);
    if (!known.isEmpty()) {
        if (sqlite3* db = openWith(path, DatabaseKey::rawKeyText(known), nullptr)) {
            DatabaseKey::remember(salt, pass, known, rememberKey);
            return db;
        }
    }
    const QByteArray key = DatabaseKey::derive(pass, salt);
    if (key.isEmpty()) return openWith(path, pass, error);
    sqlite3* db = openWith(path, DatabaseKey::rawKeyText(key), error);
    if (db) DatabaseKey::remember(salt, pass, key, rememberKey);
    return db;
}

// The key text that gives a new file this file's encryption: its raw key
// together with its salt, so that the passphrase opens the new file as it
// opened this one, and the key kept for this one opens it too. Else the
// passphrase as it is (the new file then has a salt of its own).
QByteArray sameEncryption(const QString& path, const QString& passphrase) {
    const QByteArray pass = passphrase.toUtf8();
    if (DatabaseKey::isRawKeyText(pass)) return pass;
    const QByteArray salt = DatabaseKey::fileSalt(path);
    const QByteArray key = salt.isEmpty() ? QByteArray() : DatabaseKey::known(salt, pass, false);
    if (key.isEmpty()) return pass;
    return "x'" + key.toHex() + salt.toHex() + '\'';
}

// sqlcipher_export tells the failure of one of its own statements only by
// that code's text, as an SQLITE_ERROR: the code again, so that the school
// reads what happened (a full disk) and what to do.
int exportFailure(sqlite3* db, int rc) {
    if (rc != SQLITE_ERROR) return rc;
    const char* said = sqlite3_errmsg(db);
    for (const int code : {SQLITE_FULL, SQLITE_IOERR, SQLITE_READONLY, SQLITE_CANTOPEN, SQLITE_BUSY,
                           SQLITE_LOCKED, SQLITE_CORRUPT, SQLITE_NOTADB, SQLITE_NOMEM})
        if (std::strcmp(said, sqlite3_errstr(code)) == 0) return code;
    return rc;
}

// A compaction that did not go through has left the file as it was: the
// school reads that, why, and that it can go on working; `detail` is for
// support.
QString compactionFailedText(const QString& path, const QString& why, const QString& detail) {
    return QStringLiteral(
               "No se ha podido compactar la base de datos %1: %2. No se ha perdido nada: la "
               "base de datos sigue como estaba y puede seguir trabajando con ella.\n"
               "Detalle técnico: %3")
        .arg(nativePath(path), why, detail);
}

// Why the engine could not compact the file, in the school's words.
QString compactionWhy(const QString& path, int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("otro programa la está usando");
        case SQLITE_FULL:
            return QStringLiteral("el disco donde está no tiene espacio para la copia compactada");
        case SQLITE_READONLY:
            return kReadOnlyWhy;
        case SQLITE_CANTOPEN:
            return QStringLiteral(
                       "no se puede escribir en la carpeta %1, donde se hace la copia "
                       "compactada")
                .arg(nativePath(QFileInfo(path).absolutePath()));
        default:
            return QStringLiteral("error de la base de datos");
    }
}

QString compactionFailedText(const QString& path, int code, const QString& engineText) {
    return compactionFailedText(path, compactionWhy(path, code),
                                QStringLiteral("%1 (%2)").arg(engineText, QString::number(code)));
}

struct Prefetch {
    std::mutex lock;
    QString path;
    QString key;
    bool rememberKey = false;
    std::future<sqlite3*> handle;
};

Prefetch& prefetched() {
    static Prefetch p;
    return p;
}

// The prefetched handle for this path and key, if any.
sqlite3* takePrefetched(const QString& path, const QString& key, bool rememberKey) {
    Prefetch& p = prefetched();
    std::lock_guard<std::mutex> guard(p.lock);
    if (!p.handle.valid()) return nullptr;
    sqlite3* db = p.handle.get();
    const bool same = p.path == path && p.key == key && p.rememberKey == rememberKey;
    p.path.clear();
    p.key.clear();
    if (!same && db) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace

void Database::prefetch(const QString& path, const QString& key, bool rememberKey) {
    Prefetch& p = prefetched();
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.handle.valid()) return;
    p.path = path;
    p.key = key;
    p.rememberKey = rememberKey;
    p.handle = std::async(std::launch::async,
                          [path, key, rememberKey] { return openKeyed(path, key, rememberKey); });
}

void Database::connect() {
    if (m_db) return;
    sqlite3* db = takePrefetched(m_path, m_key, m_rememberKey);
    if (db && !QFile::exists(m_path)) {
        sqlite3_close(db);
        db = nullptr;
    }
    if (!db) {
        if (!QFile::exists(m_path))
            throw Error(QStringLiteral("El archivo de base de datos no existe: %1")
                            .arg(nativePath(m_path)));
        QString error;
        db = openKeyed(m_path, m_key, m_rememberKey, &error);
        if (!db) throw Error(error);
    }
    sqlite3_busy_timeout(db, m_busyTimeout);
    m_db = db;
    QFile::remove(compactionCopyPath(m_path));
    ++m_generation;
    ++m_schemaGeneration;
    m_transactionDepth = 0;
    try {
        checkSchema();
    } catch (...) {
        closeHandle();
        throw;
    }
    if (m_marksInUse) {
        // Without the lock (a folder where nothing can be created) the
        // program works all the same.
        auto lock = std::make_unique<FileLock>(Settings::inUseLockPath(m_path));
        if (lock->lock(false, FileLock::Mode::Shared) == FileLock::Result::Locked)
            m_inUse = std::move(lock);
    }
}

void Database::checkSchema() {
    if (m_requiredTables.isEmpty() && m_indexes.isEmpty()) return;
    QStringList tables, indexes;
    for (const auto& r : select(QStringLiteral(
             "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'index')")))
        (r.value(0).toString() == QLatin1String("table") ? tables : indexes)
            .append(r.value(1).toString());
    QStringList missing;
    for (const QString& name : m_requiredTables)
        if (!tables.contains(name, Qt::CaseInsensitive)) missing.append(name);
    if (!missing.isEmpty())
        throw Error(QStringLiteral("No se puede abrir la base de datos %1: el archivo está vacío o "
                                   "dañado (le faltan las tablas %2). Sustituya el archivo por su "
                                   "última copia de seguridad o pida ayuda al servicio de soporte.")
                        .arg(nativePath(m_path), missing.join(QStringLiteral(", "))));
    for (const Index& index : m_indexes) {
        if (indexes.contains(index.name, Qt::CaseInsensitive)) continue;
        try {
            exec(index.sql);
        } catch (const Error&) {
            // Read-only, busy or full: the queries work without it, slower.
        }
    }
}

void Database::disconnect() {
    if (!m_db) return;
    const auto datasets = m_datasets;
    for (Dataset* d : datasets) d->close();
    closeHandle();
    m_inUse.reset();
    m_transactionDepth = 0;
}

QString Database::compactionCopyPath(const QString& path) {
    // Beside the file itself, also when the path is a link to it: only on
    // the same disk does the copy take the file's place in one step.
    const QString file = QFileInfo(path).canonicalFilePath();
    return (file.isEmpty() ? path : file) + QStringLiteral("-compactacion");
}

void Database::compact() {
    const bool wasConnected = connected();
    connect();
    const QString file = QFileInfo(m_path).canonicalFilePath();
    const QString copy = compactionCopyPath(m_path);
    try {
        writeCompactCopy(copy);
    } catch (...) {
        QFile::remove(copy);
        if (!wasConnected) disconnect();
        throw;
    }
    // The copy takes the file's place while this connection still holds the
    // file alone: a write another program makes goes to the new file or
    // waits for it, never to the old one that the copy replaces. Closing the
    // old file lets go of the lock. Where an open file cannot be replaced,
    // it is closed first, and the lock goes a moment before the rename.
    const auto closeOld = [this, wasConnected] {
        if (wasConnected)
            closeHandle();
        else
            disconnect();
    };
    if (!Files::replacesOpenFiles()) closeOld();
    const QString failed = Files::replaceFile(copy, file);
    if (!failed.isEmpty()) QFile::remove(copy);
    if (Files::replacesOpenFiles()) closeOld();
    if (wasConnected) {
        QString error;
        sqlite3* db = openKeyed(m_path, m_key, m_rememberKey, &error);
        if (!db) {
            disconnect();
            throw Error(error);
        }
        sqlite3_busy_timeout(db, m_busyTimeout);
        m_db = db;
    }
    if (!failed.isEmpty())
        throw Error(compactionFailedText(
            m_path, QStringLiteral("la copia compactada no ha podido ocupar el lugar del archivo"),
            failed));
}

void Database::writeCompactCopy(const QString& copy) {
    sqlite3* db = handle();
    const auto fail = [this, db](int rc) {
        raiseText(rc, compactionFailedText(m_path, rc, engineText(db, rc)));
    };
    const auto run = [db, fail](const QByteArray& sql) {
        const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(exportFailure(db, rc));
    };
    const auto header = [db, fail](const char* field) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, QByteArray("PRAGMA main.").append(field).constData(), -1,
                                    &st, nullptr);
        qint64 value = 0;
        if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            value = sqlite3_column_int64(st, 0);
            rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_OK) fail(rc);
        return QByteArray::number(value);
    };
    // The file is this connection's alone until the copy has taken its
    // place, as under VACUUM: another program reading it stops the
    // compaction before anything is written, and no other program writes a
    // change that the copy would miss. On success the lock stays, and goes
    // when the connection closes.
    run("PRAGMA main.locking_mode = EXCLUSIVE");
    auto release = qScopeGuard([db] {
        // The lock goes at the end of the next read.
        sqlite3_exec(db, "PRAGMA main.locking_mode = NORMAL; SELECT count(*) FROM sqlite_master",
                     nullptr, nullptr, nullptr);
    });
    run("BEGIN EXCLUSIVE");
    run("COMMIT");

    // The connection creates no file, so the copy starts as an empty file
    // (an empty database to the engine). Its pages are encrypted like the
    // file's, never plain as in VACUUM's temporary store.
    QFile::remove(copy);
    {
        QFile empty(copy);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw Error(compactionFailedText(m_path, SQLITE_CANTOPEN, empty.errorString()));
        empty.setPermissions(QFile::permissions(m_path));
    }
    {
        char* attach =
            sqlite3_mprintf("ATTACH DATABASE %Q AS compaction KEY %Q", copy.toUtf8().constData(),
                            sameEncryption(m_path, m_key).constData());
        const auto freeAttach = qScopeGuard([attach] { sqlite3_free(attach); });
        run(attach);
    }
    const auto detach = qScopeGuard(
        [db] { sqlite3_exec(db, "DETACH DATABASE compaction", nullptr, nullptr, nullptr); });
    // A copy that fails is deleted whole: it needs no journal.
    run("PRAGMA compaction.journal_mode = OFF");
    run("PRAGMA compaction.synchronous = FULL");
    run("PRAGMA compaction.auto_vacuum = " + header("auto_vacuum"));
    run("BEGIN IMMEDIATE");
    auto rollback = qScopeGuard([db] { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); });
    // Schema, rows (with their rowids), indexes, triggers and views; the
    // header's values are not among them.
    run("SELECT sqlcipher_export('compaction')");
    for (const char* field : {"user_version", "application_id"})
        run(QByteArray("PRAGMA compaction.").append(field).append(" = ").append(header(field)));
    // Written to the disk at the commit, before it replaces anything.
    run("COMMIT");
    rollback.dismiss();
    release.dismiss();
}

void Database::setBusyTimeout(int ms) {
    m_busyTimeout = ms;
    if (m_db) sqlite3_busy_timeout(m_db, ms);
}

void Database::reopen() {
    m_reopenWanted = false;
    // Without a new handle the old one goes on; its next write says why.
    sqlite3* fresh = openKeyed(m_path, m_key, m_rememberKey);
    if (!fresh) return;
    closeHandle();
    sqlite3_busy_timeout(fresh, m_busyTimeout);
    m_db = fresh;
}

sqlite3* Database::handle() {
    if (!m_db)
        throw Error(
            QStringLiteral("La base de datos %1 no está conectada.").arg(nativePath(m_path)));
    return m_db;
}

qint64 Database::lastInsertRowid() { return sqlite3_last_insert_rowid(handle()); }

int Database::changes() { return sqlite3_changes(handle()); }

void Database::raise(int code, bool saving) {
    raiseText(code, engineErrorText(m_path, code, engineText(m_db, code), false, saving));
}

void Database::raiseText(int code, const QString& text) {
    if ((code & 0xff) == SQLITE_READONLY) m_reopenWanted = true;
    throw Error(text);
}

void Database::raiseLost() const {
    throw Error(QStringLiteral("No se han guardado los cambios: la base de datos %1 deshizo la "
                               "operación tras un error anterior. Vuelva a intentarlo.")
                    .arg(nativePath(m_path)));
}

int Database::exec(const QString& sql, const QVariantList& params) {
    {
        Statement st(*this, sql);
        st.bind(params);
        while (st.step()) {
        }
    }
    schemaChanged(sql);
    return sqlite3_changes(m_db);
}

void Database::execScript(const QString& sql) {
    const int rc = sqlite3_exec(handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    forgetSchema();
    if (rc != SQLITE_OK) raise(rc, m_transactionDepth > 0);
}

QList<QVariantList> Database::select(const QString& sql, const QVariantList& params,
                                     QStringList* columns) {
    Statement st(*this, sql);
    st.bind(params);
    QList<QVariantList> rows;
    if (columns) {
        columns->clear();
        for (int i = 0; i < st.columnCount(); ++i) columns->append(st.columnName(i));
    }
    while (st.step()) {
        QVariantList row;
        row.reserve(st.columnCount());
        for (int i = 0; i < st.columnCount(); ++i) row.append(st.value(i));
        rows.append(row);
    }
    return rows;
}

namespace {

// The engine's rules for the affinity of a declared type.
char affinityOf(const QString& declared) {
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT"))) return 'I';
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
        t.contains(QLatin1String("TEXT")))
        return 'T';
    if (t.isEmpty() || t.contains(QLatin1String("BLOB"))) return 'B';
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
        t.contains(QLatin1String("DOUB")))
        return 'R';
    return 'N';
}

}  // namespace

QString quotedName(const QString& identifier) {
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

Database::TableInfo Database::tableInfo(const QString& anyCase) {
    const auto known = m_tables.constFind(anyCase);
    if (known != m_tables.cend()) return *known;
    const auto rows =
        select(QStringLiteral(
                   "SELECT name FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE"),
               {anyCase});
    if (rows.isEmpty())
        throw Error(QStringLiteral("La tabla «%1» no existe en la base de datos.").arg(anyCase));
    TableInfo info;
    info.name = rows.first().value(0).toString();
    static const QRegularExpression width(QStringLiteral("\\((\\d+)\\)"));
    // Table names come from sqlite_master, never from the user.
    for (const auto& r :
         select(QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(info.name)))) {
        Column c;
        c.name = r.value(1).toString();
        c.type = r.value(2).toString();
        const QString type = c.type.toUpper();
        if (type.startsWith(QLatin1String("VARCHAR")) || type.startsWith(QLatin1String("CHAR"))) {
            const auto m = width.match(type);
            if (m.hasMatch()) c.width = m.captured(1).toInt();
        }
        c.affinity = affinityOf(c.type);
        c.filled = !r.value(4).isNull() || r.value(5).toInt() != 0;
        info.columns.append(c);
    }
    info.triggers =
        !select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='trigger' AND tbl_name = ? "
                               "COLLATE NOCASE"),
                {info.name})
             .isEmpty();
    return *m_tables.insert(anyCase, info);
}

QStringList Database::indexColumns(const QString& table, const QString& index) {
    const QString key = table.toCaseFolded() + QLatin1Char('\n') + index.toCaseFolded();
    const auto known = m_indexColumns.constFind(key);
    if (known != m_indexColumns.cend()) return *known;
    QStringList out;
    const auto idx =
        select(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name = ? "
                              "COLLATE NOCASE AND name = ? COLLATE NOCASE"),
               {table, index});
    if (!idx.isEmpty())
        for (const auto& r : select(QStringLiteral("PRAGMA index_info(%1)")
                                        .arg(quotedName(idx.first().value(0).toString()))))
            out.append(r.value(2).toString());
    if (!out.isEmpty()) m_indexColumns.insert(key, out);
    return out;
}

void Database::beginTransaction() {
    if (m_transactionDepth == 0)
        exec(QStringLiteral("BEGIN IMMEDIATE"));
    else
        exec(QStringLiteral("SAVEPOINT sp%1").arg(m_transactionDepth));
    ++m_transactionDepth;
}

// The depth goes down only once the engine has done its part: a COMMIT that
// fails (another program reading the file, a full disk) leaves the engine in
// the transaction, and the rollback that follows must still find it.
void Database::commit() {
    // No transaction left to commit: it ended under the caller (the file was
    // closed meanwhile), and what it wrote is gone.
    if (m_transactionDepth <= 0) raiseLost();
    if (transactionLost()) {
        --m_transactionDepth;
        raiseLost();
    }
    if (m_transactionDepth == 1) {
        try {
            exec(QStringLiteral("COMMIT"));
        } catch (...) {
            rollbackAll();
            throw;
        }
        m_transactionDepth = 0;
        return;
    }
    // An inner part: the outer transaction decides, and cannot commit
    // without this part.
    try {
        exec(QStringLiteral("RELEASE sp%1").arg(m_transactionDepth - 1));
    } catch (...) {
        --m_transactionDepth;
        abandon();
        throw;
    }
    --m_transactionDepth;
}

void Database::rollback() {
    if (m_transactionDepth <= 0) return;
    if (!m_db || transactionLost()) {
        --m_transactionDepth;
        return;
    }
    if (m_transactionDepth == 1) {
        rollbackAll();
        return;
    }
    --m_transactionDepth;
    try {
        exec(QStringLiteral("ROLLBACK TO sp%1").arg(m_transactionDepth));
        exec(QStringLiteral("RELEASE sp%1").arg(m_transactionDepth));
    } catch (...) {
        abandon();
        throw;
    }
}

bool Database::transactionLost() const {
    return m_transactionDepth > 0 && m_db && sqlite3_get_autocommit(m_db);
}

void Database::abandon() {
    if (!m_db || sqlite3_get_autocommit(m_db)) return;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // A transaction the engine cannot roll back goes with its handle.
    if (!sqlite3_get_autocommit(m_db)) {
        reopen();
        if (m_db && !sqlite3_get_autocommit(m_db)) closeHandle();
    }
}

void Database::rollbackAll() {
    abandon();
    m_transactionDepth = 0;
}

void Database::attach(Dataset* dataset) {
    if (!m_datasets.contains(dataset)) m_datasets.append(dataset);
}

void Database::detach(Dataset* dataset) { m_datasets.removeAll(dataset); }

void Database::create(const QString& path, const QString& key, const QString& script) {
    if (QFile::exists(path))
        throw Error(
            QStringLiteral("El archivo %1 ya existe; no se sobrescribe.").arg(nativePath(path)));
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw Error(QStringLiteral("No se puede crear la base de datos %1").arg(nativePath(path)));
    }
    const QByteArray k = key.toUtf8();
    sqlite3_key(db, k.constData(), k.size());
    sqlite3_close(db);
    Database d;
    d.setPath(path);
    d.setKey(key);
    d.connect();
    Transaction t(d);
    d.execScript(script);
    t.commit();
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Database& db, const QString& sql)
    : m_db(db), m_sql(sql), m_generation(db.m_generation) {
    m_stmt = db.takeStatement(sql);
}

Statement::~Statement() { m_db.giveBack(m_sql, m_stmt, m_generation); }

void Statement::bindOne(int index, const QVariant& v) {
    int rc;
    if (v.isNull() || !v.isValid()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UInt:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(m_stmt, index, b.constData(), b.size(), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(m_stmt, index, t.constData(), t.size(), SQLITE_TRANSIENT);
            }
        }
    }
    if (rc != SQLITE_OK) m_db.raise(rc);
}

void Statement::bind(const QVariantList& params) {
    const int n = sqlite3_bind_parameter_count(m_stmt);
    if (params.size() != n)
        throw Error(QStringLiteral("Error de la base de datos: se esperaban %1 parámetros y hay %2")
                        .arg(n)
                        .arg(params.size()));
    for (int i = 0; i < n; ++i) bindOne(i + 1, params.at(i));
}

void Statement::bindNamed(const QVariantMap& params) {
    const int n = sqlite3_bind_parameter_count(m_stmt);
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(m_stmt, i);
        const QString name = raw ? QString::fromUtf8(raw + 1) : QString();
        QVariant value;
        bool found = false;
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                value = it.value();
                found = true;
                break;
            }
        }
        if (!found)
            throw Error(
                QStringLiteral("Error de la base de datos: falta el parámetro «%1»").arg(name));
        bindOne(i, value);
    }
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    m_db.raise(rc, m_db.inTransaction() || savesData(m_sql));
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int i) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

bool Statement::columnNameIs(int i, const QString& name) const {
    return QAnyStringView::equal(name, QUtf8StringView(sqlite3_column_name(m_stmt, i)));
}

StoredRow Statement::storedRow(int from) const {
    thread_local StoredRow::Builder builder;
    const int n = sqlite3_column_count(m_stmt);
    for (int i = from; i < n; ++i) {
        // The column's value itself: each of the engine's calls on the
        // statement takes the connection's lock, its calls on a value do
        // not (the statement is this thread's alone).
        sqlite3_value* v = sqlite3_column_value(m_stmt, i);
        switch (sqlite3_value_type(v)) {
            case SQLITE_NULL:
                builder.addNull();
                break;
            case SQLITE_INTEGER:
                builder.addInteger(sqlite3_value_int64(v));
                break;
            case SQLITE_FLOAT:
                builder.addReal(sqlite3_value_double(v));
                break;
            case SQLITE_BLOB: {
                const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
                builder.addBlob(p, sqlite3_value_bytes(v));
                break;
            }
            default: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                builder.addText(p, sqlite3_value_bytes(v));
            }
        }
    }
    return builder.finish();
}

QVariant Statement::value(int i) const {
    switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(m_stmt, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_stmt, i));
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
            return QVariant(QByteArray(p, sqlite3_column_bytes(m_stmt, i)));
        }
        default: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
            return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)));
        }
    }
}
