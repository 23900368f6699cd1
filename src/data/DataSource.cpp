/*
 * Presents a dataset to grid views as a flat table: one row per record while the dataset is
 * active, one column per entry set through setColumns. setDataset rewires the dataset's row
 * signals to the model's own begin/end notifications so views update in step, and a new column
 * list resets the model.
 */
#include "data/DataSource.h"

DataSource::DataSource(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent) {
    setDataset(dataset);
}

void DataSource::setDataset(Dataset* dataset) {
    beginResetModel();
    // Links to the previous dataset are cut first; otherwise its signals would keep driving this
    // model's notifications.
    for (const auto& c : m_links) disconnect(c);
    m_links.clear();
    m_dataset = dataset;
    if (dataset) {
        // The dataset's steps, one for one: a grid keeps its columns, its
        // selection and its place through a post, a move or a filter.
        m_links.append(connect(dataset, &Dataset::rowsAboutToBeInserted, this,
                               [this](int first, int last) { beginInsertRows({}, first, last); }));
        m_links.append(connect(dataset, &Dataset::rowsInserted, this, [this] { endInsertRows(); }));
        m_links.append(connect(dataset, &Dataset::rowsAboutToBeRemoved, this,
                               [this](int first, int last) { beginRemoveRows({}, first, last); }));
        m_links.append(connect(dataset, &Dataset::rowsRemoved, this, [this] { endRemoveRows(); }));
        m_links.append(
            connect(dataset, &Dataset::rowAboutToBeMoved, this, [this](int from, int to) {
                // Qt wants the destination in numbering from before the move, so a row moving down
                // lands one further: row 2 to 5 passes 6, while row 5 to 2 passes 2.
                beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
            }));
        m_links.append(connect(dataset, &Dataset::rowMoved, this, [this] { endMoveRows(); }));
        m_links.append(connect(dataset, &Dataset::rowsUpdated, this, [this](int first, int last) {
            // With no columns there is no valid last column to name, so nothing is emitted.
            if (columnCount() > 0)
                emit dataChanged(index(first, 0), index(last, columnCount() - 1));
        }));
        m_links.append(
            connect(dataset, &Dataset::rowsAboutToBeReset, this, [this] { beginResetModel(); }));
        m_links.append(connect(dataset, &Dataset::rowsReset, this, [this] { endResetModel(); }));
        m_links.append(connect(dataset, &Dataset::currentChanged, this, [this] {
            emit currentRowChanged(m_dataset ? m_dataset->currentRow() : -1);
        }));
        // An edit shows in its row before it is posted.
        m_links.append(connect(dataset, &Dataset::stateChanged, this, [this] {
            // The changed row is not given, so every cell is refreshed.
            if (rowCount() > 0 && columnCount() > 0)
                emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }));
    }
    endResetModel();
}

void DataSource::setColumns(const QList<Column>& columns) {
    // An equal list skips the reset, so views keep their selection and scroll position.
    if (columns == m_columns) return;
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

int DataSource::rowCount(const QModelIndex& parent) const {
    // An inactive dataset reads as empty; a valid parent has no children in a flat table.
    if (parent.isValid() || !m_dataset || !m_dataset->active()) return 0;
    return m_dataset->recordCount();
}

int DataSource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSource::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !m_dataset || !m_dataset->active()) return {};
    if (role == Qt::DisplayRole)
        return m_dataset->textAt(index.row(), m_columns.at(index.column()).field);
    return {};
}

QVariant DataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections past the column list fall back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}
