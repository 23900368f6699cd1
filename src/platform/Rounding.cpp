#include "platform/Rounding.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Error.h"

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

namespace Rounding {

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

}  // namespace Rounding
