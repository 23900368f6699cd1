/*
 * Holds the rows of a table, a query or an in-memory list in memory (m_rows) together with a view
 * (m_visible), which lists the places in m_rows of the rows that pass the master link and the
 * filter, sorted by order(), and a current place in that view. Moving, editing, inserting, posting
 * and removing all work on the view; post and remove hand the row to storeInsert, storeUpdate or
 * storeDelete, which Table writes through the Database, Query refuses and MemTable keeps in its
 * own list. Every change to the view is announced with the smallest signal that describes it (rows
 * inserted, removed, moved, updated, or a reset), so a model over the view can follow it step by
 * step. Each row carries an id that serves as its bookmark, and refresh keeps that id for rows
 * whose rowid is still present. open() reads the fields before the rows, because readRows relies
 * on them.
 */
#include "data/Dataset.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>

#include "data/Database.h"
#include "platform/Error.h"
#include "platform/Numbers.h"

// ------------------------------------------------------------------ Dataset

Dataset::Dataset(Database* db, QObject* parent) : QObject(parent), m_db(db) {
    // Registers with the database, so that the database's disconnect() can reach and close this
    // dataset.
    if (m_db) m_db->attach(this);
}

Dataset::~Dataset() {
    // Removes the registration so that the database keeps no pointer to a destroyed dataset.
    if (m_db) m_db->detach(this);
}

void Dataset::requireActive() const {
    // Only Inactive counts as closed; Browse, Edit and Insert all pass this check.
    if (m_state == State::Inactive)
        throw Error(QStringLiteral("No se puede realizar esta operación con el conjunto de datos "
                                   "«%1» cerrado.")
                        .arg(objectName()));
}

void Dataset::open() {
    // A second open() reads nothing again and emits nothing.
    if (active()) return;
    // The fields come first: Table::readRows names its columns from fields(), and Query reads both
    // from the same run of its statement.
    setFields(readFields());
    m_rows = readRows();
    // Ids come from a counter that only grows and that close() does not reset, so a bookmark taken
    // before a close never matches a row read afterwards.
    for (Row& r : m_rows) r.id = m_nextId++;
    m_state = State::Browse;
    // The view is empty here, so showRows announces every row as one inserted run and the current
    // row becomes the first.
    rebuildVisible();
    emit stateChanged();
}

void Dataset::close() {
    if (!active()) return;
    // aboutToMove lets each detail dataset post or cancel its pending edit (postForMaster is
    // connected to it). This dataset's own pending edit is not posted.
    emit aboutToMove();
    // Every shown row leaves through one removal signal, before the rows themselves are freed.
    removeVisible([](int) { return true; });
    m_state = State::Inactive;
    // The room of the lists goes too (clear() would keep it): a closed
    // table of a whole school would hold megabytes.
    m_rows = QList<Row>();
    m_visible = QList<int>();
    m_buffer.clear();
    // No current row and end of data; currentMoved then tells the controls, or marks the move for
    // enableControls.
    m_current = -1;
    m_eof = true;
    emit stateChanged();
    currentMoved();
}

void Dataset::refresh() {
    // checkBrowse posts any pending edit first, so the fresh reading already holds it.
    requireActive();
    checkBrowse();
    const Bookmark mark = bookmark();
    const QList<Row> fresh = readRows();
    // Keep the identities of rows that are still there, so bookmarks hold.
    QHash<qint64, Bookmark> kept;
    // A rowid of 0 means the row has none (a Query's rows, for example); such rows get new ids, so
    // a bookmark in a query does not survive a refresh.
    for (const Row& old : m_rows)
        if (old.rowid != 0) kept.insert(old.rowid, old.id);
    QList<Row> rows;
    rows.reserve(fresh.size());
    QHash<Bookmark, int> place;
    for (Row r : fresh) {
        // Example: an old row with rowid 17 and id 4 gives id 4 to the fresh row with rowid 17,
        // while a fresh rowid 18 takes the next id from the counter.
        r.id = r.rowid != 0 ? kept.value(r.rowid) : 0;
        if (r.id == 0) r.id = m_nextId++;
        // Maps each id to the row's place in the new list.
        place.insert(r.id, int(rows.size()));
        rows.append(r);
    }
    // Rows that are gone leave the view; the others keep their place in it
    // while the new reading takes over, and may have changed.
    removeVisible([&](int row) { return !place.contains(m_rows.at(row).id); });
    // Translates each remaining view entry from its old place to its new one. This must happen
    // before m_rows is replaced, since m_rows.at(row) has to be the old row here.
    for (int& row : m_visible) row = place.value(m_rows.at(row).id);
    m_rows = rows;
    // With no current row, rebuildVisible does not look up a place that the new list may no longer
    // hold; the bookmark below sets the current row again.
    m_current = -1;
    rebuildVisible();
    // rebuildVisible reports only changes in which rows are shown and in what order; the values of
    // rows that stayed may also have changed, so every shown row is marked updated.
    if (!m_visible.isEmpty()) emit rowsUpdated(0, int(m_visible.size()) - 1);
    // When the row is gone, the current row stays where rebuildVisible put it, which is the first
    // row.
    gotoBookmark(mark);
}

// Null and invalid are equal to each other and to nothing else. Other values compare by valueText,
// so the integer 5 and the text "5" are the same value, and a double compares by its
// Numbers::toText form.
bool Dataset::sameValue(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn) return an && bn;
    return valueText(a) == valueText(b);
}

// A detail whose master is closed or empty shows no rows; so does one whose master field it lacks.
// The filter conditions must all hold (AND), and a condition on an unknown field matches nothing.
bool Dataset::matches(const Row& row, const QVariant& masterValue) const {
    if (m_master) {
        if (!m_master->active() || m_master->isEmpty()) return false;
        const int i = fieldIndex(m_masterField);
        if (i < 0 || !sameValue(cell(row, i), masterValue)) return false;
    }
    if (m_filtered) {
        for (const Condition& c : m_filter) {
            const int i = fieldIndex(c.field);
            if (i < 0) return false;
            if (!sameValue(cell(row, i), c.value)) return false;
        }
    }
    return true;
}

