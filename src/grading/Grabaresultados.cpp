/*
 * Saves one pupil's 6th-year answers and points. For each of the four blocks, a complete block has
 * its cells written and any other block has its fields nulled, in both the answer table and the
 * point table. Per-block entry points wrap three shared loops that walk a block's run of cells
 * from Cells6. blocksFiller bundles these into one callback per table, and Grabar_alumno6 passes
 * both callbacks to writePupilRows together with the RESPU2 and Puntu2 datasets, the pupil's
 * number and cie.
 */
#include "grading/Grabaresultados.h"

#include "data/Dataset.h"
#include "data/Datos.h"
#include "grading/PupilRows.h"

using namespace Cells6;

namespace {

// Writes each cell's answer under the column named by its field. A list cell with no valid choice
// gives nothing, so its column keeps the value it had.
void writeAnswers(Block block, const Answers& cells, Dataset& table) {
    const BlockInfo& b = info(block);
    for (int i = b.first; i < b.first + b.count; ++i) {
        const Cell& cell = Cells6::cells()[i];
        if (const auto v = answer(cell, cells[i])) table.setValue(QLatin1String(cell.field), *v);
    }
}

// Same walk for points, with each point going under the same field name in the point table.
void writePoints(Block block, const Answers& cells, Dataset& table) {
    const BlockInfo& b = info(block);
    for (int i = b.first; i < b.first + b.count; ++i) {
        const Cell& cell = Cells6::cells()[i];
        if (const auto v = point(cell, cells[i])) table.setValue(QLatin1String(cell.field), *v);
    }
}

// Sets every field of the block to null, whatever the cells hold. The Anular_respuestas and
// Anular_puntuacion functions both use it and differ only in the table they are given.
void nullBlock(Block block, Dataset& table) {
    const BlockInfo& b = info(block);
    for (int i = b.first; i < b.first + b.count; ++i)
        table.setValue(QLatin1String(Cells6::cells()[i].field), QVariant());
}

using Writer = void (*)(const Answers&, Dataset&);
using Nuller = void (*)(Dataset&);

// Each block through its writer when its verdict is "B", else its Null procedure.
RowFiller blocksFiller(const Answers& cells, const Veredictos6& verdicts,
                       const std::array<Writer, 4>& writers, const std::array<Nuller, 4>& nullers) {
    // Cells and verdicts are captured by reference, so the filler must run while those objects
    // still exist; the two arrays of function pointers are copied. Slot b of verdicts, writers and
    // nullers must all stand for the same block, in the order CT, MA, LCC, LCE.
    return [&cells, &verdicts, writers, nullers](Dataset& table) {
        for (size_t b = 0; b < 4; ++b) {
            // Only the exact string "B" leads to writing; "M" or any other value nulls the block.
            if (verdicts[b] == QLatin1String("B"))
                writers[b](cells, table);
            else
                nullers[b](table);
        }
    };
}

}  // namespace

void Grabar_respuestas_CT6(const Answers& c, Dataset& t) { writeAnswers(Block::CT, c, t); }
void Grabar_respuestas_MA6(const Answers& c, Dataset& t) { writeAnswers(Block::MA, c, t); }
void Grabar_respuestas_LCC6(const Answers& c, Dataset& t) { writeAnswers(Block::LCC, c, t); }
void Grabar_respuestas_LCE6(const Answers& c, Dataset& t) { writeAnswers(Block::LCE, c, t); }
void Grabar_puntuacion_CT6(const Answers& c, Dataset& t) { writePoints(Block::CT, c, t); }
void Grabar_puntuacion_MA6(const Answers& c, Dataset& t) { writePoints(Block::MA, c, t); }
void Grabar_puntuacion_LCC6(const Answers& c, Dataset& t) { writePoints(Block::LCC, c, t); }
void Grabar_puntuacion_LCE6(const Answers& c, Dataset& t) { writePoints(Block::LCE, c, t); }
void Anular_respuestas_CT6(Dataset& t) { nullBlock(Block::CT, t); }
void Anular_respuestas_MA6(Dataset& t) { nullBlock(Block::MA, t); }
void Anular_respuestas_LCC6(Dataset& t) { nullBlock(Block::LCC, t); }
void Anular_respuestas_LCE6(Dataset& t) { nullBlock(Block::LCE, t); }
void Anular_puntuacion_CT6(Dataset& t) { nullBlock(Block::CT, t); }
void Anular_puntuacion_MA6(Dataset& t) { nullBlock(Block::MA, t); }
void Anular_puntuacion_LCC6(Dataset& t) { nullBlock(Block::LCC, t); }
void Anular_puntuacion_LCE6(Dataset& t) { nullBlock(Block::LCE, t); }

void Grabar_alumno6(const Answers& cells, const Veredictos6& verdicts, const QString& numero,
                    const QString& cie) {
    // Both fillers refer to this function's cells and verdicts. The first pairs the answer writers
    // with the answer nullers, and the second pairs the point writers with the point nullers.
    writePupilRows(*DMdatos->RESPU2, *DMdatos->Puntu2, numero, cie,
                   blocksFiller(cells, verdicts,
                                {Grabar_respuestas_CT6, Grabar_respuestas_MA6,
                                 Grabar_respuestas_LCC6, Grabar_respuestas_LCE6},
                                {Anular_respuestas_CT6, Anular_respuestas_MA6,
                                 Anular_respuestas_LCC6, Anular_respuestas_LCE6}),
                   blocksFiller(cells, verdicts,
                                {Grabar_puntuacion_CT6, Grabar_puntuacion_MA6,
                                 Grabar_puntuacion_LCC6, Grabar_puntuacion_LCE6},
                                {Anular_puntuacion_CT6, Anular_puntuacion_MA6,
                                 Anular_puntuacion_LCC6, Anular_puntuacion_LCE6}));
}
