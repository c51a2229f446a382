#pragma once

#include <cstdint>

#include "core/dsp/AutoReleaseCurve.h"

namespace velquin {

class SineSaturator;

namespace block {

// Two envelope followers (lane 0 left, lane 1 right) that hold for no samples and have left
// their rest state: each step rises with the attack coefficient or releases with the release
// coefficient (see SteadyFollowerPair). In: envelope and coefficients. Out: envelope, the
// coefficients it ended with, whether the last step rose and whether any step did.
struct SteadyLanes
{
  double envelope[2];
  double attack[2];
  double release[2];
  bool lastRise[2];
  bool rose[2];
};

// The whole per-sample chain of a stereo signal (both look-ahead limiters, channel link,
// saturation, both ceiling clippers, the gain-reduction meters and the output volume) in the
// state in which nearly all of its time is spent: every follower it steps is steady (see
// SteadyLanes), the gain smoother's attack and release coefficients are equal, the
// gain-reduction peak holds stay in their hold for the whole run, and both limiters share one
// ring length and position. The caller checks that state (StereoChain::Process) and fills this
// record; RunStereoChain leaves the state after the run in it. Arrays: [0] left, [1] right.
struct StereoChainRun
{
  // Limiters: settings.
  int32_t segmentMode; // 1 Soft, 2 Hard
  bool autoRelease;
  double inputGain[2];
  double threshold[2];
  int32_t lookAheadLength; // entries
  int32_t ringSize;        // doubles, 3 per entry
  double* ring[2];
  const double* glideCoefficients[2]; // the Hard mode's smoother coefficient per segment length
  AutoReleaseCurve autoReleaseCurve[2];
  // Limiters: signal state.
  int32_t writePosition;
  double segmentSign[2];
  int32_t segmentLength[2];
  double segmentPeak[2];
  double heldGain[2];
  double previousSample[2];
  double smoothedGain[2];
  SteadyLanes detector;
  // The automatic release's detector takes every level as it comes (all times 0): its
  // envelope is the last level.
  double autoReleaseLevel[2];
  bool autoReleaseLastRise[2];
  bool autoReleaseRose[2];
  SteadyLanes smoother; // Hard mode only; out: glided says which lanes took a segment's glide
  bool glided[2];

  // Link, saturation, clippers, volume.
  double link;
  bool saturate;
  const SineSaturator* saturators[2];
  double driveGain[2];
  double kneeStart[2];
  double kneeHeight[2];
  double inverseKneeHeight[2];
  double gainRatio[2]; // in and out: the ratio of the last sample
  bool volumeMode;
  double volume;

  // Gain-reduction meters: needles (steady, gain-reduction mode) and peak holds in their hold
  // (instant attack; envelope and hold counter).
  SteadyLanes reductionNeedles;
  double reductionPeak[2];
  int32_t reductionPeakCounter[2];
};

// The chain over `count` samples: outL/outR[i] for inL/inR[i], every value as the units'
// own per-sample steps give it. The right channel is written last, so with outL == outR the
// right chain's result stays. Inputs may alias outputs. The rings must hold more than
// kStereoChainChunk + 1 entries. Vectors as wide as the processor offers where no recursion ties samples together,
// the stereo pair's two lanes where one does; chosen once, at the first call. No allocation.
// Returns false, having changed nothing, where the run leaves that state on the way: with
// automatic release on, an input so large that input gain takes it past the largest double.
bool RunStereoChain(StereoChainRun& run, const double* inL, const double* inR, double* outL, double* outR,
                    int32_t count) noexcept;

// Samples a step of the chain works on at once; the rings must be longer.
constexpr int32_t kStereoChainChunk = 64;

} // namespace block
} // namespace velquin
