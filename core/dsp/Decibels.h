#pragma once

#include <cmath>
#include <numbers>

namespace velquin {

// Levels at or below this magnitude read as silence (-144 dB).
inline constexpr double kSilenceLevel = 6.309e-8;
inline constexpr double kSilenceDb = -144.0;

// 20 log10 |x|, with -144 dB standing for silence.
inline double LinearToDb(double x) noexcept
{
  const double magnitude = std::fabs(x);
  return magnitude > kSilenceLevel ? 20.0 * std::log10(magnitude) : kSilenceDb;
}

// The limiter and the clipper curve convert with 6 dB per doubling (2^(dB/6)), computed as
// exp(dB / divisor) with this divisor; the rest of the engine uses 10^(dB/20).
inline constexpr double kSixDbPerDoublingDivisor = 6.0 / std::numbers::ln2;

} // namespace velquin
