#include "schoolreport/Infocen.h"

#include <QStringList>
#include <cmath>
#include <functional>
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

// The first line of a set's statement, with or without the pupil's group.
QString firstLine(bool withGrupoColumn) {
    return withGrupoColumn ? QStringLiteral(
                                 "select a.numero,a.cie,a.medidas,a.grupo,x.* from alumnos a, "
                                 "puntuacion x where a.curso='6' and a.numero=x.numero and "
                                 "a.cie=x.cie")
                           : QStringLiteral(
                                 "select a.numero,a.cie,a.medidas,x.* from alumnos a, puntuacion "
                                 "x where a.curso='6' and a.numero=x.numero and a.cie=x.cie");
}

// The second line: the measures left out and the set's presence test. A
// pupil with no measure code has none of the two left out, so he counts
// (a bare NOT IN would drop every pupil whose measure was never recorded).
QString secondLine(Set set, bool group) {
    QString s = QStringLiteral(" and coalesce(a.medidas,'') not in('ACS','DLC')");
    switch (set) {
        case Set::Matematicas:
            s += QStringLiteral(" and ma11<>'' and ma11 is not null");
            break;
        case Set::Ciencias:
            s += QStringLiteral(" and ct11<>'' and ct11 is not null");
            break;
        case Set::Lengua:
            s += QStringLiteral(
                " and lc11<>'' and lc11 is not null and le11<>'' and le11 is not null");
            break;
    }
    if (group) s += QStringLiteral(" and a.grupo=:pgrupo");
    return s;
}

double sumItems(const Query* q, ItemFields::Competence c, double start) {
    double s = start;
    for (const QString& f : ItemFields::of(c)) s += Numbers::parse(q->text(f));
    return s;
}

QString groupMark(const QString& grupo, Set set, const std::function<QString(const Sums&)>& mark) {
    return mark(sumSet(DMdatos->Qayu2, set, grupo));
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

double RedondearValor(int n, double x) { return Redondear(n, x); }

Sums sumSet(Query* q, Set set, const std::optional<QString>& grupo, bool withGrupoColumn,
            bool leaveOpen) {
    const bool group = grupo.has_value();
    ScratchQuery taken(q);
    q->addSql(firstLine(withGrupoColumn));
    q->addSql(secondLine(set, group));
    if (group) q->setParam(QStringLiteral(":pgrupo"), *grupo);
    q->open();
    Sums s;
    s.n = q->recordCount();
    for (q->first(); !q->eof(); q->next()) {
        switch (set) {
            case Set::Matematicas:
                s.ma = sumItems(q, ItemFields::Competence::MA, s.ma);
                break;
            case Set::Ciencias:
                s.ct = sumItems(q, ItemFields::Competence::CT, s.ct);
                break;
            case Set::Lengua:
                s.lc = sumItems(q, ItemFields::Competence::LC, s.lc);
                s.le = sumItems(q, ItemFields::Competence::LE, s.le);
                break;
        }
    }
    if (leaveOpen) taken.leaveOpen();
    return s;
}

AllSums sumAll() {
    ScratchQuery q(DMdatos->Qayu);
    // Every point row that one of the sets' statements reads, in the order
    // those statements read them (by group and order number).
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
    // the school's sum and to the group's one by one as sumItems adds them.
    std::vector<double> points;
    const auto read = [&](ItemFields::Competence c) {
        points.clear();
        for (int i : std::as_const(items[size_t(c)])) points.push_back(Numbers::parse(q->text(i)));
    };
    const auto addTo = [&](double& sum) {
        for (double p : points) sum += p;
    };
    // A set at a time, as the sets' statements run: a point that is no number
    // is found where they would find it first.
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

// The final marks sum the three sets one after the other on Qayu.
QString GlobalGrupo6(const QString& grupo) {
    Query* q = DMdatos->Qayu;
    const Sums ma = sumSet(q, Set::Matematicas, grupo, true);
    const Sums ct = sumSet(q, Set::Ciencias, grupo, true);
    const Sums l = sumSet(q, Set::Lengua, grupo, true);
    return finalMark(ma, ct, l);
}

QString GlobalCentro6() {
    Query* q = DMdatos->Qayu;
    const Sums ma = sumSet(q, Set::Matematicas, std::nullopt, true);
    const Sums ct = sumSet(q, Set::Ciencias, std::nullopt, true);
    const Sums l = sumSet(q, Set::Lengua, std::nullopt, true);
    return finalMark(ma, ct, l);
}

QString MatematicasGrupo6(const QString& grupo) {
    return groupMark(grupo, Set::Matematicas,
                     [](const Sums& s) { return competenceMark(s.ma, s.n, 35); });
}

QString CienciasGrupo6(const QString& grupo) {
    return groupMark(grupo, Set::Ciencias,
                     [](const Sums& s) { return competenceMark(s.ct, s.n, 40); });
}

QString ComprensionGrupo6(const QString& grupo) {
    return groupMark(grupo, Set::Lengua,
                     [](const Sums& s) { return competenceMark(s.lc, s.n, 36); });
}

QString ExpresionGrupo6(const QString& grupo) {
    return groupMark(grupo, Set::Lengua,
                     [](const Sums& s) { return competenceMark(s.le, s.n, 17); });
}

QString LenguaGrupo6(const QString& grupo) {
    return groupMark(grupo, Set::Lengua,
                     [](const Sums& s) { return languageMark(s.lc, s.le, s.n); });
}

QString schoolMatematicas() {
    const Sums s = sumSet(DMdatos->Qayu, Set::Matematicas, std::nullopt, false, true);
    return competenceMark(s.ma, s.n, 35);
}

QString schoolCiencias() {
    const Sums s = sumSet(DMdatos->Qayu, Set::Ciencias, std::nullopt, false, true);
    return competenceMark(s.ct, s.n, 40);
}

void schoolLengua(QString& comprension, QString& expresion, QString& lengua) {
    const Sums s = sumSet(DMdatos->Qayu, Set::Lengua, std::nullopt, false, true);
    comprension = competenceMark(s.lc, s.n, 36);
    expresion = competenceMark(s.le, s.n, 17);
    lengua = languageMark(s.lc, s.le, s.n);
}

}  // namespace Infocen
