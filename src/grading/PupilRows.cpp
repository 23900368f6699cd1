#include "grading/PupilRows.h"

#include "data/Database.h"
#include "data/Dataset.h"

namespace {

void writeRow(Table& table, const QString& numero, const QString& cie, const RowFiller& fill) {
    // Only the pupil's own rows are read: the locate below finds the same row
    // it would find among all of them.
    KeyRange pupil(table, {{QStringLiteral("numero"), numero}});
    if (table.locate(QStringLiteral("numero"), numero))
        table.edit();
    else
        table.insert();
    table.setValue(QStringLiteral("numero"), numero);
    table.setValue(QStringLiteral("cie"), cie);
    fill(table);
    table.post();
}

}  // namespace

void writePupilRows(Table& answers, Table& points, const QString& numero, const QString& cie,
                    const RowFiller& fillAnswers, const RowFiller& fillPoints) {
    try {
        Transaction tx(*answers.database());
        writeRow(answers, numero, cie, fillAnswers);
        writeRow(points, numero, cie, fillPoints);
        tx.commit();
    } catch (...) {
        // The rows in memory may hold what was rolled back: drop them.
        answers.cancel();
        answers.close();
        points.cancel();
        points.close();
        throw;
    }
}
