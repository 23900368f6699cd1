#include "grading/Marks.h"

#include <QStringList>
#include <cmath>
#include <numeric>
#include <vector>

#include "platform/Error.h"
#include "platform/Numbers.h"

namespace {

constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// An unsigned integer of any size, just enough to hold a double's mantissa
// times a power of ten exactly.
struct BigUnsigned {
    std::vector<std::uint32_t> limbs;  // least significant first

    explicit BigUnsigned(std::uint64_t v) {
        limbs.push_back(std::uint32_t(v));
        limbs.push_back(std::uint32_t(v >> 32));
    }
    void multiply(std::uint32_t f) {
        std::uint64_t carry = 0;
        for (auto& l : limbs) {
            const std::uint64_t p = std::uint64_t(l) * f + carry;
            l = std::uint32_t(p);
            carry = p >> 32;
        }
        if (carry) limbs.push_back(std::uint32_t(carry));
    }
    int bitCount() const { return int(limbs.size()) * 32; }
    bool bit(int i) const {
        if (i < 0 || i >= bitCount()) return false;
        return (limbs[size_t(i / 32)] >> (i % 32)) & 1u;
    }
};

struct Rational {
    std::int64_t num = 0;
    std::int64_t den = 1;
};

Rational normalized(std::int64_t n, std::int64_t d) {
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
    return normalized(a.num * (b.den / g) + b.num * (a.den / g), a.den / g * b.den);
}

// sum / count * weight, the weight given as wn / wd.
Rational term(Rational sum, std::int64_t count, std::int64_t wn, std::int64_t wd = 1) {
    return normalized(sum.num * wn, sum.den * count * wd);
}

QStringList fieldsOf(const char* prefix, std::initializer_list<int> parts) {
    QStringList out;
    int part = 1;
    for (int n : parts) {
        for (int i = 1; i <= n; ++i) {
            const QChar item = i < 10 ? QChar('0' + i) : QChar('a');
            out << QString::fromLatin1(prefix) + QChar('0' + part) + item;
        }
        ++part;
    }
    return out;
}

Marks::Mark computedMark(double rounded) {
    Marks::Mark m;
    m.computed = true;
    m.value = rounded;
    m.text = Marks::markText(rounded);
    m.literal = LiteralNota(rounded);
    return m;
}

}  // namespace

double Redondear(int n, double x) {
    if (n < 0 || n > 15) throw Error(QStringLiteral("Número de decimales no válido: %1").arg(n));
    if (!std::isfinite(x) || x == 0) return x;
    const bool negative = x < 0;
    int exp = 0;
    const double frac = std::frexp(std::fabs(x), &exp);  // |x| = frac * 2^exp
    const auto mantissa = std::uint64_t(std::ldexp(frac, 53));
    const int shift = 53 - exp;  // |x| = mantissa / 2^shift
    if (shift <= 0) return x;    // already a whole number

    BigUnsigned product(mantissa);
    for (int i = 0; i < n; ++i) product.multiply(10);
    // The whole part of product / 2^shift, then the half bit and the rest.
    for (int i = shift + 63; i < product.bitCount(); ++i)
        if (product.bit(i)) return x;  // beyond any 64-bit result
    std::uint64_t whole = 0;
    for (int i = std::min(product.bitCount(), shift + 63) - 1; i >= shift; --i)
        whole = (whole << 1) | (product.bit(i) ? 1u : 0u);
    const bool half = product.bit(shift - 1);
    bool below = false;
    for (int i = 0; i < shift - 1 && !below; ++i) below = product.bit(i);
    if (half && (below || (whole & 1u))) ++whole;

    const double r = double(whole) / kPow10[n];
    return negative ? -r : r;
}

QString LiteralNota(double x) {
    if (x >= 0 && x < 5) return QStringLiteral("INSUFICIENTE");
    if (x >= 5 && x < 6) return QStringLiteral("SUFICIENTE");
    if (x >= 6 && x < 7) return QStringLiteral("BIEN");
    if (x >= 7 && x < 9) return QStringLiteral("NOTABLE");
    if (x >= 9 && x <= 10) return QStringLiteral("SOBRESALIENTE");
    return {};
}

