#pragma once

#include <cmath>


namespace velquin {

// Sine-shaped waveshaper with a hard bound at +-1. The curve bends more as the "Gain" rises:
// the angle is gainDb / 12 / 200 x pi, and sin(angle x u) / sin(angle) keeps full scale at 1.
//
// Threads: the audio thread's, like Process (or, while no block runs, the thread that holds the
// DSP lock). Nothing allocates.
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
    const double v = std::sin(mAngle * u) / mNormaliser;
    return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v);
  }

  double Divisor() const noexcept { return mDivisor; }
  double Amount() const noexcept { return mAmount; }
  double Angle() const noexcept { return mAngle; }
  double Normaliser() const noexcept { return mNormaliser; }

private:
  double mDivisor = kDivisor;
  double mAmount = 0.0;
  double mAngle = 0.0;
  double mNormaliser = 0.0;
};

} // namespace velquin
