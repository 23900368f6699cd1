#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

#include "grading/ReportRequest.h"
#include "grading/ReportValues.h"
#include "report/BandLayout.h"
#include "report/NamedValues.h"
#include "report/PageModel.h"

class QWidget;

// The individual report of the 6th year: one page per ticked pupil, built
// through the work table "temporal".
namespace Informe6 {

// Sets the school name, locality and province (and, with `withCode`, the
// school code) from the school's row of "centro".
void readSchool(ReportValues& values, bool withCode = false);

// The template's value handler: "centro", "LOCALIDAD" and "fecha" (any case)
// get the school name, the locality and the date sentence; any other name
// keeps its value.
void Frxinfor6GetValue(const ReportValues& values, const QString& name, QVariant& value);

// Lays the template out over the rows of "temporal" (fields by name, any
// case): one page per row, under the shield picture `blason`.
Report::Document Frxinfor6(Report::RowSource& rows, const QByteArray& blason,
                           const Report::NamedValues::Handler& getValue);

// Writes the current pupil of Q6 with his marks and observation into
// "temporal" (TTemporal must be open).
void Grabardatos666(const QString& numero);

// The 3rd-year report is not produced: says so.
void Grabardatos333(const QString& numero);

// The run of the pupil list's report button: the school's values and the
// date sentence into `values`, each ticked pupil of the request's course
// query into "temporal", then the report in the preview owned by `owner`;
// "temporal" is empty again afterwards. The course query must be open as the
// list shows it. While the pupils are written, window messages are let
// through and `busy` is told so.
void run(const ReportRequest& request, ReportValues& values, QWidget* owner,
         const BusyHandler& busy = {});

}  // namespace Informe6
