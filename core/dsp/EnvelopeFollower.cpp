#include "core/dsp/EnvelopeFollower.h"

namespace velquin {

void EnvelopeFollower::Configure(int32_t mode, double samplesPerSecond, double attackSeconds,
                                 double releaseSeconds, double holdSeconds) noexcept
{
  SetMode(mode);
  SetAttackCoefficient(CoefficientFor(attackSeconds, samplesPerSecond));
  SetReleaseCoefficient(CoefficientFor(releaseSeconds, samplesPerSecond));
  SetHoldLength(HoldLengthFor(holdSeconds, samplesPerSecond));
  Reset();
}

} // namespace velquin