// Takes a snapshot of what decides the view. rebuildVisible keeps it in m_shown, and placePosted
// compares it with the current state to see whether the view can be patched in place.
Dataset::Shown Dataset::shownNow() const {
    Shown s;
    s.active = active();
    if (!s.active) return s;
    s.order = order();
    s.masterRow = m_master && m_master->active() && !m_master->isEmpty();
    if (s.masterRow) s.masterValue = m_master->value(m_masterField);
    return s;
}

// The first field that differs decides; descending reverses the result for all of the fields
// together.
int Dataset::compareRows(const Order& order, int a, int b) const {
    for (int field : order.fields) {
        const int c = compareCells(m_rows.at(a), m_rows.at(b), field);
        if (c) return order.descending ? -c : c;
    }
    return 0;
}

void Dataset::rebuildVisible() {
    // Remembers the current row's id (0 when there is none) before the view changes.
    const Bookmark mark = m_current >= 0 ? m_rows.at(m_visible.at(m_current)).id : 0;
    QList<int> target;
    // Updates the snapshot that placePosted compares against later.
    m_shown = shownNow();
    if (m_shown.active) {
        for (int i = 0; i < m_rows.size(); ++i)
            if (matches(m_rows.at(i), m_shown.masterValue)) target.append(i);
        const Order& order = m_shown.order;
        // Sorting runs only when the view is out of order, which costs O(n) to check. stable_sort
        // keeps rows that compare equal in m_rows order, and for a Table that is rowid order.
        const auto before = [&](int a, int b) { return compareRows(order, a, b) < 0; };
        // Rows read in the index's order are mostly in order already.
        if (!order.fields.isEmpty() && !std::is_sorted(target.begin(), target.end(), before))
            std::stable_sort(target.begin(), target.end(), before);
    }
    // A closed dataset gets an empty target, which empties the view.
    showRows(target);
    // The current row is the first row, unless the remembered row is still shown, in which case it
    // is that row.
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
        // The loop's --last continues the scan just before the removed run.
        last = first;
    }
}

namespace {

// The places of the longest increasing run, not necessarily contiguous, of
// distinct values.
QSet<int> longestIncreasing(const QList<int>& values) {
    // Patience sorting: a binary search finds where each value extends or improves a run, and
    // before[] links each place to the run's previous place.
    QList<int> tails;  // place of the smallest tail of an increasing run of each length
    QList<int> before(values.size(), -1);
    for (int i = 0; i < values.size(); ++i) {
        // The lower bound by value makes the run strictly increasing; the values here are distinct
        // anyway.
        const auto at = std::lower_bound(tails.begin(), tails.end(), values.at(i),
                                         [&](int place, int v) { return values.at(place) < v; });
        if (at != tails.begin()) before[i] = *(at - 1);
        if (at == tails.end())
            tails.append(i);
        else
            *at = i;
    }
    QSet<int> out;
    // Follows the links back from the end of the longest run. Example: the values [2,0,1,3] give
    // the places {1,2,3}, so only place 0 is outside the run. Empty input gives an empty set.
    for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = before.at(i)) out.insert(i);
    return out;
}

}  // namespace

// Brings the view to `target` with as few signals as possible: first the rows that leave are
// removed, then at most one row is moved, then the new rows are inserted run by run. When more
// than one row would have to move, the view is reset instead.
void Dataset::showRows(const QList<int>& target) {
    // Nothing shown yet (a dataset opening): every row comes in, in one run.
    if (m_visible.isEmpty()) {
        if (target.isEmpty()) return;
        emit rowsAboutToBeInserted(0, int(target.size()) - 1);
        m_visible = target;
        emit rowsInserted(0, int(target.size()) - 1);
        return;
    }
    // The rows that stay; every other row leaves before the order is compared.
    const QSet<int> wanted(target.begin(), target.end());
    removeVisible([&](int row) { return !wanted.contains(row); });

    // What stays is in the new order but for the rows that moved. One row
    // moves in place (a post that changes its place in the order); a new
    // order of many is a new set of rows.
    QHash<int, int> place;
    // Maps each row of m_rows to its place in the target.
    for (int i = 0; i < target.size(); ++i) place.insert(target.at(i), i);
    QList<int> order;
    order.reserve(m_visible.size());
    // The target place of each remaining row. Rows that form a longest increasing run stay where
    // they are, and the rest have to move.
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
        // The one row outside the run; its place in m_visible is the first place not in `staying`.
        int from = 0;
        while (staying.contains(from)) ++from;
        int to = 0;  // its place among the others
        // Counts the others that come before it in the target. Example: the order [1,2,0] moves
        // place 2 to place 0.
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
        // After the move, m_visible is an ordered subsequence of target, so a place where the two
        // agree is a row that was already shown.
        if (first < m_visible.size() && m_visible.at(first) == target.at(first)) continue;
        // The run of new rows ends just before the target place of the next shown row, or at the
        // end of the target. Example: with target [x,a,y,z,b] and view [a,b], it inserts x at
        // (0,0) and then y and z at (2,3).
        const int last = first < m_visible.size() ? place.value(m_visible.at(first)) - 1
                                                  : int(target.size()) - 1;
        emit rowsAboutToBeInserted(first, last);
        for (int i = first; i <= last; ++i) m_visible.insert(i, target.at(i));
        emit rowsInserted(first, last);
        // The loop's ++first goes on after the inserted run.
        first = last;
    }
}