namespace Marks {

double nearestDouble(std::int64_t num, std::int64_t den) {
    if (den == 0) throw Error(QStringLiteral("División por cero"));
    if (num == 0) return 0;
    const bool negative = (num < 0) != (den < 0);
    const std::uint64_t p = num < 0 ? 0 - std::uint64_t(num) : std::uint64_t(num);
    const std::uint64_t q = den < 0 ? 0 - std::uint64_t(den) : std::uint64_t(den);
    constexpr std::uint64_t k2p52 = std::uint64_t(1) << 52;
    constexpr std::uint64_t k2p53 = std::uint64_t(1) << 53;

    std::uint64_t whole = p / q;
    std::uint64_t rest = p % q;
    double result;
    if (whole >= k2p53) {
        // Too many bits in the whole part: drop the lowest ones.
        int s = 0;
        while ((whole >> s) >= k2p53) ++s;
        std::uint64_t m = whole >> s;
        const std::uint64_t dropped = whole & ((std::uint64_t(1) << s) - 1);
        const std::uint64_t half = std::uint64_t(1) << (s - 1);
        if (dropped > half || (dropped == half && (rest != 0 || (m & 1u)))) ++m;
        result = std::ldexp(double(m), s);
    } else {
        // Long division, one bit at a time, until 53 significant bits.
        int k = 0;
        std::uint64_t m = whole;
        while (m < k2p52) {
            rest <<= 1;  // rest < q <= 2^63: no overflow
            m <<= 1;
            if (rest >= q) {
                rest -= q;
                m |= 1u;
            }
            ++k;
        }
        // Compare the remaining fraction rest / q with one half.
        const std::uint64_t twice = rest << 1;
        const bool twiceOverflows = rest >> 63;
        if (twiceOverflows || twice > q || (twice == q && (m & 1u))) ++m;
        result = std::ldexp(double(m), -k);
    }
    return negative ? -result : result;
}

double roundExact(int n, std::int64_t num, std::int64_t den) {
    return Redondear(n, nearestDouble(num, den));
}

QString markText(double rounded) { return Numbers::toText(rounded); }

PointRow rowFromMap(const QHash<QString, QString>& fields) {
    QHash<QString, QString> lower;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        lower.insert(it.key().toLower(), it.value());
    return [lower](const QString& field) -> std::optional<QString> {
        auto it = lower.find(field.toLower());
        if (it == lower.end() || it->isNull()) return std::nullopt;
        return *it;
    };
}

const QStringList& itemFields(Competence c) {
    static const QStringList ma = fieldsOf("ma", {5, 5, 6, 4, 5, 4, 6});
    static const QStringList ct = fieldsOf("ct", {3, 6, 4, 6, 6, 5, 6, 4});
    static const QStringList lc = fieldsOf("lc", {7, 6, 10, 8, 5});
    static const QStringList le = fieldsOf("le", {9, 8});
    switch (c) {
        case Competence::MA:
            return ma;
        case Competence::CT:
            return ct;
        case Competence::LC:
            return lc;
        case Competence::LE:
            break;
    }
    return le;
}

PupilMarks pupilMarks(const PointRow& row) {
    PupilMarks out;
    if (!row) return out;

    struct Sum {
        bool sat = false;
        double value = 0;  // added in double, as the points are read
        Rational exact;
        bool exactOk = true;
    };
    auto sumOf = [&](Competence c) {
        Sum s;
        const QStringList& fields = itemFields(c);
        const std::optional<QString> first = row(fields.first());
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
        return computedMark(exactOk ? roundExact(n, exact.num, exact.den) : Redondear(n, approx));
    };
    if (lc.sat) out.CLC = mark(1, lc.exactOk, term(lc.exact, 36, 10), lc.value / 36 * 10);
    if (le.sat) out.CLE = mark(1, le.exactOk, term(le.exact, 17, 10), le.value / 17 * 10);
    if (lc.sat && le.sat)
        out.CL = mark(1, lc.exactOk && le.exactOk, term(lc.exact, 36, 6) + term(le.exact, 17, 4),
                      lc.value / 36 * 6 + le.value / 17 * 4);
    if (ma.sat) out.CM = mark(1, ma.exactOk, term(ma.exact, 35, 10), ma.value / 35 * 10);
    if (ct.sat) out.CCT = mark(1, ct.exactOk, term(ct.exact, 40, 10), ct.value / 40 * 10);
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
