#include "data/Dataset.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "data/Database.h"
#include "platform/Error.h"
#include "platform/Numbers.h"

// ------------------------------------------------------------------ Dataset

Dataset::Dataset(Database* db, QObject* parent) : QObject(parent), m_db(db) {
    if (m_db) m_db->attach(this);
}

Dataset::~Dataset() {
    if (m_db) m_db->detach(this);
}

void Dataset::requireActive() const {
    if (m_state == State::Inactive)
        throw Error(QStringLiteral("No se puede realizar esta operación con el conjunto de datos "
                                   "«%1» cerrado.")
                        .arg(objectName()));
}

void Dataset::open() {
    if (active()) return;
    m_fields = readFields();
    m_rows = readRows();
    for (Row& r : m_rows) r.id = m_nextId++;
    m_state = State::Browse;
    rebuildVisible();
    emit stateChanged();
}

void Dataset::close() {
    if (!active()) return;
    removeVisible([](int) { return true; });
    m_state = State::Inactive;
    m_rows.clear();
    m_buffer.clear();
    m_current = -1;
    m_eof = true;
    emit stateChanged();
    emit currentChanged();
}

void Dataset::refresh() {
    requireActive();
    checkBrowse();
    const Bookmark mark = bookmark();
    const QList<Row> fresh = readRows();
    // Keep the identities of rows that are still there, so bookmarks hold.
    QHash<qint64, Bookmark> kept;
    for (const Row& old : m_rows)
        if (old.rowid != 0) kept.insert(old.rowid, old.id);
    QList<Row> rows;
    rows.reserve(fresh.size());
    QHash<Bookmark, int> place;
    for (Row r : fresh) {
        r.id = r.rowid != 0 ? kept.value(r.rowid) : 0;
        if (r.id == 0) r.id = m_nextId++;
        place.insert(r.id, int(rows.size()));
        rows.append(r);
    }
    // Rows that are gone leave the view; the others keep their place in it
    // while the new reading takes over, and may have changed.
    removeVisible([&](int row) { return !place.contains(m_rows.at(row).id); });
    for (int& row : m_visible) row = place.value(m_rows.at(row).id);
    m_rows = rows;
    m_current = -1;
    rebuildVisible();
    if (!m_visible.isEmpty()) emit rowsUpdated(0, int(m_visible.size()) - 1);
    gotoBookmark(mark);
}

bool Dataset::sameValue(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn) return an && bn;
    return valueText(a) == valueText(b);
}

bool Dataset::matches(const Row& row) const {
    if (m_master) {
        if (!m_master->active() || m_master->isEmpty()) return false;
        const int i = fieldIndex(m_masterField);
        if (i < 0 || !sameValue(row.values.value(i), m_master->value(m_masterField))) return false;
    }
    if (m_filtered) {
        for (const Condition& c : m_filter) {
            const int i = fieldIndex(c.field);
            if (i < 0) return false;
            if (!sameValue(row.values.value(i), c.value)) return false;
        }
    }
    return true;
}

void Dataset::rebuildVisible() {
    const Bookmark mark = m_current >= 0 ? m_rows.at(m_visible.at(m_current)).id : 0;
    QList<int> target;
    if (active()) {
        for (int i = 0; i < m_rows.size(); ++i)
            if (matches(m_rows.at(i))) target.append(i);
        sortRows(target);
    }
    showRows(target);
    int current = m_visible.isEmpty() ? -1 : 0;
    for (int i = 0; mark && i < m_visible.size(); ++i)
        if (m_rows.at(m_visible.at(i)).id == mark) current = i;
    setCurrent(current);
}

void Dataset::removeVisible(const std::function<bool(int row)>& leaves) {
    // Runs of leaving rows, from the last: each run is one step.
    for (int last = int(m_visible.size()) - 1; last >= 0; --last) {
        if (!leaves(m_visible.at(last))) continue;
        int first = last;
        while (first > 0 && leaves(m_visible.at(first - 1))) --first;
        emit rowsAboutToBeRemoved(first, last);
        m_visible.remove(first, last - first + 1);
        emit rowsRemoved(first, last);
        last = first;
    }
}

