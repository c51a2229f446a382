#include "core/dsp/SineSaturator.h"

#include <numbers>

namespace velquin {

void SineSaturator::Reset() noexcept
{
  mDivisor.store(kDivisor);
  mAmount.store(0.0);
  mAngle.store(0.0);
  mNormaliser.store(std::sin(0.0));
}

void SineSaturator::SetGainDb(double gainDb) noexcept
{
  const double amount = gainDb / kDbPerAmountUnit;
  const double angle = amount / mDivisor.load() * std::numbers::pi;
  mAmount.store(amount);
  mAngle.store(angle);
  mNormaliser.store(std::sin(angle));
}

} // namespace velquin