// Puts one posted row into the view without a rebuild: `from` is its place in the view, or -1 for
// a new row. It returns false when the order, the master row or the master value has changed since
// the last rebuild, and the caller then rebuilds the view.
bool Dataset::placePosted(int row, int from) {
    const Shown now = shownNow();
    if (!now.active || !m_shown.active || !(now.order == m_shown.order) ||
        now.masterRow != m_shown.masterRow ||
        (now.masterRow && !sameValue(now.masterValue, m_shown.masterValue)))
        return false;
    // A row that no longer matches leaves the view. For a new row that does not match, nothing is
    // emitted, but the current row still becomes the first row.
    if (!matches(m_rows.at(row), now.masterValue)) {
        // Out of the view: the current row is the first, as after a rebuild.
        if (from >= 0) {
            emit rowsAboutToBeRemoved(from, from);
            m_visible.removeAt(from);
            emit rowsRemoved(from, from);
        }
        setCurrent(m_visible.isEmpty() ? -1 : 0);
        return true;
    }
    // The view is ordered by the key and then by the place among the rows;
    // the row's place is found among the others by binary search.
    const auto less = [&](int a, int b) {
        const int c = compareRows(now.order, a, b);
        return c ? c < 0 : a < b;
    };
    const auto begin = m_visible.cbegin();
    int to;
    if (from < 0) {
        to = int(std::lower_bound(begin, m_visible.cend(), row, less) - begin);
        emit rowsAboutToBeInserted(to, to);
        m_visible.insert(to, row);
        emit rowsInserted(to, to);
    } else {
        // Searches the rows before the row's old place first; when the row belongs there, it
        // searches the rows after it and adds the offset. Example: with keys [1,3,5,7] and the row
        // at place 1 changed to 6, to becomes 2 and the view reads [1,5,6,7].
        to = int(std::lower_bound(begin, begin + from, row, less) - begin);
        if (to == from)
            to += int(std::lower_bound(begin + from + 1, m_visible.cend(), row, less) -
                      (begin + from + 1));
        if (to != from) {
            emit rowAboutToBeMoved(from, to);
            m_visible.move(from, to);
            emit rowMoved(from, to);
        }
    }
    setCurrent(to);
    // Only an edited row needs rowsUpdated for its new values; a new row has already been
    // announced by rowsInserted.
    if (from >= 0) emit rowsUpdated(to, to);
    return true;
}

// Sets m_eof only when the view is empty; next() at the last row sets it without moving.
void Dataset::setCurrent(int row) {
    m_current = row;
    m_eof = m_visible.isEmpty();
    currentMoved();
}

// While m_controlsDisabled is above zero, the move is only recorded; enableControls emits it once.
void Dataset::currentMoved() {
    if (m_controlsDisabled > 0)
        m_movedWhileDisabled = true;
    else
        emit currentChanged();
}

void Dataset::enableControls() {
    // An enable at zero does nothing. Only the enable that brings the count down to zero emits,
    // and only when the current row moved meanwhile.
    if (m_controlsDisabled == 0 || --m_controlsDisabled > 0) return;
    if (std::exchange(m_movedWhileDisabled, false)) emit currentChanged();
}

void Dataset::checkBrowse() {
    // Every move posts a pending edit first; a post that throws stops the move. aboutToMove then
    // lets detail datasets post theirs.
    if (m_state == State::Edit || m_state == State::Insert) post();
    emit aboutToMove();
}

void Dataset::first() {
    requireActive();
    checkBrowse();
    setCurrent(m_visible.isEmpty() ? -1 : 0);
}

void Dataset::last() {
    requireActive();
    checkBrowse();
    // On an empty view this gives -1, meaning no current row.
    setCurrent(int(m_visible.size()) - 1);
}

void Dataset::next() {
    requireActive();
    checkBrowse();
    // At the last row the current row stays and only m_eof is set, so a loop that calls next()
    // until eof reads each row once.
    if (m_current + 1 < m_visible.size())
        setCurrent(m_current + 1);
    else
        m_eof = true;
}

void Dataset::moveTo(int row) {
    requireActive();
    checkBrowse();
    // A place outside the view is ignored after the pending edit has been posted.
    if (row < 0 || row >= m_visible.size()) return;
    setCurrent(row);
}

