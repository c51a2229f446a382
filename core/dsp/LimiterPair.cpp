#include "core/dsp/LimiterPair.h"

#include <cstdint>

namespace velquin {

// The entry the running segment's gain would go to if it ended now. A counter that stopped
// above the look-ahead points nowhere useful, but its segment's gain is dropped anyway.
int32_t LimiterPair::SegmentStart(const LookAheadLimiter::Running& r) noexcept
{
  return LookAheadLimiter::SegmentGainEntry(r.writePosition, r.segmentLength, r.lookAheadLength, r.ringEntries);
}

void LimiterPair::ProcessBlock(LookAheadLimiter& left, LookAheadLimiter& right, const double* inputLeft,
                               const double* inputRight, double* delayedLeft, double* delayedRight,
                               double* gainsLeft, double* gainsRight, int32_t count, int32_t segmentMode) noexcept
{
  auto nothing = [](int32_t) noexcept {};
  ProcessBlock(left, right, inputLeft, inputRight, delayedLeft, delayedRight, gainsLeft, gainsRight, count,
               segmentMode, nothing);
}

} // namespace velquin
