#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "data/Datos.h"
#include "grading/Marks.h"

// Pupils and point rows for the school report's tests.
namespace SchoolFixture {

// A pupil of "alumnos" with the given measure code (Null when invalid).
inline void pupil(const QString& numero, const QString& curso, const QString& grupo,
                  const QVariant& medidas = {}) {
    DMdatos->BDID->exec(
        QStringLiteral("INSERT INTO alumnos (numero, curso, grupo, norden, cie, nomb, ape1, "
                       "medidas) VALUES (?,?,?,?,?,?,?,?)"),
        {numero, curso, grupo, numero.right(3).toInt(), QStringLiteral("CIE") + numero,
         QStringLiteral("Nombre") + numero, QStringLiteral("Apellido"), medidas});
}

// A point row: each competence's total (halves allowed) spread over its
// items as ones and one half, or a negative total for a competence not sat
// (every item Null). `cie` defaults to the pupil's.
inline void points(const QString& numero, double ma, double ct, double lc, double le,
                   const QString& cie = {}) {
    QStringList names{QStringLiteral("numero"), QStringLiteral("cie")};
    QVariantList values{numero, cie.isEmpty() ? QStringLiteral("CIE") + numero : cie};
    auto fill = [&](Marks::Competence c, double total) {
        double left = total;
        for (const QString& f : Marks::itemFields(c)) {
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

inline void school() {
    DMdatos->BDID->exec(QStringLiteral("DELETE FROM centro"));
    DMdatos->BDID->exec(
        QStringLiteral("INSERT INTO centro (codigo, deno, loca, provi) VALUES (?,?,?,?)"),
        {QStringLiteral("42000123"), QStringLiteral("C.E.I.P. Los Almendros"),
         QStringLiteral("Sotoclaro"), QStringLiteral("VALDEMORA")});
}

// Two groups and an empty one, with every case of who counts:
//  6A: p1 (no measure) and p2 ("X") sat everything; p3 "ACS" and p4 "DLC"
//      are left out; p5 ("RE") sat mathematics and comprehension only; p6's
//      point row carries another cie; p8 is a 3rd-year pupil of a group of
//      the same name.
//  6B: p7 ("PA") sat mathematics only.
//  6C: a pupil without a point row.
inline void groups() {
    pupil("600001", "6", "6A");
    points("600001", 35, 30, 36, 17);
    pupil("600002", "6", "6A", QStringLiteral("X"));
    points("600002", 17.5, 20, 18, 8.5);
    pupil("600003", "6", "6A", QStringLiteral("ACS"));
    points("600003", 35, 40, 36, 17);
    pupil("600004", "6", "6A", QStringLiteral("DLC"));
    points("600004", 0, 0, 0, 0);
    pupil("600005", "6", "6A", QStringLiteral("RE"));
    points("600005", 0, -1, 18, -1);
    pupil("600006", "6", "6A", QStringLiteral("AA"));
    points("600006", 35, 40, 36, 17, QStringLiteral("OTROCIE"));
    pupil("300008", "3", "6A");
    points("300008", 35, 40, 36, 17);
    pupil("600007", "6", "6B", QStringLiteral("PA"));
    points("600007", 10, -1, -1, -1);
    pupil("600009", "6", "6C");
}

}  // namespace SchoolFixture