// Searches the view in view order and stops at the first match. An unknown field throws before the
// search; a missing value compares as Null. Matching uses sameValue, so 5 finds "5". When nothing
// matches, the current row does not change.
bool Dataset::locate(const QStringList& fields, const QVariantList& values) {
    requireActive();
    checkBrowse();
    QList<int> idx;
    for (const QString& f : fields) idx.append(requireField(f));
    for (int r = 0; r < m_visible.size(); ++r) {
        const Row& row = m_rows.at(m_visible.at(r));
        bool all = true;
        for (int k = 0; k < idx.size() && all; ++k)
            all = sameValue(cell(row, idx.at(k)), values.value(k));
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
    // With no current row there is nothing to edit, so a new row is started instead.
    if (m_current < 0) {
        insert();
        return;
    }
    const Row& row = m_rows.at(m_visible.at(m_current));
    // A row without stored bytes edits its own values; a stored row is unpacked into one value per
    // field.
    if (row.stored.isEmpty()) {
        m_buffer = row.values;
    } else {
        m_buffer.clear();
        m_buffer.reserve(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i) m_buffer.append(row.stored.value(i));
    }
    m_state = State::Edit;
    emit stateChanged();
}

void Dataset::insert() {
    requireActive();
    // Any pending edit is posted before the buffer is reused.
    checkBrowse();
    // Emptied in place: the buffer keeps its room from one new row to the next.
    m_buffer.clear();
    // One Null per field.
    m_buffer.resize(m_fields.size());
    // A new row of a detail takes the master's current value in the master field, so that it shows
    // under that master.
    if (m_master && m_master->active() && !m_master->isEmpty()) {
        const int i = fieldIndex(m_masterField);
        if (i >= 0) m_buffer[i] = m_master->value(m_masterField);
    }
    m_state = State::Insert;
    emit stateChanged();
}

void Dataset::post() {
    // Nothing is pending while browsing.
    if (m_state == State::Browse) return;
    requireActive();
    if (m_state == State::Insert) {
        Row row;
        row.values = m_buffer;
        // The row is stored before the state changes: when storeInsert throws, the dataset stays
        // in Insert with the buffer intact.
        storeInsert(row);
        m_state = State::Browse;
        m_buffer.clear();
        // A write-only dataset does not keep the row: it gets no id, m_rows does not grow, and the
        // view stays as it was.
        if (m_writeOnly) {
            emit stateChanged();
            currentMoved();
            return;
        }
        row.id = m_nextId++;
        m_rows.append(row);
        emit stateChanged();
        // The new row is last in m_rows. When the view cannot be patched, the view is rebuilt with
        // no current row and the new row is found again by its id.
        if (placePosted(int(m_rows.size()) - 1, -1)) return;
        m_current = -1;
        rebuildVisible();
        gotoBookmark(row.id);
    } else {
        const int place = m_current;
        Row& stored = m_rows[m_visible.at(place)];
        // The copy takes the buffer's values and loses the stored bytes, so the new values are
        // what the row shows until keepWritten replaces them.
        Row after = stored;
        after.values = m_buffer;
        after.stored = StoredRow();
        // When storeUpdate throws, the row in m_rows keeps its old contents and the dataset stays
        // in Edit.
        storeUpdate(stored, after);
        stored = after;
        m_state = State::Browse;
        m_buffer.clear();
        emit stateChanged();
        if (placePosted(m_visible.at(place), place)) return;
        rebuildVisible();
        // The row may have left the view; it is marked updated only when it is still shown.
        if (gotoBookmark(after.id)) emit rowsUpdated(m_current, m_current);
    }
}

void Dataset::cancel() {
    // The buffer is dropped and nothing is stored; currentMoved lets the controls show the stored
    // values again.
    if (m_state != State::Edit && m_state != State::Insert) return;
    m_state = State::Browse;
    m_buffer.clear();
    emit stateChanged();
    currentMoved();
}

void Dataset::remove() {
    requireActive();
    // Removing a row that was never posted only cancels it.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // A pending edit is discarded, not posted, before its row is deleted.
    cancel();
    if (m_current < 0) throw Error(QStringLiteral("No hay ningún registro que borrar."));
    const int at = m_visible.at(m_current);
    // The row is deleted from the store first; when that throws, the view and the rows stay as
    // they were.
    storeDelete(m_rows.at(at));
    const int place = m_current;
    // The row leaves the view, then the rows.
    emit rowsAboutToBeRemoved(place, place);
    m_visible.removeAt(place);
    // The rows after the removed one shift down one place in m_rows, so the places that point at
    // them shift down too.
    for (int& row : m_visible)
        if (row > at) --row;
    m_rows.removeAt(at);
    emit rowsRemoved(place, place);
    m_current = -1;
    rebuildVisible();
    // The current row stays at the same place, or moves to the last row when the last row was
    // removed: removing place 2 of 3 rows leaves place 1 current.
    if (!m_visible.isEmpty()) setCurrent(std::min(place, int(m_visible.size()) - 1));
}

QStringList Dataset::fieldNames() const {
    QStringList out;
    for (const FieldDef& f : m_fields) out.append(f.name);
    return out;
}

// The lists share their data when Table hands back its cached list or Query its known one, and the
// name lookup then stays as it is.
void Dataset::setFields(const QList<FieldDef>& fields) {
    // The same fields as before: their lookup stands.
    if (!fields.isEmpty() && fields.constData() == m_fields.constData() &&
        fields.size() == m_fields.size())
        return;
    m_fields = fields;
    m_exactNames.clear();
    m_foldedNames.clear();
    for (int i = 0; i < m_fields.size(); ++i) {
        // Exact names map to their own place; a folded name keeps the first field that has it.
        m_exactNames.insert(m_fields.at(i).name, i);
        const QString folded = m_fields.at(i).name.toCaseFolded();
        if (!m_foldedNames.contains(folded)) m_foldedNames.insert(folded, i);
    }
    // A name that two fields share in other cases reaches the first of them.
    for (auto it = m_exactNames.begin(); it != m_exactNames.end(); ++it)
        it.value() = m_foldedNames.value(it.key().toCaseFolded());
}

// An exact spelling is found first, then a case-folded one; the result is -1 when neither is
// found.
int Dataset::fieldIndex(const QString& name) const {
    const auto exact = m_exactNames.constFind(name);
    if (exact != m_exactNames.cend()) return exact.value();
    return m_foldedNames.value(name.toCaseFolded(), -1);
}

int Dataset::requireField(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) throw Error(QStringLiteral("Campo «%1» no encontrado").arg(name));
    return i;
}

// In Edit or Insert the buffer is set and no row is returned; in Browse the current row is
// returned, or null when there is none.
const Dataset::Row* Dataset::currentRow(const QVariantList** buffer) const {
    *buffer = nullptr;
    if (m_state == State::Edit || m_state == State::Insert) {
        *buffer = &m_buffer;
        return nullptr;
    }
    if (m_current < 0) return nullptr;
    return &m_rows.at(m_visible.at(m_current));
}

QVariant Dataset::value(const QString& field) const {
    requireActive();
    return valueOf(requireField(field));
}

// Stored bytes are read field by field; otherwise the buffer or the row's values are used. A Null
// that has a type comes back as an invalid QVariant, so that callers meet one kind of Null.
QVariant Dataset::valueOf(int i) const {
    const QVariantList* buffer = nullptr;
    const Row* row = currentRow(&buffer);
    if (row && !row->stored.isEmpty()) return row->stored.value(i);
    const QVariant v = buffer ? buffer->value(i) : (row ? row->values.value(i) : QVariant());
    return v.isNull() ? QVariant() : v;
}

void Dataset::requirePlace(int field) const {
    requireActive();
    // The message names the field's number, because a number is all the caller gave.
    if (field < 0 || field >= m_fields.size())
        throw Error(QStringLiteral("Campo «%1» no encontrado").arg(field));
}

bool Dataset::isNull(const QString& field) const {
    requireActive();
    return isNull(requireField(field));
}

