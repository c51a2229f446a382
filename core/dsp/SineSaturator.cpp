#include "core/dsp/SineSaturator.h"

#include <numbers>

namespace velquin {

void SineSaturator::Reset() noexcept
{
  mDivisor = kDivisor;
  mAmount = 0.0;
  mAngle = 0.0;
  mNormaliser = std::sin(0.0);
}

void SineSaturator::SetGainDb(double gainDb) noexcept
{
  const double amount = gainDb / kDbPerAmountUnit;
  const double angle = amount / mDivisor * std::numbers::pi;
  mAmount = amount;
  mAngle = angle;
  mNormaliser = std::sin(angle);
}

} // namespace velquin
