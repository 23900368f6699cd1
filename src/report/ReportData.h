#pragma once

#include <QByteArray>
#include <QDate>
#include <QScopeGuard>
#include <QString>

#include "data/Dataset.h"
#include "report/BandLayout.h"

// What the report runs of every subsystem share in the data module: the
// school's row, its shield, the work table "temporal"; and the date sentence
// printed under their reports.
namespace ReportData {

// The school as the table "centro" holds it.
struct School {
    QString codigo;
    QString deno;
    QString loca;
    QString provi;
};

// Reads "centro" through the scratch query Qayu: the last row read wins; all
// empty when there is none.
School readSchool();

// The shield picture of the current row of Tescudo (open); empty when none.
QByteArray shield();

// "En  Sotoclaro,  a 1  de  mayo  de  2016": the day without a leading zero,
// the Spanish month name in lower case.
QString dateSentence(const QString& locality, const QDate& date);

// Empties the work table "temporal" through the scratch query Qayuzz.
void emptyTemporal();

// What becomes of the work table once its fill is over.
enum class AfterFill { KeepOpen, Close };

// Empties "temporal" and opens `t` on it for a fill that only writes: the
// report reads the rows back through a statement of its own (temporalRows,
// openTemporal), so the table keeps none of them in memory. When the
// returned guard goes, the fill committed or not, the table keeps its rows
// again, and is closed if so asked.
[[nodiscard]] inline auto writeOnlyTemporal(Table* t, AfterFill after) {
    auto done = qScopeGuard([t, after] {
        t->setWriteOnly(false);
        if (after == AfterFill::Close) t->close();
    });
    emptyTemporal();
    t->close();
    t->open();
    t->setWriteOnly(true);
    return done;
}

// Takes Qtemporal and opens it on every row of "temporal" ordered by
// `orderBy` (fields of the table; "rowid" is the order the rows were written
// in).
ScratchQuery openTemporal(const QString& orderBy);

// The same rows in the same order, read one at a time as a report lays them
// out: for the reports of a whole school whose rows nothing else reads.
Report::StatementRows temporalRows(const QString& orderBy);

}  // namespace ReportData