bool Dataset::isNull(int field) const {
    requirePlace(field);
    const QVariantList* buffer = nullptr;
    const Row* row = currentRow(&buffer);
    // The stored type is checked without building a QVariant.
    if (row && !row->stored.isEmpty()) return row->stored.type(field) == StoredRow::Null;
    const QVariant v = valueOf(field);
    return v.isNull() || !v.isValid();
}

QString Dataset::valueText(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QString();
    // Doubles use Numbers::toText, the same text that sameValue compares.
    if (v.typeId() == QMetaType::Double) return Numbers::toText(v.toDouble());
    return v.toString();
}

QString Dataset::text(const QString& field) const {
    requireActive();
    return text(requireField(field));
}

QString Dataset::text(int field) const {
    requirePlace(field);
    const QVariantList* buffer = nullptr;
    const Row* row = currentRow(&buffer);
    // Straight from the engine's bytes: most reads are texts.
    if (row && row->stored.type(field) == StoredRow::Text) {
        const QByteArrayView b = row->stored.bytes(field);
        return QString::fromUtf8(b.data(), b.size());
    }
    return valueText(valueOf(field));
}

// Null gives 0; a text is trimmed, an empty text gives 0, and any other text that is not a whole
// number throws (" 12 " gives 12, "12,5" throws). Other types convert through toInt.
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
    // Texts go through Numbers::parse; Null gives 0.
    if (v.typeId() == QMetaType::QString) return Numbers::parse(v.toString());
    return v.toDouble();
}

QVariant Dataset::valueAt(int row, const QString& field) const {
    requireActive();
    const int i = requireField(field);
    // A place outside the view gives an invalid value.
    if (row < 0 || row >= m_visible.size()) return QVariant();
    // The row being edited shows its buffer. A row being inserted is not in the view, so Insert
    // needs no case here.
    if (row == m_current && (m_state == State::Edit)) return m_buffer.value(i);
    return cell(m_rows.at(m_visible.at(row)), i);
}

QString Dataset::textAt(int row, const QString& field) const {
    return valueText(valueAt(row, field));
}

// Null becomes invalid. A text longer than a Text field's width is cut to the width: 12 characters
// in a field of width 10 keep the first 10.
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
    const int i = requireField(field);
    // The buffer holds one entry per field, as edit() and insert() build it.
    m_buffer[i] = coerce(i, value);
}

void Dataset::setFilter(const QList<Condition>& conditions) {
    // The conditions are always replaced; the view changes now only while filtering is on,
    // otherwise at setFiltered(true).
    m_filter = conditions;
    if (m_filtered && active()) {
        checkBrowse();
        rebuildVisible();
    }
}

void Dataset::setFiltered(bool on) {
    if (m_filtered == on) return;
    // A pending edit is posted under the old view before the view changes.
    if (active()) checkBrowse();
    m_filtered = on;
    if (active()) rebuildVisible();
}

void Dataset::setMaster(Dataset* master, const QString& field) {
    // Every connection from the old master to this dataset goes.
    if (m_master) disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterField = field;
    if (m_master) {
        // Before the master moves, this dataset posts its pending edit; after the master moves, it
        // rebuilds its view. When the master is destroyed, the pointer is cleared.
        connect(m_master, &Dataset::aboutToMove, this, &Dataset::postForMaster);
        connect(m_master, &Dataset::currentChanged, this, &Dataset::onMasterMoved);
        connect(m_master, &QObject::destroyed, this, [this] { m_master = nullptr; });
    }
    if (active()) rebuildVisible();
}

void Dataset::postForMaster() {
    if (!active()) return;
    // A pending edit belongs to the row it was made on: post it before
    // following the master (a data-aware control does the same).
    if (m_state == State::Edit || m_state == State::Insert) {
        const int i = fieldIndex(m_masterField);
        // A new row with no value in the master field is dropped instead of being stored without
        // one.
        if (m_state == State::Insert && i >= 0 && m_buffer.value(i).isNull())
            cancel();
        else
            post();
    }
}

void Dataset::onMasterMoved() {
    if (!active()) return;
    postForMaster();
    // The view is rebuilt for the master's new row with no current row, so the first detail row
    // becomes current.
    m_current = -1;
    rebuildVisible();
}

Dataset::Bookmark Dataset::bookmark() const {
    // 0 means no row; gotoBookmark treats 0 as a bookmark that matches nothing.
    if (m_current < 0) return 0;
    return m_rows.at(m_visible.at(m_current)).id;
}

bool Dataset::gotoBookmark(Bookmark mark) {
    // Searches the view linearly; when the row is not found, the current row does not change.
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
    // The index's columns are looked up only in readRows, so until the next open or refresh the
    // view keeps the order in which the rows were read.
    m_orderFields.clear();
    if (active()) rebuildVisible();
}

// The declared type is matched by substring, and "INT" is tested first: "BIGINT" gives Integer,
// "DOUBLE PRECISION" gives Float, and "VARCHAR(40)" or an empty type gives Text.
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
    // Read once per connection; the same list again lets the dataset keep
    // its lookup of the names.
    if (m_fieldsGeneration != 0 && m_fieldsGeneration == database()->schemaGeneration())
        return m_fieldCache;
    const Database::TableInfo info = database()->tableInfo(m_table);
    QList<FieldDef> out;
    m_affinities.clear();
    // Triggers, or a column that a default or the key may fill, mean that the stored row can
    // differ from what was sent; keepWritten then reads the row back.
    m_rewrites = info.triggers;
    auto add = [&](const Database::Column& c, int width) {
        out.append({c.name, typeOf(c.type), width});
        m_affinities.append(c.affinity);
        m_rewrites = m_rewrites || c.filled;
    };
    // Without persistent fields, every column is a field. With them, only those fields are used,
    // in their order, and a width above 0 replaces the declared one.
    if (m_persistent.isEmpty())
        for (const Database::Column& c : info.columns) add(c, c.width);
    for (const FieldDef& p : m_persistent) {
        auto it = std::find_if(info.columns.cbegin(), info.columns.cend(),
                               [&](const Database::Column& c) {
                                   return c.name.compare(p.name, Qt::CaseInsensitive) == 0;
                               });
        // A persistent field that the table lacks throws, naming the table's own spelling.
        if (it == info.columns.cend())
            throw Error(
                QStringLiteral("Campo «%1» no encontrado en la tabla «%2»").arg(p.name, info.name));
        add(*it, p.width > 0 ? p.width : it->width);
    }
    QStringList cols, marks, sets;
    for (const FieldDef& f : out) {
        cols.append(quotedName(f.name));
        marks.append(QStringLiteral("?"));
        sets.append(quotedName(f.name) + QStringLiteral(" = ?"));
    }
    const QString table = quotedName(info.name);
    m_insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // The rowid is the last parameter; storeUpdate appends it after the values.
    m_updateSql =
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(table, sets.join(QLatin1Char(',')));
    // Reads one row back by rowid with the fields in the same order, for keepWritten.
    m_readBackSql =
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(cols.join(QLatin1Char(',')), table);
    m_fieldCache = out;
    m_fieldsGeneration = database()->schemaGeneration();
    return out;
}

