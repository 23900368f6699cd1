#include "schoolreport/Infocen.h"

#include <QStringList>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

#include "data/Datos.h"
#include "data/ItemFields.h"
#include "platform/Error.h"
#include "platform/Numbers.h"
#include "platform/Rounding.h"

namespace Infocen {

namespace {

// A fraction whose arithmetic says when it would overflow, so that a large
// school falls back to plain double arithmetic instead of a wrong figure.
struct Frac {
    std::int64_t num = 0;
    std::int64_t den = 1;
};

bool mul(std::int64_t a, std::int64_t b, std::int64_t& out) {
    if (a == 0 || b == 0) {
        out = 0;
        return true;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    if (std::llabs(a) > kMax / std::llabs(b)) return false;
    out = a * b;
    return true;
}

Frac reduced(std::int64_t n, std::int64_t d) {
    const std::int64_t g = std::gcd(n, d);
    if (g > 1) {
        n /= g;
        d /= g;
    }
    return {n, d};
}

// A sum of points as an exact fraction: the points are halves, so any sum of
// them is a whole number of 2^-16; nullopt when it is not (not from the
// answer forms).
std::optional<Frac> exactSum(double s) {
    const double scaled = std::ldexp(s, 16);
    if (!(std::fabs(scaled) < 9e15) || scaled != std::floor(scaled)) return std::nullopt;
    return reduced(std::int64_t(scaled), std::int64_t(1) << 16);
}

// sum / (n * items) * wn / wd
std::optional<Frac> term(double sum, std::int64_t n, int items, std::int64_t wn,
                         std::int64_t wd = 1) {
    const auto s = exactSum(sum);
    if (!s) return std::nullopt;
    std::int64_t num = 0, den = 0;
    if (!mul(s->num, wn, num) || !mul(s->den, n, den) || !mul(den, items, den) ||
        !mul(den, wd, den))
        return std::nullopt;
    return reduced(num, den);
}

std::optional<Frac> add(const std::optional<Frac>& a, const std::optional<Frac>& b) {
    if (!a || !b) return std::nullopt;
    const std::int64_t g = std::gcd(a->den, b->den);
    std::int64_t x = 0, y = 0, den = 0;
    if (!mul(a->num, b->den / g, x) || !mul(b->num, a->den / g, y) || !mul(a->den / g, b->den, den))
        return std::nullopt;
    if ((y > 0 && x > std::numeric_limits<std::int64_t>::max() - y) ||
        (y < 0 && x < std::numeric_limits<std::int64_t>::min() - y))
        return std::nullopt;
    return reduced(x + y, den);
}

// One decimal: the exact value's nearest double rounded, or the double
// arithmetic's result when the exact value is out of reach.
QString oneDecimal(const std::optional<Frac>& exact, double approx) {
    const double r = exact ? Rounding::roundExact(1, exact->num, exact->den) : Redondear(1, approx);
    return Numbers::toText(r);
}

}  // namespace

QString competenceMark(double sum, std::int64_t n, int items) {
    if (n < 1) return Numbers::kNotSat;
    return oneDecimal(term(sum, n, items, 10), sum / (double(n) * items) * 10);
}

QString languageMark(double lc, double le, std::int64_t n) {
    if (n < 1) return Numbers::kNotSat;
    const double dn = double(n);
    return oneDecimal(add(term(lc, n, 36, 6), term(le, n, 17, 4)),
                      lc / (dn * 36) * 6 + le / (dn * 17) * 4);
}

QString finalMark(const Sums& ma, const Sums& ct, const Sums& lengua) {
    if (ma.n < 1 || ct.n < 1 || lengua.n < 1) return Numbers::kNotSat;
    const auto exact = add(add(add(term(ma.ma, ma.n, 35, 3), term(ct.ct, ct.n, 40, 3)),
                               term(lengua.lc, lengua.n, 36, 12, 5)),
                           term(lengua.le, lengua.n, 17, 8, 5));
    const double approx = ma.ma / (double(ma.n) * 35) * 3 + ct.ct / (double(ct.n) * 40) * 3 +
                          lengua.lc / (double(lengua.n) * 36) * 2.4 +
                          lengua.le / (double(lengua.n) * 17) * 1.6;
    return oneDecimal(exact, approx);
}

AllSums sumAll() {
    ScratchQuery q(DMdatos->Qayu);
    // The point rows of the 6th-year pupils who count, by group and order
    // number. A pupil with no measure code counts: a bare NOT IN would drop
    // every pupil whose measure was never recorded.
    q->addSql(
        QStringLiteral("select a.grupo,x.* from alumnos a, puntuacion x where a.curso='6' and "
                       "a.numero=x.numero and a.cie=x.cie"));
    q->addSql(QStringLiteral(" and coalesce(a.medidas,'') not in('ACS','DLC')"));
    q->addSql(QStringLiteral(" order by a.grupo, a.norden, a.rowid"));
    q->open();
    // The fields' places, found once for all the rows.
    const auto place = [&](const QString& field) {
        const int i = q->fieldIndex(field);
        if (i < 0) throw Error(QStringLiteral("Campo «%1» no encontrado").arg(field));
        return i;
    };
    std::array<QList<int>, 4> items;
    for (const auto c : {ItemFields::Competence::MA, ItemFields::Competence::CT,
                         ItemFields::Competence::LC, ItemFields::Competence::LE})
        for (const QString& f : ItemFields::of(c)) items[size_t(c)].append(place(f));
    const int grupo = place(QStringLiteral("grupo"));
    // A set's presence test: its first items neither Null nor empty.
    const auto sat = [&](ItemFields::Competence c) {
        const int i = items[size_t(c)].first();
        return !q->isNull(i) && !q->text(i).isEmpty();
    };
    AllSums all;
    // The points of a competence of the current row, read once, added to
    // the school's sum and to the group's one by one, in the items' order.
    std::vector<double> points;
    const auto read = [&](ItemFields::Competence c) {
        points.clear();
        for (int i : std::as_const(items[size_t(c)])) points.push_back(Numbers::parse(q->text(i)));
    };
    const auto addTo = [&](double& sum) {
        for (double p : points) sum += p;
    };
    // A set at a time, mathematics, science, language: a point that is no
    // number is found in that order.
    for (const Set set : {Set::Matematicas, Set::Ciencias, Set::Lengua}) {
        const size_t k = size_t(set);
        for (q->first(); !q->eof(); q->next()) {
            const std::array<Sums*, 2> sums{&all.school[k], &all.groups[q->text(grupo)][k]};
            switch (set) {
                case Set::Matematicas:
                    if (!sat(ItemFields::Competence::MA)) continue;
                    read(ItemFields::Competence::MA);
                    for (Sums* s : sums) addTo(s->ma);
                    break;
                case Set::Ciencias:
                    if (!sat(ItemFields::Competence::CT)) continue;
                    read(ItemFields::Competence::CT);
                    for (Sums* s : sums) addTo(s->ct);
                    break;
                case Set::Lengua:
                    if (!sat(ItemFields::Competence::LC) || !sat(ItemFields::Competence::LE))
                        continue;
                    read(ItemFields::Competence::LC);
                    for (Sums* s : sums) addTo(s->lc);
                    read(ItemFields::Competence::LE);
                    for (Sums* s : sums) addTo(s->le);
                    break;
            }
            for (Sums* s : sums) ++s->n;
        }
    }
    return all;
}

Figures figures(const std::array<Sums, 3>& sets) {
    const Sums& ma = sets[size_t(Set::Matematicas)];
    const Sums& ct = sets[size_t(Set::Ciencias)];
    const Sums& l = sets[size_t(Set::Lengua)];
    return {competenceMark(ma.ma, ma.n, 35), competenceMark(ct.ct, ct.n, 40),
            competenceMark(l.lc, l.n, 36),   competenceMark(l.le, l.n, 17),
            languageMark(l.lc, l.le, l.n),   finalMark(ma, ct, l)};
}

}  // namespace Infocen
