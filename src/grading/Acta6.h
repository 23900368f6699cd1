#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <array>

#include "grading/ReportRequest.h"
#include "grading/ReportValues.h"
#include "report/BandLayout.h"
#include "report/NamedValues.h"
#include "report/PageModel.h"

class QWidget;

// The official record of a 6th-year group: the school and group, the counts
// of enrolled pupils and of pupils not presented by sex and support measure,
// the positive marks, and the alphabetical list of the group's pupils with
// their marks, built through the work table "temporal".
namespace Acta6 {

// The support measures counted by the record, in the order of their index.
enum Measure { RE, ACS, DLC, PA, AA, kMeasures };
// The two sexes counted, "H" and "M".
enum Sex { H, M, kSexes };

// The counts the template prints. Plain ints: a group of any size is counted
// whole.
struct Counts {
    std::array<std::array<int, kMeasures>, kSexes> enrolled{};      // HRE, MRE, ...
    std::array<std::array<int, kMeasures>, kSexes> notPresented{};  // HNPRE, MNPRE, ...
    std::array<int, kSexes> total{};                                // TH, TM
    std::array<int, kSexes> totalNotPresented{};                    // THNP, TMNP
    int caliCL = 0, caliCM = 0, caliCCT = 0, caliFinal = 0;

    // Every count and total the template asks for, by its lower-case name
    // ("hre", "tnpacs", "tt", "califinal", ...).
    QHash<QString, int> byName() const;
};

// The measure of a code ("RE", "ACS", "DLC", "PA", "AA", exact text);
// kMeasures for any other code.
Measure measureOf(const QString& code);

// Lists the group's pupils of the course that have a first surname and a
// `cie` into "temporal" (TTemporal open) in alphabetical order of their name
// (surnames first), with their marks; counts the enrolled pupils by measure
// and sex and the positive marks; fills the list with blank rows up to 30.
void Acta_Grabar_alumnos(Counts& counts, const QString& curso, const QString& grupo);

// Writes the marks and literal grades of the pupil's row of "temporal" from
// his point row (by `numero` and `cie`) and counts his positive marks.
void Acta_calcular_CALIFICACION(Counts& counts, const QString& cie, const QString& numero);

// Counts the group's pupils with a `cie` by sex, and those with an answer row
// (matched by `cie`) that lacks a competence, by sex and measure.
void Acta_calcular_NO_presentados(Counts& counts, const QString& curso, const QString& grupo);

// The template's value handler: "grupo", the school values, "fecha", "tuto"
// and the counts (any case); any other name keeps its value.
void frxacta6GetValue(const ReportValues& values, const Counts& counts, const QString& grupo,
                      const QString& name, QVariant& value);

// Lays the record out, A4 landscape, over the rows of "temporal" (fields by
// name, any case), under the shield picture `blason`.
Report::Document frxacta6(Report::RowSource& rows, const QByteArray& blason,
                          const Report::NamedValues::Handler& getValue);

// The run of the pupil list's record button for the request's group ("Falta
// el grupo" when none is chosen): the school's values and the date sentence
// into `values`, the group into "temporal", then the record in the preview
// owned by `owner`. "temporal" keeps the record's rows afterwards.
void run(const ReportRequest& request, ReportValues& values, QWidget* owner);

}  // namespace Acta6
