#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>

// The figures of the school report (unit INFOCENUU): for the whole school and
// for each 6th-year group, the mean marks of the pupils who sat each
// competence, from the item points in "Puntuacion" joined with "alumnos" on
// numero and cie. Pupils with the measures "ACS" and "DLC" count in no
// figure; a pupil with no measure code (Null) counts. Every figure is a text
// with one decimal and the comma, or "---" when nobody counts.
namespace Infocen {

// The three pupil sets of a scope: who sat mathematics, who sat science and
// technology, who sat both language competences.
enum class Set { Matematicas, Ciencias, Lengua };

// What a set gives: its count and the summed points of its competences (the
// language set sums comprehension and expression; the others one of them).
struct Sums {
    std::int64_t n = 0;
    double ma = 0, ct = 0, lc = 0, le = 0;
};

// --- plain arithmetic, no database ---

// The mean mark of a competence: S / (n * items) * 10 to one decimal, or
// "---" when n < 1. The value is taken exactly from the points, then its
// nearest double is rounded (halves to even), as Redondear does.
QString competenceMark(double sum, std::int64_t n, int items);
// Comprehension and expression over the language set:
// Slc / (n * 36) * 6 + Sle / (n * 17) * 4, one decimal; "---" when n < 1.
QString languageMark(double lc, double le, std::int64_t n);
// The final mark: each term over its own set,
// Sma/(n_ma*35)*3 + Sct/(n_ct*40)*3 + Slc/(n_l*36)*2.4 + Sle/(n_l*17)*1.6,
// one decimal; "---" when any of the three counts is below 1.
QString finalMark(const Sums& ma, const Sums& ct, const Sums& lengua);

// --- over the evaluation database (DMdatos) ---

// The sums of the three sets of the whole school and of every group, indexed
// by Set, from one reading of the point rows on Qayu (left closed and
// cleared). Throws on a database error or a point that is no number.
struct AllSums {
    std::array<Sums, 3> school;
    QHash<QString, std::array<Sums, 3>> groups;  // by the group's text
};
AllSums sumAll();

// The figures of a scope (the school or a group) from its three sets' sums,
// indexed by Set: what its competence, language and final marks show.
struct Figures {
    QString matematicas;  // CMAT
    QString ciencias;     // CCT
    QString comprension;  // CCLCOM
    QString expresion;    // CCLEXP
    QString lengua;       // CLGLOBAL
    QString global;       // the final mark
};
Figures figures(const std::array<Sums, 3>& sets);

}  // namespace Infocen
