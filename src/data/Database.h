#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;
class Dataset;
class FileLock;
class StoredRow;

// The evaluation database (component BDID): one SQLCipher file opened with the
// key from the settings. A missing file, a wrong key or a damaged file is an
// Error naming the file; nothing is ever created or overwritten here.
class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QObject* parent = nullptr);
    ~Database() override;

    void setPath(const QString& path) { m_path = path; }
    QString path() const { return m_path; }
    void setKey(const QString& key) { m_key = key; }
    // Tables the file must hold: connect() refuses a file that lacks one (an
    // empty or foreign file) as it refuses a damaged one.
    void setRequiredTables(const QStringList& names) { m_requiredTables = names; }
    // Indexes the queries rely on: connect() makes any that the file lacks
    // (a file installed before one was added). A file that cannot be
    // written opens all the same, without them.
    struct Index {
        QString name;
        QString sql;  // CREATE INDEX IF NOT EXISTS ...
    };
    void setIndexes(const QList<Index>& indexes) { m_indexes = indexes; }
    // While connected, hold a shared lock on the file beside the database
    // (Settings::inUseLockPath), so that the installer sees that a program
    // has this database open, whatever folder that program runs from.
    void setMarksInUse(bool on) { m_marksInUse = on; }
    // Keep the raw key derived from the passphrase beside the settings, so
    // that the next start opens the file without deriving it again.
    void setRememberKey(bool on) { m_rememberKey = on; }
    // How long a statement waits for another program that holds the file
    // before it fails as busy; the window does not answer meanwhile. Other
    // programs' reads of a school's file (a copy of the whole file, a check)
    // end within a fraction of that; a program that holds the file longer
    // holds it until its user lets go, and waiting longer would only leave
    // the window frozen longer.
    static constexpr int kBusyTimeoutMs = 2000;
    void setBusyTimeout(int ms);

    // Opens the file; nothing happens when already connected.
    void connect();
    // Closes every dataset on this database, then the file.
    void disconnect();
    bool connected() const { return m_db != nullptr; }
    // Rewrites the file compactly, as VACUUM does, holding no more than a few
    // megabytes whatever the file's size: the engine writes the rows into a
    // copy beside the file, encrypted with the file's own key and salt, which
    // then takes the file's place in one step, while the file is still locked
    // against every other program. A failure or a kill before that leaves the
    // file as it was, and the error says that nothing was lost. Works
    // connected or not and leaves the connection as it found it (on the new
    // file).
    void compact();
    // The copy a compaction writes beside the database; one left by a
    // compaction that was killed goes at the next connection.
    static QString compactionCopyPath(const QString& path);

    // Runs statements that return no rows; values are bound to ? or :name
    // parameters in order of appearance. Returns the rows changed.
    int exec(const QString& sql, const QVariantList& params = {});
    // Runs a whole script (the schema).
    void execScript(const QString& sql);
    // Rows of a statement, each a list of values in column order.
    QList<QVariantList> select(const QString& sql, const QVariantList& params = {},
                               QStringList* columns = nullptr);

    // A column of a table as declared: its name in the table's case, its
    // declared type, the declared text width (0 when none), the affinity the
    // engine gives it ('T'ext, 'I'nteger, 'R'eal, 'N'umeric, 'B'lob: none),
    // and whether a default or the key may fill it.
    struct Column {
        QString name;
        QString type;
        int width = 0;
        char affinity = 'B';
        bool filled = false;
    };
    // A table as the dataset layer needs it: read once per connection (and
    // again after the program changes the schema).
    struct TableInfo {
        QString name;  // the table's own spelling
        QList<Column> columns;
        bool triggers = false;
    };
    TableInfo tableInfo(const QString& anyCase);  // throws when absent
    QList<Column> columns(const QString& table) { return tableInfo(table).columns; }
    // The table's own spelling of a name given in any case; throws when absent.
    QString tableName(const QString& anyCase) { return tableInfo(anyCase).name; }
    // The columns of one of the table's indexes, in order; empty when the
    // table has no index of that name (any case).
    QStringList indexColumns(const QString& table, const QString& index);
    // Changes whenever what tableInfo() tells may have changed (a new
    // connection, a change of the schema).
    quint64 schemaGeneration() const { return m_schemaGeneration; }

    // The rowid of the row that the last INSERT on this connection wrote.
    qint64 lastInsertRowid();
    // The rows the last statement that changed rows changed.
    int changes();

    // Transactions nest: an inner one is a savepoint, and only the outermost
    // one writes to the file. A commit that fails, at any depth, leaves
    // nothing of the transaction in the file: the whole of it is rolled back
    // before the error is thrown, and the next transaction starts afresh.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_transactionDepth > 0; }

    // Used by the dataset layer.
    void attach(Dataset* dataset);
    void detach(Dataset* dataset);
    // Throws the Error for a failure of the engine with that result code;
    // `saving`: the failure lost changes the user made.
    [[noreturn]] void raise(int code, bool saving = false);
    // Throws `text` for the engine's failure `code`; either way a read-only
    // file is opened afresh before the next write.
    [[noreturn]] void raiseText(int code, const QString& text);

    // Starts opening the file with the key in the background: deriving the
    // key, when it is not known yet, takes a while, and start-up can do other
    // work meanwhile. The next connect() of a Database with the same path,
    // key and keeping of the key takes the opened file; whatever goes wrong
    // here is found again, and reported, by that connect().
    static void prefetch(const QString& path, const QString& key, bool rememberKey);

    // Creates a new encrypted database file at path holding the given script.
    // Refuses when the file exists.
    static void create(const QString& path, const QString& key, const QString& script);

