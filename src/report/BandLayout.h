#pragma once

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

#include "data/StoredRow.h"
#include "report/PageModel.h"

class Database;
class Dataset;
class Statement;

namespace Report {

// The rows a master data band runs over: any dataset plugs in.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The current row's field as text (names without regard to case).
    virtual QString text(const QString& field) const = 0;
};

// Rows of one of the program's datasets (which must be open).
class DatasetRows : public RowSource {
public:
    explicit DatasetRows(Dataset& dataset) : m_ds(dataset) {}
    void first() override;
    void next() override;
    bool eof() const override;
    QString text(const QString& field) const override;

private:
    Dataset& m_ds;
};

// Rows of a statement over the database, read from the engine one at a
// time as the layout moves on: a report of a whole school lays its rows out
// without holding them. The values read as a dataset's do (Dataset::text),
// the last row's still at the end; first() runs the statement again.
// While it is read, no other program can write to the database.
class StatementRows : public RowSource {
public:
    StatementRows(Database& db, const QString& sql);
    ~StatementRows() override;
    void first() override;
    void next() override;
    bool eof() const override { return m_eof; }
    QString text(const QString& field) const override;

private:
    Database& m_db;
    QString m_sql;
    std::unique_ptr<Statement> m_statement;
    QHash<QString, int> m_columns;  // case-folded names; the first of a name wins
    StoredRow m_row;
    bool m_eof = true;
};

// Rows held in memory: field name (any case) -> text.
class ListRows : public RowSource {
public:
    explicit ListRows(QList<QHash<QString, QString>> rows = {});
    void append(const QHash<QString, QString>& row);
    void first() override { m_pos = 0; }
    void next() override { ++m_pos; }
    bool eof() const override { return m_pos >= m_rows.size(); }
    QString text(const QString& field) const override;
    int position() const { return m_pos; }

private:
    QList<QHash<QString, QString>> m_rows;  // keys in lower case
    int m_pos = 0;
};

// One band as a template fills it: items placed from the band's top-left
// corner (the top-left of the printable area, or of the column).
class Band {
public:
    double height = 0;          // 0: as tall as its items reach
    bool visible = true;        // an invisible band takes no space
    bool startNewPage = false;  // begin a new page before this band, unless
                                // nothing has been printed on the page yet
    int pageNumber = 0;         // set by the layout before the template fills the band
    QString outline;            // an outline entry where the band is placed, when set
    std::deque<Item> items;     // the references returned below stay valid

    TextBox& text(const QRectF& rect, const QString& text, const Font& font = {},
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);
    Picture& picture(const QRectF& rect, const QByteArray& data);
    Line& line(QPointF from, QPointF to, QColor color = Qt::black, double width = 1,
               LineStyle style = LineStyle::Solid);
    Rect& rect(const QRectF& rect, QColor fill = {}, const Frame& frame = {});

    double extent() const;  // the height used: `height`, or the items' lowest edge
};

using BandFiller = std::function<void(Band& band)>;

// One page design of a report: its paper and its bands. A filler left empty
// means the design has no such band. The master data band is filled once per
// row of `rows`, with that row current; its child band follows it.
struct PageDesign {
    QPageSize paper = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins = QMarginsF(ReportUnits::mm(10), ReportUnits::mm(10), ReportUnits::mm(10),
                                  ReportUnits::mm(10));

    BandFiller reportTitle;  // first page only, above the page header
    BandFiller pageHeader;   // top of every page
    BandFiller pageFooter;   // bottom of every page
    RowSource* rows = nullptr;
    BandFiller masterData;
    BandFiller child;
    int columns = 1;         // master data bands fill a row left to right
    double columnWidth = 0;  // 0: the printable width divided by the columns
    BandFiller summary;      // after the last row
};

// Lays the bands of each design out into pages; each design begins on a new
// page. A band that does not fit in what is left of a page goes to the next
// one (a band taller than a whole page is printed on a page of its own and cut
// at the paper's edge). The page header of a page is filled with the row that
// begins the page current.
Document layout(const QList<PageDesign>& designs, const QString& title = {});

}  // namespace Report