namespace {

// The places of the longest increasing run, not necessarily contiguous, of
// distinct values.
QSet<int> longestIncreasing(const QList<int>& values) {
    QList<int> tails;  // place of the smallest tail of an increasing run of each length
    QList<int> before(values.size(), -1);
    for (int i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values.at(i),
                                         [&](int place, int v) { return values.at(place) < v; });
        if (at != tails.begin()) before[i] = *(at - 1);
        if (at == tails.end())
            tails.append(i);
        else
            *at = i;
    }
    QSet<int> out;
    for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = before.at(i)) out.insert(i);
    return out;
}

}  // namespace

void Dataset::showRows(const QList<int>& target) {
    const QSet<int> wanted(target.begin(), target.end());
    removeVisible([&](int row) { return !wanted.contains(row); });

    // What stays is in the new order but for the rows that moved. One row
    // moves in place (a post that changes its place in the order); a new
    // order of many is a new set of rows.
    QHash<int, int> place;
    for (int i = 0; i < target.size(); ++i) place.insert(target.at(i), i);
    QList<int> order;
    order.reserve(m_visible.size());
    for (int row : m_visible) order.append(place.value(row));
    const QSet<int> staying = longestIncreasing(order);
    const int moving = int(m_visible.size()) - int(staying.size());
    if (moving > 1) {
        emit rowsAboutToBeReset();
        m_visible = target;
        emit rowsReset();
        return;
    }
    if (moving == 1) {
        int from = 0;
        while (staying.contains(from)) ++from;
        int to = 0;  // its place among the others
        for (int i = 0; i < order.size(); ++i)
            if (i != from && order.at(i) < order.at(from)) ++to;
        if (to != from) {
            emit rowAboutToBeMoved(from, to);
            m_visible.move(from, to);
            emit rowMoved(from, to);
        }
    }

    // The rows that come in, run by run: each run ends before the next row
    // that was there already.
    for (int first = 0; first < target.size(); ++first) {
        if (first < m_visible.size() && m_visible.at(first) == target.at(first)) continue;
        const int last = first < m_visible.size() ? place.value(m_visible.at(first)) - 1
                                                  : int(target.size()) - 1;
        emit rowsAboutToBeInserted(first, last);
        for (int i = first; i <= last; ++i) m_visible.insert(i, target.at(i));
        emit rowsInserted(first, last);
        first = last;
    }
}

void Dataset::setCurrent(int row) {
    m_current = row;
    m_eof = m_visible.isEmpty();
    emit currentChanged();
}

void Dataset::checkBrowse() {
    if (m_state == State::Edit || m_state == State::Insert) post();
}

void Dataset::first() {
    requireActive();
    checkBrowse();
    setCurrent(m_visible.isEmpty() ? -1 : 0);
}

void Dataset::last() {
    requireActive();
    checkBrowse();
    setCurrent(int(m_visible.size()) - 1);
}

void Dataset::next() {
    requireActive();
    checkBrowse();
    if (m_current + 1 < m_visible.size())
        setCurrent(m_current + 1);
    else
        m_eof = true;
}

void Dataset::moveTo(int row) {
    requireActive();
    checkBrowse();
    if (row < 0 || row >= m_visible.size()) return;
    setCurrent(row);
}

bool Dataset::locate(const QStringList& fields, const QVariantList& values) {
    requireActive();
    checkBrowse();
    QList<int> idx;
    for (const QString& f : fields) {
        const int i = fieldIndex(f);
        if (i < 0) throw Error(QStringLiteral("Campo «%1» no encontrado").arg(f));
        idx.append(i);
    }
    for (int r = 0; r < m_visible.size(); ++r) {
        const Row& row = m_rows.at(m_visible.at(r));
        bool all = true;
        for (int k = 0; k < idx.size() && all; ++k)
            all = sameValue(row.values.value(idx.at(k)), values.value(k));
        if (all) {
            setCurrent(r);
            return true;
        }
    }
    return false;
}

bool Dataset::locate(const QString& field, const QVariant& value) {
    return locate(QStringList{field}, QVariantList{value});
}

void Dataset::edit() {
    requireActive();
    if (m_state == State::Edit || m_state == State::Insert) return;
    if (m_current < 0) {
        insert();
        return;
    }
    m_buffer = m_rows.at(m_visible.at(m_current)).values;
    m_state = State::Edit;
    emit stateChanged();
}

void Dataset::insert() {
    requireActive();
    checkBrowse();
    m_buffer = QVariantList(m_fields.size());
    if (m_master && m_master->active() && !m_master->isEmpty()) {
        const int i = fieldIndex(m_masterField);
        if (i >= 0) m_buffer[i] = m_master->value(m_masterField);
    }
    m_state = State::Insert;
    emit stateChanged();
}

