/*
 * Writes one pupil's 3rd-year answers and points into the current rows of RESPU3 and Puntu3. Every
 * procedure walks the fixed cell table Cells3::cells() by index and picks cells by section or by
 * whether they are list cells. It writes answer() or point() of the matching entry of `cells` into
 * the cell's field. Grabar_alumno3 hands two fillers to writePupilRows, which places each table on
 * the pupil's row, runs the filler, posts, and keeps both writes in one transaction.
 */
#include "grading/Grabaresultados3.h"

#include "data/Dataset.h"
#include "data/Datos.h"
#include "grading/PupilRows.h"

using namespace Cells3;

namespace {

// The value is answer(), not point(), whichever table is given, so the dictation and written marks
// read the same in RESPU3 and Puntu3.
void writeMarks(Section section, const Answers& cells, Dataset& table) {
    for (int i = 0; i < kCount; ++i) {
        const Cell& cell = Cells3::cells()[size_t(i)];
        if (cell.section == section)
            table.setValue(QLatin1String(cell.field), answer(cell, cells[size_t(i)]));
    }
}

// The same walk as writeMarks, but each cell whose section is in `sections` gets point(), its
// score rather than its answer text.
void writePoints(const QList<Section>& sections, const Answers& cells, Dataset& table) {
    for (int i = 0; i < kCount; ++i) {
        const Cell& cell = Cells3::cells()[size_t(i)];
        if (sections.contains(cell.section))
            table.setValue(QLatin1String(cell.field), point(cell, cells[size_t(i)]));
    }
}

}  // namespace

void Grabar_respuestas3(const Answers& cells, Dataset& RESPU3) {
    for (int i = 0; i < kCount; ++i) {
        const Cell& cell = Cells3::cells()[size_t(i)];
        // Cells for which isList() is true are skipped here. Grabar_alumno3 follows this with the
        // dictation and written procedures on the same row.
        if (!cell.isList())
            RESPU3.setValue(QLatin1String(cell.field), answer(cell, cells[size_t(i)]));
    }
}

void Grabar_Numerico_dictado_RESPU(const Answers& c, Dataset& t) {
    writeMarks(Section::Dictation, c, t);
}
void Grabar_Numerico_escrito_RESPU(const Answers& c, Dataset& t) {
    writeMarks(Section::Written, c, t);
}
void Grabar_Numerico_dictado_Puntu(const Answers& c, Dataset& t) {
    writeMarks(Section::Dictation, c, t);
}
void Grabar_Numerico_escrito_Puntu(const Answers& c, Dataset& t) {
    writeMarks(Section::Written, c, t);
}

void Grabar_puntuacion3(const Answers& cells, Dataset& Puntu3) {
    // Mathematics and Comprehension points come first, then the two marks, then Knowledge points.
    // Each pass sets only its own cells' fields.
    writePoints({Section::Mathematics, Section::Comprehension}, cells, Puntu3);
    Grabar_Numerico_dictado_Puntu(cells, Puntu3);
    Grabar_Numerico_escrito_Puntu(cells, Puntu3);
    writePoints({Section::Knowledge}, cells, Puntu3);
}

void Grabar_alumno3(const Answers& cells, const QString& numero, const QString& cie) {
    // The lambdas hold `cells` by reference and are called inside writePupilRows, before
    // Grabar_alumno3 returns.
    writePupilRows(
        *DMdatos->RESPU3, *DMdatos->Puntu3, numero, cie,
        [&cells](Dataset& respu) {
            Grabar_respuestas3(cells, respu);
            Grabar_Numerico_dictado_RESPU(cells, respu);
            Grabar_Numerico_escrito_RESPU(cells, respu);
        },
        [&cells](Dataset& puntu) { Grabar_puntuacion3(cells, puntu); });
}
