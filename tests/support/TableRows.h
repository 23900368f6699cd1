#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "data/Datos.h"

// A pupil's rows of a table, read straight through SQL.
namespace TableRows {

// The pupil's row of a table as field -> value; empty when there is none.
inline QVariantMap row(const QString& table, const QString& numero) {
    QStringList cols;
    const auto rows = DMdatos->BDID->select(
        QStringLiteral("SELECT * FROM %1 WHERE numero = ?").arg(table), {numero}, &cols);
    QVariantMap out;
    if (rows.isEmpty()) return out;
    for (int i = 0; i < cols.size(); ++i) out.insert(cols[i].toLower(), rows.first().value(i));
    return out;
}

inline int rowCount(const QString& table, const QString& numero) {
    return DMdatos->BDID
        ->select(QStringLiteral("SELECT count(*) FROM %1 WHERE numero = ?").arg(table), {numero})
        .first()
        .first()
        .toInt();
}

}  // namespace TableRows
