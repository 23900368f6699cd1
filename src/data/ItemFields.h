#pragma once

#include <QStringList>

// The item fields of the 6th-year tables "Respuestas" and "Puntuacion" by
// competence: prefix, block digit and item place (1 to 9, "a" for the tenth).
namespace ItemFields {

enum class Competence { MA, CT, LC, LE };

// The item fields of a competence, in the order in which they are added.
const QStringList& of(Competence c);

}  // namespace ItemFields
