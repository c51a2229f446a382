#pragma once

#include <cstdint>

#include "core/dsp/LookAheadLimiter.h"

namespace velquin {

// The left and right limiters of a stereo signal stepped together, one per lane of an SSE2
// register. Each lane makes exactly the choices and computes exactly the values of its own
// limiter's ProcessBlock, but selects with masks where the single-channel step branches:
// segment boundaries and the detectors' rise or fall follow the signal and would otherwise
// mispredict on every other sample.
class LimiterPair
{
public:
  // What left.ProcessBlock(inputLeft, ...) and right.ProcessBlock(inputRight, ...) would do.
  // Limiters that cannot run in step (rings of different length or position, different
  // automatic-release settings, an unknown segment mode) simply run one after the other.
  static void ProcessBlock(LookAheadLimiter& left, LookAheadLimiter& right, const double* inputLeft,
                           const double* inputRight, double* delayedLeft, double* delayedRight, double* gainsLeft,
                           double* gainsRight, int32_t count, int32_t segmentMode) noexcept;

  // As above, calling beside(i) once for every i from 0 to count - 1, in order, as sample i is
  // stepped (the outputs are written a run of samples at a time, so beside must not read them);
  // `beside` is copied for the loop and assigned back after it. The limiters' steps are chains,
  // each waiting for the one before; other chained work (a meter) stepped in the same loop fills
  // the time they leave the processor idle.
  template <typename Beside>
  static void ProcessBlock(LookAheadLimiter& left, LookAheadLimiter& right, const double* inputLeft,
                           const double* inputRight, double* delayedLeft, double* delayedRight, double* gainsLeft,
                           double* gainsRight, int32_t count, int32_t segmentMode, Beside& beside) noexcept;

private:
  static int32_t SegmentStart(const LookAheadLimiter::Running& r) noexcept;
  template <int32_t kMode, bool kAuto, bool kSteady, typename Beside>
  static void Run(LookAheadLimiter::Running& l, LookAheadLimiter::Running& r, const double* inputLeft,
                  const double* inputRight, double* delayedLeft, double* delayedRight, double* gainsLeft,
                  double* gainsRight, int32_t count, Beside& beside) noexcept;
};

} // namespace velquin

#include "core/dsp/LimiterPairRun.h"
