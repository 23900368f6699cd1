#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "data/StoredRow.h"

class Database;

// A field of a dataset: its name as the table spells it and, for texts, the
// width that a written text is cut to (0: no limit).
struct FieldDef {
    enum Type { Text, Integer, Float, Blob };
    QString name;
    Type type = Text;
    int width = 0;
};

// One condition of a filter: the field equals the value (a Null value matches
// Null only). A filter is a list of them, all of which must hold; values are
// never joined into a text.
struct Condition {
    QString field;
    QVariant value;
};

// The dataset layer: the rows are read into memory when the dataset opens and
// a post writes through at once. Field names match without regard to case;
// values compare exactly. Navigation works on the visible rows (after filter
// and master link). Moving while a row is being edited posts it first.
class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Bookmark = quint64;

    explicit Dataset(Database* db, QObject* parent = nullptr);
    ~Dataset() override;

    Database* database() const { return m_db; }

    void open();
    void close();
    bool active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    // Re-reads the rows, keeping the current row where it still exists.
    void refresh();

    void first();
    void next();
    void last();
    bool eof() const { return m_eof; }
    bool isEmpty() const { return m_visible.isEmpty(); }
    int recordCount() const { return int(m_visible.size()); }
    // 1-based number of the current row; 0 when there is none.
    int recNo() const { return m_current < 0 ? 0 : m_current + 1; }
    // 0-based place of the current row among the visible rows; -1 when none.
    int currentRow() const { return m_current; }
    void moveTo(int row);

    // Exact, case-sensitive match of the values; moves to the first matching
    // row and returns true, or stays and returns false.
    bool locate(const QStringList& fields, const QVariantList& values);
    bool locate(const QString& field, const QVariant& value);

    void edit();
    void insert();
    void append() { insert(); }
    void post();
    void cancel();
    void remove();

    QList<FieldDef> fields() const { return m_fields; }
    QStringList fieldNames() const;
    // -1 when the dataset has no such field.
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    // Values of the current row (the edit buffer while editing). A Null reads
    // as an invalid QVariant, "" as text, 0 as a number.
    QVariant value(const QString& field) const;
    bool isNull(const QString& field) const;
    QString text(const QString& field) const;
    // The same by the field's place (fieldIndex): for loops over many rows.
    bool isNull(int field) const;
    QString text(int field) const;
    int integer(const QString& field) const;
    double number(const QString& field) const;
    // Value of a visible row by place, for grids.
    QVariant valueAt(int row, const QString& field) const;
    QString textAt(int row, const QString& field) const;

    // Only while editing or inserting. A text longer than the field is cut
    // to the field's width.
    void setValue(const QString& field, const QVariant& value);

    void setFilter(const QList<Condition>& conditions);
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // Keeps only the rows whose field equals the master's current value of
    // the same field, following the master's moves; an insert takes it.
    void setMaster(Dataset* master, const QString& field);

    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark mark);

    // A work table that a run only fills, for a report that reads the rows
    // back through a statement of its own: while on, a new row posted is
    // written and not kept in memory (nor made the current row), so that a
    // whole school's rows are not held as they are written.
    void setWriteOnly(bool on) { m_writeOnly = on; }
    bool writeOnly() const { return m_writeOnly; }

    // While the controls are disabled (the calls nest), moves are not told:
    // the grids and the detail datasets stay as they are while a loop runs
    // through the rows. Enabling them again tells the current row once.
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();

    // Text of a value as the program shows it (numbers with the comma).
    static QString valueText(const QVariant& v);

signals:
    void stateChanged();
    // The current row moved (also after open, close and refilter).
    void currentChanged();
    // The current row is about to move, or the rows to go or be read again:
    // a detail stores its pending edit now, so that an edit that cannot be
    // stored keeps the master where it was.
    void aboutToMove();

    // The visible rows change a step at a time, each step told before and
    // after, as a grid's model needs it: rows first to last come in or leave,
    // one row moves to its new place `to`, rows' values change; a reset gives
    // a whole new set (the rows in another order).
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowAboutToBeMoved(int from, int to);
    void rowMoved(int from, int to);
    void rowsUpdated(int first, int last);
    void rowsAboutToBeReset();
    void rowsReset();

