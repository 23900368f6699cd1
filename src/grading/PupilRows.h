#pragma once

#include <QString>
#include <functional>

class Dataset;
class Table;

// Sets the item fields of the current row of a table, which the caller has
// located and put into edit or insert state.
using RowFiller = std::function<void(Dataset&)>;

// Writes one pupil's answers row and then his points row: each found by
// numero among only his own rows and edited, or inserted, with numero and cie
// set and the fields its filler sets, then posted. Both rows are one
// transaction: an error leaves both as they were, and both tables closed.
void writePupilRows(Table& answers, Table& points, const QString& numero, const QString& cie,
                    const RowFiller& fillAnswers, const RowFiller& fillPoints);
