#pragma once

#include <cstdint>

#include "core/dsp/CeilingClipper.h"
#include "core/dsp/EnvelopeFollower.h"
#include "core/dsp/LookAheadLimiter.h"
#include "core/dsp/SineSaturator.h"

namespace velquin {

// The per-sample chain of a stereo signal (limiters, link, saturation, clippers, gain-reduction
// meters, volume) through block::RunStereoChain, for units in the state where it spends nearly
// all of its time: signal has arrived, so every follower it steps is steady, and the
// gain-reduction peak holds outlast the run. Every output sample, meter and unit state is what
// the units' own per-sample steps give.
class StereoChain
{
public:
  struct Settings
  {
    int32_t segmentMode;
    double link;    // 0 to 1
    bool saturate;  // only with both saturators' normalisers non-zero
    bool volumeMode;
    double volume;
  };

  struct Units
  {
    LookAheadLimiter& limiterLeft;
    LookAheadLimiter& limiterRight;
    CeilingClipper& clipperLeft;
    CeilingClipper& clipperRight;
    const SineSaturator& saturatorLeft;
    const SineSaturator& saturatorRight;
    EnvelopeFollower& reductionNeedleLeft; // gain-reduction mode, the level meters
    EnvelopeFollower& reductionNeedleRight;
    EnvelopeFollower& reductionPeakLeft; // gain-reduction mode, the peak-hold meters
    EnvelopeFollower& reductionPeakRight;
  };

  // Runs `count` samples and returns true, or returns false having changed nothing when the
  // units are not in that state (the caller then steps them its own way). Audio thread; no
  // allocation.
  static bool Process(const Units& units, const Settings& settings, const double* inL, const double* inR,
                      double* outL, double* outR, int32_t count) noexcept;
};

} // namespace velquin
