#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "data/Datos.h"
#include "support/PointRows.h"

// Pupils, the school and its groups for the school report's tests.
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
    PointRows::add("600001", 35, 30, 36, 17);
    pupil("600002", "6", "6A", QStringLiteral("X"));
    PointRows::add("600002", 17.5, 20, 18, 8.5);
    pupil("600003", "6", "6A", QStringLiteral("ACS"));
    PointRows::add("600003", 35, 40, 36, 17);
    pupil("600004", "6", "6A", QStringLiteral("DLC"));
    PointRows::add("600004", 0, 0, 0, 0);
    pupil("600005", "6", "6A", QStringLiteral("RE"));
    PointRows::add("600005", 0, -1, 18, -1);
    pupil("600006", "6", "6A", QStringLiteral("AA"));
    PointRows::add("600006", 35, 40, 36, 17, QStringLiteral("OTROCIE"));
    pupil("300008", "3", "6A");
    PointRows::add("300008", 35, 40, 36, 17);
    pupil("600007", "6", "6B", QStringLiteral("PA"));
    PointRows::add("600007", 10, -1, -1, -1);
    pupil("600009", "6", "6C");
}

}  // namespace SchoolFixture
