/*
 * Reads the school's row and shield from the data module, builds the Spanish date sentence, and
 * empties or reads back the work table "temporal". Both openTemporal and temporalRows run the same
 * ordered select, so they see the same rows in the same order: one through the scratch query
 * Qtemporal, the other through a statement on the database.
 */
#include "report/ReportData.h"

#include "data/Datos.h"

namespace ReportData {

School readSchool() {
    School school;
    ScratchQuery q(DMdatos->Qayu);
    q->addSql(QStringLiteral("select codigo,deno,loca,provi from centro"));
    q->open();
    // Each row overwrites every field, so the last row read wins; with no rows the School keeps
    // its empty strings.
    for (q->first(); !q->eof(); q->next()) {
        school.codigo = q->text(QStringLiteral("codigo"));
        school.deno = q->text(QStringLiteral("deno"));
        school.loca = q->text(QStringLiteral("loca"));
        school.provi = q->text(QStringLiteral("provi"));
    }
    return school;
}

QByteArray shield() {
    Table* t = DMdatos->Tescudo;
    // Moves to the first row before reading, so the shield of that row is returned.
    t->first();
    return t->isEmpty() ? QByteArray() : t->value(QStringLiteral("blason")).toByteArray();
}

QString dateSentence(const QString& locality, const QDate& date) {
    static const char* const months[] = {"enero",      "febrero", "marzo",     "abril",
                                         "mayo",       "junio",   "julio",     "agosto",
                                         "septiembre", "octubre", "noviembre", "diciembre"};
    const QString day = QString::number(date.day());
    // date.month() runs from 1, so May (5) reads months[4], "mayo".
    const QString month = QString::fromLatin1(months[date.month() - 1]);
    // Pads the year to four digits: year 987 gives "0987".
    const QString year = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    return QStringLiteral("En  ") + locality + QStringLiteral(",  a ") + day +
           QStringLiteral("  de  ") + month + QStringLiteral("  de  ") + year;
}

void emptyTemporal() {
    ScratchQuery q(DMdatos->Qayuzz);
    q->addSql(QStringLiteral("delete from temporal"));
    q->execSql();
}

namespace {
// The order is appended as given: "rowid" gives "select * from temporal order by rowid".
QString readTemporal(const QString& orderBy) {
    return QStringLiteral("select * from temporal order by ") + orderBy;
}
}  // namespace

ScratchQuery openTemporal(const QString& orderBy) {
    ScratchQuery q(DMdatos->Qtemporal);
    q->addSql(readTemporal(orderBy));
    q->open();
    return q;
}

Report::StatementRows temporalRows(const QString& orderBy) {
    return Report::StatementRows(*DMdatos->BDID, readTemporal(orderBy));
}

}  // namespace ReportData