void Dataset::post() {
    if (m_state == State::Browse) return;
    requireActive();
    if (m_state == State::Insert) {
        Row row;
        row.values = m_buffer;
        storeInsert(row);
        row.id = m_nextId++;
        m_rows.append(row);
        m_state = State::Browse;
        m_buffer.clear();
        emit stateChanged();
        m_current = -1;
        rebuildVisible();
        gotoBookmark(row.id);
    } else {
        Row& stored = m_rows[m_visible.at(m_current)];
        Row after = stored;
        after.values = m_buffer;
        storeUpdate(stored, after);
        stored = after;
        m_state = State::Browse;
        m_buffer.clear();
        emit stateChanged();
        rebuildVisible();
        if (gotoBookmark(after.id)) emit rowsUpdated(m_current, m_current);
    }
}

void Dataset::cancel() {
    if (m_state != State::Edit && m_state != State::Insert) return;
    m_state = State::Browse;
    m_buffer.clear();
    emit stateChanged();
    emit currentChanged();
}

void Dataset::remove() {
    requireActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (m_current < 0) throw Error(QStringLiteral("No hay ningún registro que borrar."));
    const int at = m_visible.at(m_current);
    storeDelete(m_rows.at(at));
    const int place = m_current;
    // The row leaves the view, then the rows.
    emit rowsAboutToBeRemoved(place, place);
    m_visible.removeAt(place);
    for (int& row : m_visible)
        if (row > at) --row;
    m_rows.removeAt(at);
    emit rowsRemoved(place, place);
    m_current = -1;
    rebuildVisible();
    if (!m_visible.isEmpty()) setCurrent(std::min(place, int(m_visible.size()) - 1));
}

QStringList Dataset::fieldNames() const {
    QStringList out;
    for (const FieldDef& f : m_fields) out.append(f.name);
    return out;
}

int Dataset::fieldIndex(const QString& name) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const QVariantList* Dataset::currentValues() const {
    if (m_state == State::Edit || m_state == State::Insert) return &m_buffer;
    if (m_current < 0) return nullptr;
    return &m_rows.at(m_visible.at(m_current)).values;
}

QVariant Dataset::value(const QString& field) const {
    requireActive();
    const int i = fieldIndex(field);
    if (i < 0) throw Error(QStringLiteral("Campo «%1» no encontrado").arg(field));
    const QVariantList* values = currentValues();
    if (!values) return QVariant();
    const QVariant v = values->value(i);
    return v.isNull() ? QVariant() : v;
}

bool Dataset::isNull(const QString& field) const {
    const QVariant v = value(field);
    return v.isNull() || !v.isValid();
}

QString Dataset::valueText(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QString();
    if (v.typeId() == QMetaType::Double) return Numbers::toText(v.toDouble());
    return v.toString();
}

QString Dataset::text(const QString& field) const { return valueText(value(field)); }

int Dataset::integer(const QString& field) const {
    const QVariant v = value(field);
    if (v.isNull() || !v.isValid()) return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return 0;
        bool ok = false;
        const int n = s.toInt(&ok);
        if (!ok) throw Error(QStringLiteral("«%1» no es un valor entero válido").arg(s));
        return n;
    }
    return v.toInt();
}

double Dataset::number(const QString& field) const {
    const QVariant v = value(field);
    if (v.isNull() || !v.isValid()) return 0;
    if (v.typeId() == QMetaType::QString) return Numbers::parse(v.toString());
    return v.toDouble();
}

QVariant Dataset::valueAt(int row, const QString& field) const {
    requireActive();
    const int i = fieldIndex(field);
    if (i < 0) throw Error(QStringLiteral("Campo «%1» no encontrado").arg(field));
    if (row < 0 || row >= m_visible.size()) return QVariant();
    if (row == m_current && (m_state == State::Edit)) return m_buffer.value(i);
    return m_rows.at(m_visible.at(row)).values.value(i);
}

QString Dataset::textAt(int row, const QString& field) const {
    return valueText(valueAt(row, field));
}

QVariant Dataset::coerce(int i, const QVariant& value) const {
    if (value.isNull() || !value.isValid()) return QVariant();
    const FieldDef& f = m_fields.at(i);
    if (f.type == FieldDef::Text && f.width > 0 && value.typeId() == QMetaType::QString) {
        const QString s = value.toString();
        if (s.size() > f.width) return s.left(f.width);
    }
    return value;
}