QList<Dataset::Row> Table::readRows() {
    const QString name = database()->tableName(m_table);
    // open() has set the fields before it reads the rows.
    QStringList cols;
    for (const FieldDef& f : fields()) cols.append(quotedName(f.name));
    m_orderFields.clear();
    if (!m_index.isEmpty()) {
        // The index is looked up in any case; an empty answer means that the index does not exist
        // and throws.
        m_orderFields = database()->indexColumns(name, m_index);
        if (m_orderFields.isEmpty())
            throw Error(
                QStringLiteral("El índice «%1» no existe en la tabla «%2»").arg(m_index, name));
    }
    QStringList where;
    QVariantList params;
    for (const Condition& c : m_range) {
        // A Null condition becomes IS NULL, because "= NULL" matches no row in SQL.
        if (c.value.isNull() || !c.value.isValid()) {
            where.append(quotedName(c.field) + QStringLiteral(" IS NULL"));
        } else {
            where.append(quotedName(c.field) + QStringLiteral(" = ?"));
            params.append(c.value);
        }
    }
    const QString filter = where.isEmpty()
                               ? QString()
                               : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // In the index's order, as the rows are shown: sorting them again then
    // finds them in place. Rows that the index leaves equal stay in the
    // order they were written.
    QStringList order;
    for (const QString& f : std::as_const(m_orderFields))
        if (!f.isEmpty()) order.append(quotedName(f));  // an expression has no name
    // rowid last breaks ties, which matches the stable sort by place in m_rows.
    order.append(QStringLiteral("rowid"));
    Statement st(*database(), QStringLiteral("SELECT rowid, %1 FROM %2%3 ORDER BY %4")
                                  .arg(cols.join(QLatin1Char(',')), quotedName(name), filter,
                                       order.join(QLatin1Char(','))));
    st.bind(params);
    QList<Row> out;
    while (st.step()) {
        Row& row = out.emplace_back();
        row.rowid = st.value(0).toLongLong();
        // Column 0 is the rowid, so the fields start at column 1.
        row.stored = st.storedRow(1);
    }
    return out;
}

