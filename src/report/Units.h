#pragma once

// Report units are screen pixels at 96 per inch: 37.7953 per centimetre.
// Templates give their sizes in these units or in mm/cm through the helpers.
namespace ReportUnits {

inline constexpr double kPerInch = 96.0;
inline constexpr double kPerCm = 96.0 / 2.54;  // 37.7953
inline constexpr double kPerMm = kPerCm / 10.0;
inline constexpr double kPerPoint = 96.0 / 72.0;

constexpr double cm(double v) { return v * kPerCm; }
constexpr double mm(double v) { return v * kPerMm; }
constexpr double inch(double v) { return v * kPerInch; }
// A font size in points as report units (pixels at 96 per inch).
constexpr double points(double v) { return v * kPerPoint; }
constexpr double toMm(double units) { return units / kPerMm; }

}  // namespace ReportUnits