protected:
    // A row read from the engine keeps its values as read (`stored`) until a
    // post gives it `values`; a row made in memory has `values` only.
    struct Row {
        QVariantList values;
        StoredRow stored;
        qint64 rowid = 0;  // the stored row's identity, where there is one
        Bookmark id = 0;
    };
    friend class QTypeInfo<Row>;  // declared relocatable below
    static QVariant cell(const Row& row, int i) {
        return row.stored.isEmpty() ? row.values.value(i) : row.stored.value(i);
    }

    virtual QList<FieldDef> readFields() = 0;
    virtual QList<Row> readRows() = 0;
    // Store a new row; may set its rowid and complete its values.
    virtual void storeInsert(Row& row) = 0;
    virtual void storeUpdate(const Row& before, Row& after) = 0;
    virtual void storeDelete(const Row& row) = 0;
    // The order of the visible rows: by the fields at these places, all
    // ascending or all descending; rows they leave equal (and all rows, when
    // there are no fields) keep the order of allRows().
    struct Order {
        QList<int> fields;
        bool descending = false;
        bool operator==(const Order&) const = default;
    };
    virtual Order order() const { return {}; }
    // The order by the fields so named; names the dataset lacks are left out.
    Order orderOf(const QStringList& fields, bool descending = false) const;

    const QList<Row>& allRows() const { return m_rows; }
    void requireActive() const;
    // Rebuild the visible rows after filter, master or order changed.
    void rebuildVisible();
    // Takes the visible rows to `target` (indexes into the rows) step by step.
    void showRows(const QList<int>& target);
    // Takes the visible rows for which `leaves` holds (given the row's index)
    // out of the view, run by run.
    void removeVisible(const std::function<bool(int row)>& leaves);
    static bool sameValue(const QVariant& a, const QVariant& b);
    // -1, 0 or 1 as SQLite orders the two values (Null first).
    static int compareValues(const QVariant& a, const QVariant& b);
    // The same for a field of two rows, without making values of them.
    static int compareCells(const Row& a, const Row& b, int field);

private:
    friend class Database;
    void forgetDatabase() { m_db = nullptr; }
    void checkBrowse();
    void setFields(const QList<FieldDef>& fields);
    // The field's place, or an Error naming it.
    int requireField(const QString& name) const;
    void requirePlace(int field) const;
    // The current row's value at a field's place.
    QVariant valueOf(int field) const;
    // The current row (the edit buffer while editing): nullptr when none.
    const Row* currentRow(const QVariantList** buffer) const;
    // masterValue: the master's current value of the linking field.
    bool matches(const Row& row, const QVariant& masterValue) const;
    // What the visible rows were chosen and ordered by: the order and the
    // master's row (whether it has one, and its value of the linking field).
    struct Shown {
        bool active = false;
        Order order;
        bool masterRow = false;
        QVariant masterValue;
    };
    Shown shownNow() const;
    // -1, 0 or 1: the order of two rows (indexes into the rows) by the key.
    int compareRows(const Order& order, int a, int b) const;
    // Takes a posted row (an index into the rows; `from` its place in the
    // view before, -1 for a new row) to where a rebuild of the view would
    // put it, and makes it the current row: a search for its place instead
    // of a pass over every row. False, with nothing done, when the view no
    // longer stands as it was chosen (the master moved unseen, the order
    // changed without a rebuild): then only a rebuild is right.
    bool placePosted(int row, int from);
    void setCurrent(int row);
    void currentMoved();
    void onMasterMoved();
    // Stores a pending edit of this detail before its master moves; an
    // insert that has no master value yet is dropped.
    void postForMaster();
    QVariant coerce(int fieldIndex, const QVariant& value) const;

    Database* m_db;
    State m_state = State::Inactive;
    QList<FieldDef> m_fields;
    // Places of the fields by name as the table spells it, and by the name's
    // case-folded form; the first of two fields of one name wins.
    QHash<QString, int> m_exactNames;
    QHash<QString, int> m_foldedNames;
    QList<Row> m_rows;
    QList<int> m_visible;  // indexes into m_rows
    Shown m_shown;         // as of the last rebuild of m_visible
    int m_current = -1;    // index into m_visible
    bool m_eof = true;
    QVariantList m_buffer;
    Bookmark m_nextId = 1;
    QList<Condition> m_filter;
    bool m_filtered = false;
    Dataset* m_master = nullptr;
    QString m_masterField;
    int m_controlsDisabled = 0;
    bool m_movedWhileDisabled = false;
    bool m_writeOnly = false;
};

// A row is a few implicitly shared blocks and numbers: a list of a whole
// school's rows grows by moving its memory, not row by row.
Q_DECLARE_TYPEINFO(Dataset::Row, Q_RELOCATABLE_TYPE);

// Disables a dataset's controls for a scope (see Dataset::disableControls).
class ControlsDisabled {
public:
    explicit ControlsDisabled(Dataset* dataset) : m_dataset(dataset) {
        if (m_dataset) m_dataset->disableControls();
    }
    ~ControlsDisabled() { enable(); }
    // Enables them now.
    void enable() {
        if (m_dataset) m_dataset->enableControls();
        m_dataset = nullptr;
    }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    Dataset* m_dataset;
};

// A table of the evaluation database. Ordered as read, or by the fields of
// the index named with setIndexName.
class Table : public Dataset {
    Q_OBJECT
public:
    Table(Database* db, const QString& tableName, QObject* parent = nullptr);
    QString tableName() const { return m_table; }
    // Orders the rows by the fields of one of the table's indexes.
    void setIndexName(const QString& name);
    // Limits the fields written through this table to those named, each with
    // its width (the persistent fields); the table must hold every one of
    // them, or opening fails.
    void setPersistentFields(const QList<FieldDef>& fields) {
        m_persistent = fields;
        m_fieldsGeneration = 0;
    }
    // Deletes every row of the table.
    void emptyTable();
    // Reads only the rows whose fields equal the values (a key range, bound
    // as values); takes effect at the next open. An empty list reads all.
    void setRange(const QList<Condition>& range) { m_range = range; }
    void cancelRange() { m_range.clear(); }

protected:
    QList<FieldDef> readFields() override;
    QList<Row> readRows() override;
    void storeInsert(Row& row) override;
    void storeUpdate(const Row& before, Row& after) override;
    void storeDelete(const Row& row) override;
    Order order() const override;

private:
    // Whether the engine may store a written row otherwise than it was
    // given (a conversion by the column's affinity, a default, a trigger):
    // then it is read back.
    bool storesAsGiven(const Row& row) const;
    void readBack(Row& row);
    // Keeps a written row as the engine stored it.
    void keepWritten(Row& row);