void Dataset::setValue(const QString& field, const QVariant& value) {
    if (m_state != State::Edit && m_state != State::Insert)
        throw Error(QStringLiteral("El conjunto de datos «%1» no está en edición ni en inserción.")
                        .arg(objectName()));
    const int i = fieldIndex(field);
    if (i < 0) throw Error(QStringLiteral("Campo «%1» no encontrado").arg(field));
    m_buffer[i] = coerce(i, value);
}

void Dataset::setFilter(const QList<Condition>& conditions) {
    m_filter = conditions;
    if (m_filtered && active()) {
        checkBrowse();
        rebuildVisible();
    }
}

void Dataset::setFiltered(bool on) {
    if (m_filtered == on) return;
    if (active()) checkBrowse();
    m_filtered = on;
    if (active()) rebuildVisible();
}

void Dataset::setMaster(Dataset* master, const QString& field) {
    if (m_master) disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterField = field;
    if (m_master) {
        connect(m_master, &Dataset::currentChanged, this, &Dataset::onMasterMoved);
        connect(m_master, &QObject::destroyed, this, [this] { m_master = nullptr; });
    }
    if (active()) rebuildVisible();
}

void Dataset::onMasterMoved() {
    if (!active()) return;
    // A pending edit belongs to the row it was made on: post it before
    // following the master (a data-aware control does the same).
    if (m_state == State::Edit || m_state == State::Insert) {
        const int i = fieldIndex(m_masterField);
        if (m_state == State::Insert && i >= 0 && m_buffer.value(i).isNull())
            cancel();
        else
            post();
    }
    m_current = -1;
    rebuildVisible();
}

Dataset::Bookmark Dataset::bookmark() const {
    if (m_current < 0) return 0;
    return m_rows.at(m_visible.at(m_current)).id;
}

bool Dataset::gotoBookmark(Bookmark mark) {
    for (int i = 0; mark && i < m_visible.size(); ++i)
        if (m_rows.at(m_visible.at(i)).id == mark) {
            setCurrent(i);
            return true;
        }
    return false;
}

// -------------------------------------------------------------------- Table

Table::Table(Database* db, const QString& tableName, QObject* parent)
    : Dataset(db, parent), m_table(tableName) {}

void Table::setIndexName(const QString& name) {
    m_index = name;
    m_orderFields.clear();
    if (active()) rebuildVisible();
}

static FieldDef::Type typeOf(const QString& declared) {
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT"))) return FieldDef::Integer;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
        t.contains(QLatin1String("DOUB")))
        return FieldDef::Float;
    if (t.contains(QLatin1String("BLOB"))) return FieldDef::Blob;
    return FieldDef::Text;
}

QList<FieldDef> Table::readFields() {
    if (!database()) throw Error(QStringLiteral("Sin base de datos"));
    const QString name = database()->tableName(m_table);
    QList<FieldDef> all;
    const auto rows = database()->select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(name));
    const auto cols = database()->columns(name);
    for (int i = 0; i < rows.size(); ++i) {
        FieldDef f;
        f.name = rows.at(i).value(1).toString();
        f.type = typeOf(rows.at(i).value(2).toString());
        f.width = cols.value(i).width;
        all.append(f);
    }
    if (m_persistent.isEmpty()) return all;
    QList<FieldDef> out;
    for (const FieldDef& p : m_persistent) {
        auto it = std::find_if(all.cbegin(), all.cend(), [&](const FieldDef& f) {
            return f.name.compare(p.name, Qt::CaseInsensitive) == 0;
        });
        if (it == all.cend())
            throw Error(
                QStringLiteral("Campo «%1» no encontrado en la tabla «%2»").arg(p.name, name));
        FieldDef f = *it;
        if (p.width > 0) f.width = p.width;
        out.append(f);
    }
    return out;
}

