/*
 * Returns both limiters' rings and every follower of both meter banks to rest: limiters first,
 * then level meters, then peak-hold meters.
 */
#include "formats/aax/glue/EngineStateReset.h"

namespace velquin {

void ResetEngineRunningState(LookAheadLimiter& left, LookAheadLimiter& right, MeterBank& levelMeters,
                             MeterBank& peakHoldMeters) noexcept
{
  left.ResetBuffer();
  right.ResetBuffer();
  for (EnvelopeFollower& follower : levelMeters)
    follower.Reset();
  for (EnvelopeFollower& follower : peakHoldMeters)
    follower.Reset();
}

} // namespace velquin
