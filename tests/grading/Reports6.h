#pragma once

#include <QDate>
#include <QString>

#include "data/Datos.h"
#include "grading/ReportRequest.h"

// What the tests of the 6th-year reports share: the course query a run
// reads, the request, the school, the work table. Point rows come from
// support/PointRows.h.
namespace Reports6 {

// The course query as the pupil list shows it: open, with the group filter
// when one is given.
inline Query* openCourse(const QString& curso = QStringLiteral("6"), const QString& grupo = {}) {
    Query* q = courseQuery(curso);
    q->close();
    q->setFiltered(false);
    q->open();
    if (!grupo.isEmpty()) {
        q->setFilter({{QStringLiteral("grupo"), grupo}});
        q->setFiltered(true);
    }
    return q;
}

// A request of the list dated 1 May 2016.
inline ReportRequest request(const QList<int>& ticked, const QString& grupo = {},
                             const QString& curso = QStringLiteral("6")) {
    return {QDate(2016, 5, 1), curso, grupo, ticked};
}

inline void setSchool() {
    DMdatos->BDID->exec(QStringLiteral("DELETE FROM centro"));
    DMdatos->BDID->exec(
        QStringLiteral("INSERT INTO centro (codigo, deno, loca, provi) VALUES (?,?,?,?)"),
        {QStringLiteral("45000123"), QStringLiteral("C.E.I.P. Los Almendros"),
         QStringLiteral("Sotoclaro"), QStringLiteral("Valdemora")});
}

inline int temporalRows() {
    return DMdatos->BDID->select(QStringLiteral("SELECT count(*) FROM temporal"))
        .value(0)
        .value(0)
        .toInt();
}

}  // namespace Reports6