static QString quoted(const QString& identifier) {
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QList<Dataset::Row> Table::readRows() {
    const QString name = database()->tableName(m_table);
    QStringList cols;
    for (const FieldDef& f : fields()) cols.append(quoted(f.name));
    // fields() is not set yet on the first open: read them again.
    if (cols.isEmpty())
        for (const FieldDef& f : readFields()) cols.append(quoted(f.name));
    m_orderFields.clear();
    if (!m_index.isEmpty()) {
        const auto idx = database()->select(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name = ? "
                           "COLLATE NOCASE AND name = ? COLLATE NOCASE"),
            {name, m_index});
        if (idx.isEmpty())
            throw Error(
                QStringLiteral("El índice «%1» no existe en la tabla «%2»").arg(m_index, name));
        const auto info = database()->select(
            QStringLiteral("PRAGMA index_info(%1)").arg(quoted(idx.first().value(0).toString())));
        for (const auto& r : info) m_orderFields.append(r.value(2).toString());
    }
    QStringList where;
    QVariantList params;
    for (const Condition& c : m_range) {
        if (c.value.isNull() || !c.value.isValid()) {
            where.append(quoted(c.field) + QStringLiteral(" IS NULL"));
        } else {
            where.append(quoted(c.field) + QStringLiteral(" = ?"));
            params.append(c.value);
        }
    }
    const QString filter = where.isEmpty()
                               ? QString()
                               : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    const auto rows = database()->select(QStringLiteral("SELECT rowid, %1 FROM %2%3 ORDER BY rowid")
                                             .arg(cols.join(','), quoted(name), filter),
                                         params);
    QList<Row> out;
    out.reserve(rows.size());
    for (const auto& r : rows) {
        Row row;
        row.rowid = r.value(0).toLongLong();
        row.values = r.mid(1);
        out.append(row);
    }
    return out;
}

// Order of two stored values as SQLite orders them: Null first, then
// numbers by value, then texts by their characters, then blobs.
int Dataset::compareValues(const QVariant& a, const QVariant& b) {
    const auto rank = [](const QVariant& v) {
        if (v.isNull() || !v.isValid()) return 0;
        switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UInt:
            case QMetaType::Double:
            case QMetaType::Bool:
                return 1;
            case QMetaType::QByteArray:
                return 3;
            default:
                return 2;
        }
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 0) return 0;
    if (ra == 1) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ra == 3) {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int c = a.toString().compare(b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void Dataset::sortByFields(QList<int>& rows, const QStringList& fields, bool descending) const {
    QList<int> idx;
    for (const QString& f : fields) idx.append(fieldIndex(f));
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (int i : idx) {
            if (i < 0) continue;
            const int c = compareValues(m_rows.at(a).values.value(i), m_rows.at(b).values.value(i));
            if (c) return descending ? c > 0 : c < 0;
        }
        return false;
    });
}

void Table::sortRows(QList<int>& rows) const {
    if (!m_orderFields.isEmpty()) sortByFields(rows, m_orderFields);
}

void Table::storeInsert(Row& row) {
    const QString name = database()->tableName(m_table);
    QStringList cols, marks;
    for (const FieldDef& f : fields()) {
        cols.append(quoted(f.name));
        marks.append(QStringLiteral("?"));
    }
    database()->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(quoted(name), cols.join(','), marks.join(',')),
                     row.values);
    const auto id = database()->select(QStringLiteral("SELECT last_insert_rowid()"));
    row.rowid = id.value(0).value(0).toLongLong();
    // Read the row back as stored (types as the table keeps them).
    const auto stored = database()->select(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(cols.join(','), quoted(name)),
        {row.rowid});
    if (!stored.isEmpty()) row.values = stored.first();
}

void Table::storeUpdate(const Row& before, Row& after) {
    const QString name = database()->tableName(m_table);
    QStringList sets;
    QVariantList params;
    QStringList cols;
    for (int i = 0; i < fields().size(); ++i) {
        cols.append(quoted(fields().at(i).name));
        sets.append(quoted(fields().at(i).name) + QStringLiteral(" = ?"));
        params.append(after.values.value(i));
    }
    params.append(before.rowid);
    database()->exec(
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoted(name), sets.join(',')),
        params);
    const auto stored = database()->select(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(cols.join(','), quoted(name)),
        {before.rowid});
    if (!stored.isEmpty()) after.values = stored.first();
}

void Table::storeDelete(const Row& row) {
    const QString name = database()->tableName(m_table);
    database()->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(name)),
                     {row.rowid});
}

void Table::emptyTable() {
    const QString name = database()->tableName(m_table);
    database()->exec(QStringLiteral("DELETE FROM %1").arg(quoted(name)));
    if (active()) refresh();
}

// -------------------------------------------------------------------- Query

Query::Query(Database* db, QObject* parent) : Dataset(db, parent) {}

void Query::clearSql() {
    close();
    m_lines.clear();
    m_params.clear();
}

void Query::addSql(const QString& line) {
    close();
    m_lines.append(line);
}

