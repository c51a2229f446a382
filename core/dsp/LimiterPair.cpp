#include "core/dsp/LimiterPair.h"

#include <cstdint>

namespace velquin {

// Index (in doubles) of the entry that the running segment started in: its length + 1
// entries behind the write position. A counter that stopped above the look-ahead points
// nowhere useful, but its segment's gain is dropped anyway.
int32_t LimiterPair::SegmentStart(const LookAheadLimiter::Running& r) noexcept
{
  const int64_t behind = int64_t{LookAheadLimiter::kEntryWidth} * (int64_t{r.segmentLength} + 1);
  int64_t index = (int64_t{r.writePosition} - behind) % r.ringSize;
  if (index < 0)
    index += r.ringSize;
  return static_cast<int32_t>(index);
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