private:
    // The engine's handle stays here and in the statements.
    friend class Statement;
    sqlite3* handle();
    void checkSchema();
    void closeHandle();
    // Prepared statements are kept per connection and used again: preparing
    // one of a table of 130 fields costs more than running it.
    sqlite3_stmt* takeStatement(const QString& sql);
    void giveBack(const QString& sql, sqlite3_stmt* statement, quint64 generation);
    void dropIdle();
    // Lets go of what was read of the schema (tables, indexes).
    void forgetSchema();
    void schemaChanged(const QString& sql);
    // Rolls the engine's transaction back, whatever state it is in; the
    // depth is the caller's.
    void abandon();
    // Ends the whole transaction rolled back.
    void rollbackAll();
    [[noreturn]] void raiseLost() const;
    // The engine ended the transaction by itself (after a full disk, an I/O
    // error): the program's transaction can only be rolled back.
    bool transactionLost() const;
    // Opens the file again on a new handle: one opened while the file could
    // not be written stays read-only after the file can be written again.
    void reopen();
    // The compaction's copy of the file, written and on the disk.
    void writeCompactCopy(const QString& copy);

    QString m_path;
    QString m_key;
    QStringList m_requiredTables;
    QList<Index> m_indexes;
    bool m_marksInUse = false;
    bool m_rememberKey = false;
    sqlite3* m_db = nullptr;
    std::unique_ptr<FileLock> m_inUse;
    int m_transactionDepth = 0;
    int m_busyTimeout = kBusyTimeoutMs;
    int m_running = 0;            // statements taken and not given back
    bool m_reopenWanted = false;  // the last write failed as read-only
    QList<Dataset*> m_datasets;
    QHash<QString, QList<sqlite3_stmt*>> m_idle;  // by their text
    int m_idleCount = 0;
    quint64 m_generation = 0;  // one a connection
    quint64 m_schemaGeneration = 0;
    QHash<QString, TableInfo> m_tables;  // by the name as asked for
    QHash<QString, QStringList> m_indexColumns;
};

// A name (of a table, a column, an index) as SQL text: in double quotes,
// any quote inside doubled.
QString quotedName(const QString& identifier);

// Commits on commit(), rolls back when destroyed without it: writes that
// belong together never land halfway. A commit that fails has rolled back.
class Transaction {
public:
    explicit Transaction(Database& db) : m_db(db) { m_db.beginTransaction(); }
    ~Transaction() { rollback(); }
    void commit() {
        m_done = true;
        m_db.commit();
    }
    // Rolls back now, when neither committed nor rolled back yet.
    void rollback() {
        if (m_done) return;
        m_done = true;
        try {
            m_db.rollback();
        } catch (...) {
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& m_db;
    bool m_done = false;
};

// A prepared statement with its values bound; used by Database and the
// dataset layer. Taken from the connection's kept statements and given back,
// reset, when it goes.
class Statement {
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    void bind(const QVariantList& params);
    void bindNamed(const QVariantMap& params);  // names without the colon
    bool step();                                // true while a row is there
    int columnCount() const;
    QString columnName(int i) const;
    // Whether column i is so named, spelled the same.
    bool columnNameIs(int i, const QString& name) const;
    QVariant value(int i) const;
    // The current row's values from column `from` on, as the engine gives them.
    StoredRow storedRow(int from = 0) const;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

private:
    void bindOne(int index, const QVariant& v);
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
    quint64 m_generation = 0;
};
