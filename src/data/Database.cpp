#include "data/Database.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <future>
#include <mutex>

#include "data/Dataset.h"
#include "platform/Error.h"

Database::Database(QObject* parent) : QObject(parent) {}

Database::~Database() {
    for (Dataset* d : m_datasets) d->forgetDatabase();
    if (m_db) sqlite3_close(m_db);
}

static QString nativePath(const QString& p) { return QDir::toNativeSeparators(p); }

namespace {

// Opens and unlocks a file; nullptr on any failure. Never creates a file.
sqlite3* openKeyed(const QString& path, const QString& key) {
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    const QByteArray k = key.toUtf8();
    sqlite3_key(db, k.constData(), k.size());
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

struct Prefetch {
    std::mutex lock;
    QString path;
    QString key;
    std::future<sqlite3*> handle;
};

Prefetch& prefetched() {
    static Prefetch p;
    return p;
}

// The prefetched handle for this path and key, if any.
sqlite3* takePrefetched(const QString& path, const QString& key) {
    Prefetch& p = prefetched();
    std::lock_guard<std::mutex> guard(p.lock);
    if (!p.handle.valid()) return nullptr;
    sqlite3* db = p.handle.get();
    const bool same = p.path == path && p.key == key;
    p.path.clear();
    p.key.clear();
    if (!same && db) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace

void Database::prefetch(const QString& path, const QString& key) {
    Prefetch& p = prefetched();
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.handle.valid()) return;
    p.path = path;
    p.key = key;
    p.handle = std::async(std::launch::async, openKeyed, path, key);
}

void Database::connect() {
    if (m_db) return;
    if (sqlite3* ready = takePrefetched(m_path, m_key)) {
        if (QFile::exists(m_path)) {
            sqlite3_busy_timeout(ready, 2000);
            m_db = ready;
            m_transactionDepth = 0;
            return;
        }
        sqlite3_close(ready);
    }
    if (!QFile::exists(m_path))
        throw Error(
            QStringLiteral("El archivo de base de datos no existe: %1").arg(nativePath(m_path)));
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(m_path);
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        throw Error(QStringLiteral("No se puede abrir la base de datos %1: %2")
                        .arg(nativePath(m_path), reason));
    }
    const QByteArray key = m_key.toUtf8();
    sqlite3_key(db, key.constData(), key.size());
    // A wrong key or a damaged file shows at the first read.
    char* err = nullptr;
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        sqlite3_free(err);
        sqlite3_close(db);
        throw Error(QStringLiteral("No se puede abrir la base de datos %1: la clave no es válida "
                                   "o el archivo está dañado.")
                        .arg(nativePath(m_path)));
    }
    sqlite3_busy_timeout(db, 2000);
    m_db = db;
    m_transactionDepth = 0;
}

void Database::disconnect() {
    if (!m_db) return;
    const auto datasets = m_datasets;
    for (Dataset* d : datasets) d->close();
    sqlite3_close(m_db);
    m_db = nullptr;
    m_transactionDepth = 0;
}

void Database::compact() {
    const bool wasConnected = connected();
    connect();
    exec(QStringLiteral("VACUUM"));
    if (!wasConnected) disconnect();
}

sqlite3* Database::handle() {
    if (!m_db)
        throw Error(
            QStringLiteral("La base de datos %1 no está conectada.").arg(nativePath(m_path)));
    return m_db;
}

void Database::raise(const QString& what) const {
    throw Error(QStringLiteral("Error de la base de datos: %1 (%2)")
                    .arg(m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(), what));
}

int Database::exec(const QString& sql, const QVariantList& params) {
    Statement st(*this, sql);
    st.bind(params);
    while (st.step()) {
    }
    return sqlite3_changes(m_db);
}

void Database::execScript(const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(handle(), sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        throw Error(QStringLiteral("Error de la base de datos: %1").arg(reason));
    }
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

QList<Database::Column> Database::columns(const QString& table) {
    const QString name = tableName(table);
    QList<Column> out;
    static const QRegularExpression width(QStringLiteral("\\((\\d+)\\)"));
    // Table names come from sqlite_master, never from the user.
    const auto rows = select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(name));
    for (const auto& r : rows) {
        Column c;
        c.name = r.value(1).toString();
        const QString type = r.value(2).toString().toUpper();
        if (type.startsWith(QLatin1String("VARCHAR")) || type.startsWith(QLatin1String("CHAR"))) {
            const auto m = width.match(type);
            if (m.hasMatch()) c.width = m.captured(1).toInt();
        }
        out.append(c);
    }
    return out;
}

QString Database::tableName(const QString& anyCase) {
    const auto rows =
        select(QStringLiteral(
                   "SELECT name FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE"),
               {anyCase});
    if (rows.isEmpty())
        throw Error(QStringLiteral("La tabla «%1» no existe en la base de datos.").arg(anyCase));
    return rows.first().value(0).toString();
}

void Database::beginTransaction() {
    if (m_transactionDepth == 0)
        exec(QStringLiteral("BEGIN IMMEDIATE"));
    else
        exec(QStringLiteral("SAVEPOINT sp%1").arg(m_transactionDepth));
    ++m_transactionDepth;
}

void Database::commit() {
    if (m_transactionDepth <= 0) return;
    --m_transactionDepth;
    if (m_transactionDepth == 0)
        exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("RELEASE sp%1").arg(m_transactionDepth));
}

void Database::rollback() {
    if (m_transactionDepth <= 0 || !m_db) return;
    --m_transactionDepth;
    if (m_transactionDepth == 0)
        exec(QStringLiteral("ROLLBACK"));
    else {
        exec(QStringLiteral("ROLLBACK TO sp%1").arg(m_transactionDepth));
        exec(QStringLiteral("RELEASE sp%1").arg(m_transactionDepth));
    }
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

Statement::Statement(Database& db, const QString& sql) : m_db(db), m_sql(sql) {
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), text.constData(), text.size(), &m_stmt, nullptr) !=
        SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(db.handle()));
        throw Error(QStringLiteral("Error de la base de datos: %1").arg(reason));
    }
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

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
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("Error de la base de datos: %1")
                        .arg(QString::fromUtf8(sqlite3_errmsg(m_db.handle()))));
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
    throw Error(QStringLiteral("Error de la base de datos: %1")
                    .arg(QString::fromUtf8(sqlite3_errmsg(m_db.handle()))));
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int i) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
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