// Order of two stored values as SQLite orders them: Null first, then
// numbers by value, then texts by their characters, then blobs.
int Dataset::compareValues(const QVariant& a, const QVariant& b) {
    // Bool counts as a number and a byte array as a blob; every other type compares as text.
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
    // Two Nulls are equal.
    if (ra == 0) return 0;
    if (ra == 1) {
        // Numbers of any type compare as doubles.
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ra == 3) {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Texts compare by their UTF-16 units, case included.
    const int c = a.toString().compare(b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {

bool ascii(QByteArrayView b) {
    for (char c : b)
        if (uchar(c) >= 0x80) return false;
    return true;
}

int sign(qsizetype v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

int Dataset::compareCells(const Row& a, const Row& b, int i) {
    // A row that holds values instead of stored bytes (one posted to a MemTable, for example) is
    // compared through QVariant.
    if (a.stored.isEmpty() || b.stored.isEmpty()) return compareValues(cell(a, i), cell(b, i));
    // As compareValues orders them, straight from the kept bytes.
    const auto rank = [](StoredRow::Type t) {
        switch (t) {
            case StoredRow::Null:
                return 0;
            case StoredRow::Integer:
            case StoredRow::Float:
                return 1;
            case StoredRow::Text:
                return 2;
            case StoredRow::Blob:
                break;
        }
        return 3;
    };
    const StoredRow::Type ta = a.stored.type(i), tb = b.stored.type(i);
    const int ra = rank(ta), rb = rank(tb);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
        case 0:
            return 0;
        case 1: {
            const auto number = [&](const StoredRow& r, StoredRow::Type t) {
                // Integers become doubles, so 2 and 2.0 are equal.
                return t == StoredRow::Integer ? double(r.integer(i)) : r.real(i);
            };
            const double x = number(a.stored, ta), y = number(b.stored, tb);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case 2: {
            const QByteArrayView x = a.stored.bytes(i), y = b.stored.bytes(i);
            // Other characters compare as texts do (by their UTF-16 units).
            if (!ascii(x) || !ascii(y))
                return sign(QString::fromUtf8(x.data(), x.size())
                                .compare(QString::fromUtf8(y.data(), y.size())));
            [[fallthrough]];
        }
        default: {
            // Equal leading bytes leave the shorter value first: "ab" comes before "abc". For
            // ASCII texts this order matches the UTF-16 order used above.
            const QByteArrayView x = a.stored.bytes(i), y = b.stored.bytes(i);
            const int c = std::memcmp(x.data(), y.data(), size_t(std::min(x.size(), y.size())));
            return c ? (c < 0 ? -1 : 1) : sign(x.size() - y.size());
        }
    }
}

// Names that are not fields are dropped; with no fields left, the order is empty and ascending.
Dataset::Order Dataset::orderOf(const QStringList& fields, bool descending) const {
    Order order;
    for (const QString& f : fields) {
        const int i = fieldIndex(f);
        if (i >= 0) order.fields.append(i);
    }
    if (!order.fields.isEmpty()) order.descending = descending;
    return order;
}

Dataset::Order Table::order() const { return orderOf(m_orderFields); }

// True when the engine would keep every value exactly as sent, so that the row can be packed
// without reading it back. A text is safe only in a Text column or one with no affinity, an
// integer only in an Integer, Numeric or no-affinity column, and a double only in a Real or
// no-affinity column. Any other type is read back.
bool Table::storesAsGiven(const Row& row) const {
    if (m_rewrites) return false;
    for (int i = 0; i < row.values.size(); ++i) {
        const QVariant& v = row.values.at(i);
        if (v.isNull() || !v.isValid()) continue;
        const char affinity = i < m_affinities.size() ? m_affinities.at(i) : 'B';
        switch (v.typeId()) {
            case QMetaType::QString:
                // A text stays a text unless the column turns numbers into numbers.
                if (affinity != 'T' && affinity != 'B') return false;
                break;
            case QMetaType::LongLong:
                if (affinity != 'I' && affinity != 'N' && affinity != 'B') return false;
                break;
            case QMetaType::Double:
                if (affinity != 'R' && affinity != 'B') return false;
                break;
            case QMetaType::QByteArray:
                break;  // a blob is never converted
            default:
                return false;
        }
    }
    return true;
}

// A row the engine stores as given, kept as the engine would give it back:
// one block instead of a value per field, as a row read at open.
static StoredRow packed(const QVariantList& values, int count) {
    // The builder copies the bytes at finish(): the texts made here live
    // until then, and a builder of its own holds nothing of them after.
    StoredRow::Builder b;
    // Holds the UTF-8 and blob bytes until finish() copies them.
    QByteArrayList bytes;
    bytes.reserve(count);
    for (int i = 0; i < count; ++i) {
        // A place past the end of the list counts as Null, so every field gets an entry.
        const QVariant& v = values.value(i);
        if (v.isNull() || !v.isValid()) {
            b.addNull();
            continue;
        }
        switch (v.typeId()) {
            case QMetaType::LongLong:
                b.addInteger(v.toLongLong());
                break;
            case QMetaType::Double:
                // The engine stores a value that is no number as Null.
                if (qIsNaN(v.toDouble()))
                    b.addNull();
                else
                    b.addReal(v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray& blob = bytes.emplace_back(v.toByteArray());
                b.addBlob(blob.constData(), int(blob.size()));
                break;
            }
            default: {
                // Every other type is stored as its UTF-8 text.
                const QByteArray& text = bytes.emplace_back(v.toString().toUtf8());
                b.addText(text.constData(), int(text.size()));
            }
        }
    }
    return b.finish();
}

void Table::keepWritten(Row& row) {
    // Either packs the sent values or reads the row back; either way the row then reads from its
    // stored bytes.
    if (!storesAsGiven(row)) {
        readBack(row);
        return;
    }
    // The values are dropped so that only the stored bytes are read from here on.
    row.stored = packed(row.values, int(fields().size()));
    row.values = QVariantList();
}

void Table::readBack(Row& row) {
    // Read the row back as stored (types as the table keeps them).
    Statement st(*database(), m_readBackSql);
    st.bind({row.rowid});
    // When no row has the rowid, the values as sent stay in the row.
    if (st.step()) {
        row.stored = st.storedRow();
        row.values.clear();
    }
}

// Whole numbers as the engine gives them back; other values as given.
static QVariantList asStored(const QVariantList& values) {
    // Int, Short and UInt become LongLong, the type that storesAsGiven and packed test for.
    QVariantList out = values;  // copied only when a value changes
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QVariant& v = std::as_const(out).at(i);
        switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::UInt:
                if (!v.isNull()) out[i] = QVariant(v.toLongLong());
                break;
            default:
                break;
        }
    }
    return out;
}

void Table::storeInsert(Row& row) {
    // Refreshes the statements when the schema generation has changed; otherwise the cache returns
    // at once.
    readFields();  // the statements of the current connection
    row.values = asStored(row.values);
    database()->exec(m_insertSql, row.values);
    // The rowid that the connection gave to this insert, which later updates and deletes use.
    row.rowid = database()->lastInsertRowid();
    // A write-only dataset keeps nothing of the row, so nothing is packed or read back.
    if (!writeOnly()) keepWritten(row);
}

void Table::storeUpdate(const Row& before, Row& after) {
    readFields();  // the statements of the current connection
    after.values = asStored(after.values);
    QVariantList params = after.values;
    // Exactly one value per field, so that the rowid lands on the final "?".
    params.resize(fields().size());
    params.append(before.rowid);
    database()->exec(m_updateSql, params);
    keepWritten(after);
}

void Table::storeDelete(const Row& row) {
    // The table's own spelling, as the database gives it.
    const QString name = database()->tableName(m_table);
    database()->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quotedName(name)),
                     {row.rowid});
}

void Table::emptyTable() {
    const QString name = database()->tableName(m_table);
    database()->exec(QStringLiteral("DELETE FROM %1").arg(quotedName(name)));
    // The refresh reads the rows again, so all of them leave the view.
    if (active()) refresh();
}

// -------------------------------------------------------------------- Query

Query::Query(Database* db, QObject* parent) : Dataset(db, parent) {}

void Query::clearSql() {
    // Closing first means the rows held always belong to the current text; the parameters go too.
    close();
    m_lines.clear();
    m_params.clear();
}

void Query::addSql(const QString& line) {
    // Each line closes the dataset; the text takes effect at the next open.
    close();
    m_lines.append(line);
}

void Query::setSql(const QString& text) {
    // Replaces the text and also clears the parameters.
    clearSql();
    m_lines = QStringList{text};
}

void Query::setParam(const QString& name, const QVariant& value) {
    // A leading colon is dropped, and names match in any case: an existing entry keeps its
    // spelling and takes the new value.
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
    // Runs the statement to its end and ignores any rows; the result is the rows that the last
    // changing statement changed.
    close();
    Statement st(*database(), sql());
    st.bindNamed(m_params);
    while (st.step()) {
    }
    return database()->changes();
}

// Runs the statement once and keeps its rows for readRows, which follows it during open().
QList<FieldDef> Query::readFields() {
    if (!database()) throw Error(QStringLiteral("Sin base de datos"));
    const QString text = sql();
    Statement st(*database(), text);
    st.bindNamed(m_params);
    m_resultRows.clear();
    // The same columns as the dataset has (a statement run again, for
    // another pupil): the same list, whose lookup of the names stands. The
    // same text over the same schema gives them without asking.
    const QList<FieldDef> known = fields();
    const int n = st.columnCount();
    bool same = known.size() == n;
    // With the same text over the same schema, the column count alone is enough; otherwise each
    // column name is compared.
    if (same && (text != m_fieldsSql || database()->schemaGeneration() != m_fieldsSchema))
        for (int i = 0; same && i < n; ++i) same = st.columnNameIs(i, known.at(i).name);
    if (same) {
        // Handing back the list already held lets setFields keep its name lookup.
        m_resultFields = known;
    } else {
        m_resultFields.clear();
        for (int i = 0; i < n; ++i) {
            // A column read from a statement gets only its name; its other properties stay at
            // their defaults.
            FieldDef f;
            f.name = st.columnName(i);
            m_resultFields.append(f);
        }
    }
    while (st.step()) m_resultRows.emplace_back().stored = st.storedRow();
    m_fieldsSql = text;
    m_fieldsSchema = database()->schemaGeneration();
    return m_resultFields;
}

QList<Dataset::Row> Query::readRows() {
    // open() reads fields first; the rows come from the same run of the statement.
    if (m_resultFields.isEmpty() && m_resultRows.isEmpty()) readFields();
    QList<Row> rows;
    rows.swap(m_resultRows);
    // Clearing the fields marks the pending run as taken.
    m_resultFields.clear();
    // An open query with no pending rows is being refreshed, so the statement runs again.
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

// storeInsert throws before the state changes, so a post leaves the dataset in Insert or Edit and
// a remove leaves the row in place.
void Query::storeInsert(Row&) { readOnly(objectName()); }
void Query::storeUpdate(const Row&, Row&) { readOnly(objectName()); }
void Query::storeDelete(const Row&) { readOnly(objectName()); }

// ------------------------------------------------------------- ScratchQuery

ScratchQuery::ScratchQuery(Query* query) : m_query(query) {
    // Only one ScratchQuery can hold a query at a time; a second one throws until the first is
    // released.
    if (m_query->m_taken)
        throw Error(QStringLiteral("La consulta «%1» ya está en uso.").arg(m_query->objectName()));
    m_query->m_taken = true;
    // Starts with no text and no parameters, closed.
    m_query->clearSql();
}

ScratchQuery::ScratchQuery(ScratchQuery&& other) noexcept : m_query(other.m_query) {
    // The moved-from object no longer releases the query.
    other.m_query = nullptr;
}

ScratchQuery::~ScratchQuery() {
    try {
        // Releasing closes the query; a failure there is swallowed so that the destructor does not
        // throw.
        release();
    } catch (...) {
        // Closing a query read into memory does not fail; nothing to report.
    }
}

void ScratchQuery::release() {
    if (!m_query) return;
    Query* q = m_query;
    // The pointer is cleared first, so a second release does nothing.
    m_query = nullptr;
    q->m_taken = false;
    q->clearSql();
}

// Frees the query for the next taker but keeps its text, parameters and open rows for the caller.
void ScratchQuery::leaveOpen() {
    if (!m_query) return;
    m_query->m_taken = false;
    m_query = nullptr;
}

// ----------------------------------------------------------------- MemTable

MemTable::MemTable(const QList<FieldDef>& fields, QObject* parent)
    : Dataset(nullptr, parent), m_defs(fields) {
    // A memory table is open from the start.
    open();
}

void MemTable::emptyDataSet() {
    m_kept.clear();
    // Clears the kept rows; refresh then reads the rows again.
    if (active()) refresh();
}

void MemTable::storeInsert(Row& row) {
    // Numbers rows from its own counter, so that updates and deletes find them by rowid.
    row.rowid = m_nextRowid++;
    m_kept.append(row);
}

void MemTable::storeUpdate(const Row& before, Row& after) {
    // Replaces the values of the kept row with the same rowid.
    for (Row& r : m_kept)
        if (r.rowid == before.rowid) r.values = after.values;
}

void MemTable::storeDelete(const Row& row) {
    // Removes the kept row with that rowid.
    m_kept.removeIf([&](const Row& r) { return r.rowid == row.rowid; });
}

void MemTable::clearIndexDefs() {
    m_indexes.clear();
    // Clearing the index name as well leaves the rows in the order they were read.
    m_indexName.clear();
    if (active()) rebuildVisible();
}

void MemTable::addIndexDef(const QString& name, const QStringList& fields, bool descending) {
    // Adds the definition without rebuilding; it takes effect once setIndexName names it.
    m_indexes.append({name, fields, descending});
}

void MemTable::setIndexName(const QString& name) {
    m_indexName = name;
    if (active()) rebuildVisible();
}

Dataset::Order MemTable::order() const {
    // Matches the index name in any case; an empty or unknown name gives no order, and orderOf
    // drops fields that the table lacks.
    auto it = std::find_if(m_indexes.cbegin(), m_indexes.cend(), [&](const IndexDef& d) {
        return d.name.compare(m_indexName, Qt::CaseInsensitive) == 0;
    });
    if (m_indexName.isEmpty() || it == m_indexes.cend()) return {};
    return orderOf(it->fields, it->descending);
}
