#include "core/dsp/CeilingClipper.h"

#include <algorithm>

namespace velquin {

void CeilingClipper::SetParams(double driveDb, double ceilingDb, double kneeReferenceDb) noexcept
{
  constexpr double kKneeMarginDb = 0.01;
  const double divisor = mDbDivisor.load();
  const double ceilingLevel = std::exp(ceilingDb / divisor);
  const double kneeStart = std::exp((std::min(ceilingDb, kneeReferenceDb) - kKneeMarginDb) / divisor);
  const double kneeHeight = ceilingLevel - kneeStart;
  const double upperClamp = ceilingDb > kSilenceDb ? std::pow(10.0, ceilingDb / 20.0) : 0.0;

  mDriveGain.store(std::exp(driveDb / divisor));
  mCeilingLevel.store(ceilingLevel);
  mKneeStart.store(kneeStart);
  mKneeHeight.store(kneeHeight);
  mInverseKneeHeight.store(1.0 / kneeHeight);
  mUpperClamp.store(upperClamp);
  mLowerClamp.store(-upperClamp);
}

} // namespace velquin
