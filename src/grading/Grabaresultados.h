#pragma once

#include <QString>
#include <array>

#include "grading/Cells6.h"

class Dataset;

// One pupil's 6th-year answers and points, one competence at a time. Each
// procedure sets the item fields of its competence in the current row of the
// given table (RESPU2 for answers, Puntu2 for points), which the caller has
// located and put into edit or insert state; none of them posts.
void Grabar_respuestas_CT6(const Cells6::Answers& cells, Dataset& RESPU2);
void Grabar_respuestas_MA6(const Cells6::Answers& cells, Dataset& RESPU2);
void Grabar_respuestas_LCC6(const Cells6::Answers& cells, Dataset& RESPU2);
void Grabar_respuestas_LCE6(const Cells6::Answers& cells, Dataset& RESPU2);
void Grabar_puntuacion_CT6(const Cells6::Answers& cells, Dataset& Puntu2);
void Grabar_puntuacion_MA6(const Cells6::Answers& cells, Dataset& Puntu2);
void Grabar_puntuacion_LCC6(const Cells6::Answers& cells, Dataset& Puntu2);
void Grabar_puntuacion_LCE6(const Cells6::Answers& cells, Dataset& Puntu2);
void Anular_respuestas_CT6(Dataset& RESPU2);
void Anular_respuestas_MA6(Dataset& RESPU2);
void Anular_respuestas_LCC6(Dataset& RESPU2);
void Anular_respuestas_LCE6(Dataset& RESPU2);
void Anular_puntuacion_CT6(Dataset& Puntu2);
void Anular_puntuacion_MA6(Dataset& Puntu2);
void Anular_puntuacion_LCC6(Dataset& Puntu2);
void Anular_puntuacion_LCE6(Dataset& Puntu2);

// The four completeness verdicts, "B" or "M", in block order.
using Veredictos6 = std::array<QString, 4>;

// Writes the pupil's row of "Respuestas" and then of "Puntuacion" through
// DMdatos->RESPU2 and Puntu2, found by numero (edited) or inserted, numero
// and cie set on both; a competence with "B" through its writers, with "M"
// through its Null procedures. Both rows are one transaction: an error
// leaves both as they were, and both tables closed.
void Grabar_alumno6(const Cells6::Answers& cells, const Veredictos6& verdicts,
                    const QString& numero, const QString& cie);
