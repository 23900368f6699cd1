/*
 * Writes report test rows straight into the database through SQL: point rows, a single school row,
 * and a count of the work table's rows. addPoints turns one count per competence into marks for
 * each item, in the order Marks::itemFields gives, as comma-decimal text.
 */
#pragma once

#include <QStringList>
#include <QVariantList>

#include "data/Datos.h"
#include "grading/Marks.h"

// Rows for the 6th-year reports, written straight through SQL.
namespace Points6 {

// A point row: each competence's points as a count (halves allowed) spread
// over its items, or a negative count for a competence not sat (all Null).
inline void addPoints(const QString& numero, double ma, double ct, double lc, double le,
                      const QString& cie = {}) {
    QStringList names{QStringLiteral("numero"), QStringLiteral("cie")};
    QVariantList values{numero, cie.isEmpty() ? QStringLiteral("CIE") + numero : cie};
    auto fill = [&](Marks::Competence c, double points) {
        // left is the part of the count still to spread. For 2.5 over five items the marks are 1,
        // 1, 0,5, 0, 0.
        double left = points;
        for (const QString& f : Marks::itemFields(c)) {
            names << f;
            // The test is on points, not on left, so a negative count makes every item of that
            // competence Null.
            if (points < 0) {
                values << QVariant();
            } else if (left >= 1) {
                values << QStringLiteral("1");
                left -= 1;
            } else if (left > 0) {
                // Any fraction below one becomes a half, and left drops to zero so each later item
                // gets 0.
                values << QStringLiteral("0,5");
                left = 0;
            } else {
                values << QStringLiteral("0");
            }
        }
    };
    fill(Marks::Competence::MA, ma);
    fill(Marks::Competence::CT, ct);
    fill(Marks::Competence::LC, lc);
    fill(Marks::Competence::LE, le);
    QStringList marks;
    for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
    DMdatos->BDID->exec(QStringLiteral("INSERT INTO Puntuacion (%1) VALUES (%2)")
                            .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                        values);
}

inline void setSchool() {
    // The table is emptied first, so it holds one school row however often tests call this.
    DMdatos->BDID->exec(QStringLiteral("DELETE FROM centro"));
    DMdatos->BDID->exec(
        QStringLiteral("INSERT INTO centro (codigo, deno, loca, provi) VALUES (?,?,?,?)"),
        {QStringLiteral("45000123"), QStringLiteral("C.E.I.P. Los Almendros"),
         QStringLiteral("Sotoclaro"), QStringLiteral("Valdemora")});
}

inline int temporalRows() {
    return DMdatos->BDID->select(QStringLiteral("SELECT count(*) FROM temporal"))
        .value(0)
        .value(0)
        .toInt();
}

}  // namespace Points6
