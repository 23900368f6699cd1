#pragma once

#include <QString>

#include "grading/Cells3.h"

class Dataset;

// One pupil's 3rd-year answers and points. Each procedure sets item fields
// of the current row of the given table (RESPU3 for answers, Puntu3 for
// points), which the caller has located and put into edit or insert state;
// none of them posts, moves or closes.

// Answers of the edit cells, each trimmed.
void Grabar_respuestas3(const Cells3::Answers& cells, Dataset& RESPU3);
// The marks of the dictation (le31 to le35 from xx1 to xx5) and of the
// written test (le51 to le55 from yy1 to yy5): the chosen item, "0" when
// nothing is chosen; in "Respu3" and in "Puntu3" alike.
void Grabar_Numerico_dictado_RESPU(const Cells3::Answers& cells, Dataset& RESPU3);
void Grabar_Numerico_escrito_RESPU(const Cells3::Answers& cells, Dataset& RESPU3);
void Grabar_Numerico_dictado_Puntu(const Cells3::Answers& cells, Dataset& Puntu3);
void Grabar_Numerico_escrito_Puntu(const Cells3::Answers& cells, Dataset& Puntu3);
// Every point of the row: choice items against the key, open items as
// judged, the marks as chosen.
void Grabar_puntuacion3(const Cells3::Answers& cells, Dataset& Puntu3);

// Writes the pupil's row of "Respu3" and then of "Puntu3" through
// DMdatos->RESPU3 and Puntu3, found by numero (edited) or inserted, numero
// and cie set on both. Both rows are one transaction: an error leaves both
// as they were, and both tables closed.
void Grabar_alumno3(const Cells3::Answers& cells, const QString& numero, const QString& cie);
