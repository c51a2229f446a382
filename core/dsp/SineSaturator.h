#pragma once

#include <cmath>

#include "framework/core/Relaxed.h"

namespace velquin {

// Sine-shaped waveshaper with a hard bound at +-1. The curve bends more as the "Gain" rises:
// the angle is gainDb / 12 / 200 x pi, and sin(angle x u) / sin(angle) keeps full scale at 1.
//
// Threads: Process on the audio thread; Reset and SetGainDb may run on another thread while
// Process runs (every setting is read and written whole). Nothing allocates.
class SineSaturator
{
public:
  static constexpr double kDivisor = 200.0;
  static constexpr double kDbPerAmountUnit = 12.0;

  // Divisor 200, amount, angle and normaliser 0: the saturator is off (never call Process
  // while the normaliser is 0).
  void Reset() noexcept;
  // Amount = gainDb / 12, angle = amount / divisor x pi, normaliser = sin(angle).
  void SetGainDb(double gainDb) noexcept;

  double Process(double x) const noexcept
  {
    const double u = x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x);
    const double v = std::sin(mAngle.load() * u) / mNormaliser.load();
    return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v);
  }

  double Divisor() const noexcept { return mDivisor.load(); }
  double Amount() const noexcept { return mAmount.load(); }
  double Angle() const noexcept { return mAngle.load(); }
  double Normaliser() const noexcept { return mNormaliser.load(); }

private:
  Relaxed<double> mDivisor{kDivisor};
  Relaxed<double> mAmount{0.0};
  Relaxed<double> mAngle{0.0};
  Relaxed<double> mNormaliser{0.0};
};

} // namespace velquin
