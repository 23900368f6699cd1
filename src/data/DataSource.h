#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include "data/Dataset.h"

// A grid's view of a dataset: one row a visible row, the columns named by
// field with their titles. The model follows the dataset; a view that wants
// to move the dataset calls dataset()->moveTo().
class DataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        bool operator==(const Column&) const = default;
    };

    explicit DataSource(Dataset* dataset = nullptr, QObject* parent = nullptr);
    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return m_dataset; }
    void setColumns(const QList<Column>& columns);
    QList<Column> columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // The dataset's current row moved (-1: none).
    void currentRowChanged(int row);

private:
    QPointer<Dataset> m_dataset;
    QList<Column> m_columns;
    QList<QMetaObject::Connection> m_links;
};
