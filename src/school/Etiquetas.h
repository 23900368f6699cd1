#pragma once

#include <QString>

#include "report/BandLayout.h"
#include "report/PageModel.h"

class TFrmalumnos;

// The pupils' identification labels (four per pupil, two across an A4
// sheet) and the list of the pupils by year and group, both printed for the
// pupils form's current selection through the work table "temporal".
namespace Etiquetas {

// The selection: "1" every pupil (scope item 0), "2" one year, "3" one year
// and group (a group chosen: an index other than -1 and a text).
QString selectionScope(int scopeItem, int groupIndex, const QString& groupText);

// The four lines of a label, from the row's `Prueba`, `codigo`, `cie`,
// `numero`, `curso`, `grupo` and `norden`.
QString labelText(const Report::RowSource& row);

// The labels, A4 portrait, one per row of "temporal".
Report::Document frxETIQUETA(Report::RowSource& rows);

// The group list, A4 portrait: a row flagged with `control` "1" ends its
// page, so that each year and group begins a new one.
Report::Document frxlistado(Report::RowSource& rows);

// The runs of "IMPRIMIR ETIQUETAS " and "LISTADO POR GRUPOS".
void RzButton1Click(TFrmalumnos& form);
void BtnListadoClick(TFrmalumnos& form);

}  // namespace Etiquetas
