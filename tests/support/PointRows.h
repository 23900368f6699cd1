#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "data/Datos.h"
#include "data/ItemFields.h"

// Point rows of "Puntuacion" for the tests of the 6th-year reports, written
// straight through SQL.
namespace PointRows {

// Each competence's total (halves allowed) spread over its items as ones and
// one half, or a negative total for a competence not sat (every item Null).
// `cie` defaults to "CIE" followed by the pupil's number.
inline void add(const QString& numero, double ma, double ct, double lc, double le,
                const QString& cie = {}) {
    QStringList names{QStringLiteral("numero"), QStringLiteral("cie")};
    QVariantList values{numero, cie.isEmpty() ? QStringLiteral("CIE") + numero : cie};
    auto fill = [&](ItemFields::Competence c, double total) {
        double left = total;
        for (const QString& f : ItemFields::of(c)) {
            names << f;
            if (total < 0) {
                values << QVariant();
            } else if (left >= 1) {
                values << QStringLiteral("1");
                left -= 1;
            } else if (left > 0) {
                values << QStringLiteral("0,5");
                left = 0;
            } else {
                values << QStringLiteral("0");
            }
        }
    };
    fill(ItemFields::Competence::MA, ma);
    fill(ItemFields::Competence::CT, ct);
    fill(ItemFields::Competence::LC, lc);
    fill(ItemFields::Competence::LE, le);
    QStringList marks;
    for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
    DMdatos->BDID->exec(QStringLiteral("INSERT INTO Puntuacion (%1) VALUES (%2)")
                            .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                        values);
}

}  // namespace PointRows