void Query::setSql(const QString& text) {
    clearSql();
    m_lines = QStringList{text};
}

void Query::setParam(const QString& name, const QVariant& value) {
    QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    m_params.insert(key, value);
}

int Query::execSql() {
    if (!database()) throw Error(QStringLiteral("Sin base de datos"));
    close();
    Statement st(*database(), sql());
    st.bindNamed(m_params);
    while (st.step()) {
    }
    return database()->select(QStringLiteral("SELECT changes()")).value(0).value(0).toInt();
}

QList<FieldDef> Query::readFields() {
    if (!database()) throw Error(QStringLiteral("Sin base de datos"));
    Statement st(*database(), sql());
    st.bindNamed(m_params);
    m_resultFields.clear();
    m_resultRows.clear();
    for (int i = 0; i < st.columnCount(); ++i) {
        FieldDef f;
        f.name = st.columnName(i);
        m_resultFields.append(f);
    }
    while (st.step()) {
        Row row;
        for (int i = 0; i < st.columnCount(); ++i) row.values.append(st.value(i));
        m_resultRows.append(row);
    }
    return m_resultFields;
}

QList<Dataset::Row> Query::readRows() {
    // open() reads fields first; the rows come from the same run of the statement.
    if (m_resultFields.isEmpty() && m_resultRows.isEmpty()) readFields();
    QList<Row> rows;
    rows.swap(m_resultRows);
    m_resultFields.clear();
    if (rows.isEmpty() && active()) {  // refresh(): run the statement again
        readFields();
        rows.swap(m_resultRows);
        m_resultFields.clear();
    }
    return rows;
}

static void readOnly(const QString& name) {
    throw Error(QStringLiteral("El conjunto de datos «%1» es de solo lectura.").arg(name));
}

void Query::storeInsert(Row&) { readOnly(objectName()); }
void Query::storeUpdate(const Row&, Row&) { readOnly(objectName()); }
void Query::storeDelete(const Row&) { readOnly(objectName()); }

// ------------------------------------------------------------- ScratchQuery

ScratchQuery::ScratchQuery(Query* query) : m_query(query) {
    if (m_query->m_taken)
        throw Error(QStringLiteral("La consulta «%1» ya está en uso.").arg(m_query->objectName()));
    m_query->m_taken = true;
    m_query->clearSql();
}

ScratchQuery::ScratchQuery(ScratchQuery&& other) noexcept : m_query(other.m_query) {
    other.m_query = nullptr;
}

ScratchQuery::~ScratchQuery() {
    try {
        release();
    } catch (...) {
        // Closing a query read into memory does not fail; nothing to report.
    }
}

void ScratchQuery::release() {
    if (!m_query) return;
    Query* q = m_query;
    m_query = nullptr;
    q->m_taken = false;
    q->clearSql();
}

void ScratchQuery::leaveOpen() {
    if (!m_query) return;
    m_query->m_taken = false;
    m_query = nullptr;
}

// ----------------------------------------------------------------- MemTable

MemTable::MemTable(const QList<FieldDef>& fields, QObject* parent)
    : Dataset(nullptr, parent), m_defs(fields) {
    open();
}

void MemTable::emptyDataSet() {
    m_kept.clear();
    if (active()) refresh();
}

void MemTable::storeInsert(Row& row) {
    row.rowid = m_nextRowid++;
    m_kept.append(row);
}

void MemTable::storeUpdate(const Row& before, Row& after) {
    for (Row& r : m_kept)
        if (r.rowid == before.rowid) r.values = after.values;
}

void MemTable::storeDelete(const Row& row) {
    m_kept.removeIf([&](const Row& r) { return r.rowid == row.rowid; });
}

void MemTable::clearIndexDefs() {
    m_indexes.clear();
    m_indexName.clear();
    if (active()) rebuildVisible();
}

void MemTable::addIndexDef(const QString& name, const QStringList& fields, bool descending) {
    m_indexes.append({name, fields, descending});
}

void MemTable::setIndexName(const QString& name) {
    m_indexName = name;
    if (active()) rebuildVisible();
}

void MemTable::sortRows(QList<int>& rows) const {
    auto it = std::find_if(m_indexes.cbegin(), m_indexes.cend(), [&](const IndexDef& d) {
        return d.name.compare(m_indexName, Qt::CaseInsensitive) == 0;
    });
    if (m_indexName.isEmpty() || it == m_indexes.cend()) return;
    sortByFields(rows, it->fields, it->descending);
}
