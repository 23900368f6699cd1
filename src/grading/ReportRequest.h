#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class Query;

// What the pupil list asks of its reports, as plain values: the runs read no
// control of the list.
struct ReportRequest {
    QDate fecha;        // the report's date
    QString curso;      // the list's course code, "3" or "6"
    QString grupo;      // the chosen group; empty when none is chosen
    QList<int> ticked;  // the ticked pupils: places among the course query's
                        // visible rows, in the list's order
};

// The course query of a course code: Q3 for "3", Q6 for "6"; null for any
// other code.
Query* courseQuery(const QString& curso);

// Told true when a run begins letting window messages through and false when
// it stops, so that the asker keeps the user from starting other work.
using BusyHandler = std::function<void(bool busy)>;
