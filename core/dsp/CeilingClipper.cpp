#include "core/dsp/CeilingClipper.h"

#include <algorithm>

namespace velquin {

void CeilingClipper::SetParams(double driveDb, double ceilingDb, double kneeReferenceDb) noexcept
{
  constexpr double kKneeMarginDb = 0.01;
  const double divisor = mDbDivisor;
  const double ceilingLevel = std::exp(ceilingDb / divisor);
  const double kneeStart = std::exp((std::min(ceilingDb, kneeReferenceDb) - kKneeMarginDb) / divisor);
  const double kneeHeight = ceilingLevel - kneeStart;
  const double upperClamp = ceilingDb > kSilenceDb ? std::pow(10.0, ceilingDb / 20.0) : 0.0;

  mDriveGain = std::exp(driveDb / divisor);
  mCeilingLevel = ceilingLevel;
  mKneeStart = kneeStart;
  mKneeHeight = kneeHeight;
  mInverseKneeHeight = 1.0 / kneeHeight;
  mUpperClamp = upperClamp;
  mLowerClamp = -upperClamp;
}

} // namespace velquin
