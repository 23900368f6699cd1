/*
 * Turns a pupil's item points into competence marks, their text and literal grade. Each
 * competence's points are summed once in double. When the sum is a whole number of 2^-16, it is
 * also kept as an exact fraction. Weighted averages are then built as fractions and rounded by
 * Rounding::roundExact, so no binary rounding error reaches the result. Otherwise the double
 * expression goes through Redondear. rowFromMap adapts a plain field map to the PointRow the
 * calculation reads.
 */
#include "grading/Marks.h"

#include <QStringList>
#include <cmath>
#include <numeric>
#include <vector>

#include "data/ItemFields.h"
#include "platform/Error.h"
#include "platform/Numbers.h"
#include "platform/Rounding.h"

using ItemFields::Competence;

namespace {

// Kept normalized by normalized(): lowest terms and a positive denominator.
struct Rational {
    std::int64_t num = 0;
    std::int64_t den = 1;
};

Rational normalized(std::int64_t n, std::int64_t d) {
    // std::gcd is zero only when both are zero. That case, like g == 1, skips the division.
    // Example: normalized(6, -4) divides by 2 to 3/-2, then flips the sign to -3/2.
    const std::int64_t g = std::gcd(n, d);
    if (g > 1) {
        n /= g;
        d /= g;
    }
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return {n, d};
}

Rational operator+(Rational a, Rational b) {
    const std::int64_t g = std::gcd(a.den, b.den);
    // Adds over the least common denominator. For 1/6 + 1/4, g = 2, the numerator is 1*2 + 1*3 = 5
    // and the denominator is 3*4 = 12.
    return normalized(a.num * (b.den / g) + b.num * (a.den / g), a.den / g * b.den);
}

// sum / count * weight, the weight given as wn / wd.
Rational term(Rational sum, std::int64_t count, std::int64_t wn, std::int64_t wd = 1) {
    // Example: a sum of 70 over 35 items with weight 10 gives 700/350, normalized to 2/1.
    return normalized(sum.num * wn, sum.den * count * wd);
}

Marks::Mark computedMark(double rounded) {
    Marks::Mark m;
    m.computed = true;
    m.value = rounded;
    m.text = Marks::markText(rounded);
    // The literal grade is taken from the rounded value, so it matches the printed text.
    m.literal = LiteralNota(rounded);
    return m;
}

}  // namespace

QString LiteralNota(double x) {
    // The bands are half-open, except that 10 itself is SOBRESALIENTE. A negative value, one above
    // 10 or NaN matches none and gets the empty text.
    if (x >= 0 && x < 5) return QStringLiteral("INSUFICIENTE");
    if (x >= 5 && x < 6) return QStringLiteral("SUFICIENTE");
    if (x >= 6 && x < 7) return QStringLiteral("BIEN");
    if (x >= 7 && x < 9) return QStringLiteral("NOTABLE");
    if (x >= 9 && x <= 10) return QStringLiteral("SOBRESALIENTE");
    return {};
}

namespace Marks {

QString markText(double rounded) { return Numbers::toText(rounded); }

PointRow rowFromMap(const QHash<QString, QString>& fields) {
    QHash<QString, QString> lower;
    // Keys are lowered once here and lookups lowered below, so two keys differing only in case
    // collapse into one entry.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        lower.insert(it.key().toLower(), it.value());
    return [lower](const QString& field) -> std::optional<QString> {
        auto it = lower.find(field.toLower());
        // A null QString reads as Null. An empty but non-null text is returned as it is.
        if (it == lower.end() || it->isNull()) return std::nullopt;
        return *it;
    };
}

PupilMarks pupilMarks(const PointRow& row) {
    PupilMarks out;
    // An empty PointRow leaves every Mark at its defaults: not computed, "---" and "------".
    if (!row) return out;

    struct Sum {
        bool sat = false;
        double value = 0;  // added in double, as the points are read
        Rational exact;
        bool exactOk = true;
    };
    auto sumOf = [&](Competence c) {
        Sum s;
        const QStringList& fields = ItemFields::of(c);
        const std::optional<QString> first = row(fields.first());
        // Only the first item field decides whether the competence was sat; its remaining items
        // may then be empty.
        s.sat = first && !first->isEmpty();
        if (!s.sat) return s;
        for (const QString& f : fields) s.value += Numbers::parse(row(f).value_or(QString()));
        // Points are halves; any sum of them is a whole number of 2^-16.
        const double scaled = std::ldexp(s.value, 16);
        s.exactOk = std::fabs(scaled) < 9e15 && scaled == std::floor(scaled);
        if (s.exactOk) s.exact = normalized(std::int64_t(scaled), std::int64_t(1) << 16);
        return s;
    };
    const Sum ma = sumOf(Competence::MA), ct = sumOf(Competence::CT), lc = sumOf(Competence::LC),
              le = sumOf(Competence::LE);

    // The exact value when the sums allow it; otherwise (not from the answer
    // forms) plain double arithmetic.
    auto mark = [](int n, bool exactOk, Rational exact, double approx) {
        // The first argument is 1 for each competence mark and 0 for CALI, in both branches.
        return computedMark(exactOk ? Rounding::roundExact(n, exact.num, exact.den)
                                    : Redondear(n, approx));
    };
    // Example: a comprehension sum of 27 gives 27/36 * 10 = 15/2, a mark of 7.5.
    if (lc.sat) out.CLC = mark(1, lc.exactOk, term(lc.exact, 36, 10), lc.value / 36 * 10);
    if (le.sat) out.CLE = mark(1, le.exactOk, term(le.exact, 17, 10), le.value / 17 * 10);
    // CL weights comprehension 6 and writing 4. For example, sums of 27 and 8.5 give 27/36*6 +
    // 8.5/17*4 = 4.5 + 2 = 6.5.
    if (lc.sat && le.sat)
        out.CL = mark(1, lc.exactOk && le.exactOk, term(lc.exact, 36, 6) + term(le.exact, 17, 4),
                      lc.value / 36 * 6 + le.value / 17 * 4);
    if (ma.sat) out.CM = mark(1, ma.exactOk, term(ma.exact, 35, 10), ma.value / 35 * 10);
    if (ct.sat) out.CCT = mark(1, ct.exactOk, term(ct.exact, 40, 10), ct.value / 40 * 10);
    // The final mark needs all four competences. Its weights 3, 3, 2.4 and 1.6 add up to 10, and
    // 2.4 and 1.6 are kept as 12/5 and 8/5 so the exact path never meets a decimal.
    if (ma.sat && ct.sat && lc.sat && le.sat) {
        const Rational exact = term(ma.exact, 35, 3) + term(ct.exact, 40, 3) +
                               term(lc.exact, 36, 12, 5) + term(le.exact, 17, 8, 5);
        const double approx =
            ma.value / 35 * 3 + ct.value / 40 * 3 + lc.value / 36 * 2.4 + le.value / 17 * 1.6;
        out.CALI = mark(0, ma.exactOk && ct.exactOk && lc.exactOk && le.exactOk, exact, approx);
    }
    return out;
}

}  // namespace Marks