    QString m_table;
    QString m_index;
    QStringList m_orderFields;
    // The fields and the statements that write them, as made for the
    // schema generation m_fieldsGeneration of the database (0: none).
    quint64 m_fieldsGeneration = 0;
    QList<FieldDef> m_fieldCache;
    QString m_insertSql, m_updateSql, m_readBackSql;
    QList<FieldDef> m_persistent;
    QList<Condition> m_range;
    // Of the table as last opened: the affinity of each field, and whether
    // triggers or defaults may change a written row.
    QByteArray m_affinities;
    bool m_rewrites = false;
};

// Opens a table on the rows of one key for a scope; closes it and forgets
// the range when the scope ends, however it ends.
class KeyRange {
public:
    KeyRange(Table& table, const QList<Condition>& key) : m_table(table) {
        m_table.close();
        m_table.setRange(key);
        try {
            m_table.open();
        } catch (...) {
            m_table.cancelRange();
            throw;
        }
    }
    ~KeyRange() {
        m_table.cancel();
        m_table.close();
        m_table.cancelRange();
    }
    KeyRange(const KeyRange&) = delete;
    KeyRange& operator=(const KeyRange&) = delete;

private:
    Table& m_table;
};

// A statement over the evaluation database. Lines are added and cleared as
// the forms build them; values go in as named parameters (":pnumero"), never
// as text. Results are read-only.
class Query : public Dataset {
    Q_OBJECT
public:
    explicit Query(Database* db, QObject* parent = nullptr);

    // Closes the query and forgets its statement and parameters.
    void clearSql();
    void addSql(const QString& line);
    void setSql(const QString& text);
    QString sql() const { return m_lines.join(QLatin1Char('\n')); }
    // Parameter names compare without regard to case.
    void setParam(const QString& name, const QVariant& value);
    // Runs a statement that returns no rows; returns the rows changed.
    int execSql();

protected:
    QList<FieldDef> readFields() override;
    QList<Row> readRows() override;
    void storeInsert(Row& row) override;
    void storeUpdate(const Row& before, Row& after) override;
    void storeDelete(const Row& row) override;

private:
    friend class ScratchQuery;
    QStringList m_lines;
    QVariantMap m_params;
    QList<FieldDef> m_resultFields;
    QList<Row> m_resultRows;
    // The statement and the schema generation the fields were last read for.
    QString m_fieldsSql;
    quint64 m_fieldsSchema = 0;
    bool m_taken = false;
};

// Takes a shared query (the data module's Qayu, Qayu2, Qayuzz, Qtemporal) for
// one use: closed and cleared when taken, and again when let go, however the
// scope ends. A query already taken is not taken again: two uses of one query
// at once would read each other's rows, so the second is an Error naming it.
class ScratchQuery {
public:
    explicit ScratchQuery(Query* query);
    ~ScratchQuery();
    ScratchQuery(ScratchQuery&& other) noexcept;
    ScratchQuery(const ScratchQuery&) = delete;
    ScratchQuery& operator=(const ScratchQuery&) = delete;
    ScratchQuery& operator=(ScratchQuery&&) = delete;

    Query* operator->() const { return m_query; }
    Query& operator*() const { return *m_query; }
    Query* get() const { return m_query; }

    // Lets the query go now, closed and cleared.
    void release();
    // Lets the query go as it stands, open with its rows.
    void leaveOpen();

private:
    Query* m_query;
};

// Rows held in memory only (client datasets): created open and empty from
// field definitions; index definitions order them.
class MemTable : public Dataset {
    Q_OBJECT
public:
    MemTable(const QList<FieldDef>& fields, QObject* parent = nullptr);
    void emptyDataSet();
    void clearIndexDefs();
    void addIndexDef(const QString& name, const QStringList& fields, bool descending = false);
    void setIndexName(const QString& name);

protected:
    QList<FieldDef> readFields() override { return m_defs; }
    QList<Row> readRows() override { return m_kept; }
    void storeInsert(Row& row) override;
    void storeUpdate(const Row& before, Row& after) override;
    void storeDelete(const Row& row) override;
    Order order() const override;

private:
    struct IndexDef {
        QString name;
        QStringList fields;
        bool descending = false;
    };
    QList<FieldDef> m_defs;
    QList<Row> m_kept;
    QList<IndexDef> m_indexes;
    QString m_indexName;
    qint64 m_nextRowid = 1;
};
