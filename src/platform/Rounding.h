#pragma once

#include <cstdint>

// The program's rounding, shared by every mark and figure.

// x rounded to n decimals (0 <= n <= 15): x times 10^n taken exactly, rounded
// to the nearest integer with halves to the even one, divided again. The
// product is exact for every double, so the result does not depend on the
// compiler's long double.
double Redondear(int n, double x);

namespace Rounding {

// The double nearest to num / den (den != 0), halves to even: a mark's exact
// value handed to the rounding.
double nearestDouble(std::int64_t num, std::int64_t den);

// Redondear of the exact value num / den: its nearest double, rounded.
double roundExact(int n, std::int64_t num, std::int64_t den);

}  // namespace Rounding
