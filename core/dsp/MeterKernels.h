#pragma once

#include <cstdint>

namespace velquin {
namespace block {

// The host-rate meters of one block in their common state, as one pass over the block: the
// needles (level followers that hold for no samples and have left their rest state, see
// SteadyFollowerPair) and the peak-hold followers that stay in their hold for the whole block
// (see HoldingPeakPair). Lanes, in every array: 0 input left, 1 input right, 2 output left,
// 3 output right, and, where the run has gains, 4 and 5 the gain-reduction meters of the left
// and right channel (followers in the gain-reduction mode, fed a gain per frame).
struct HostMeterRun
{
  static constexpr int kMaxMeters = 6;
  // Gains for the gain-reduction meters, one per frame and channel; none: four meters only.
  const double* gainsLeft = nullptr;
  const double* gainsRight = nullptr;
  // Needles. In: envelope and coefficients. Out: envelope, whether the last frame rose and
  // whether any frame rose (a rise restarts the hold counter; any other step releases).
  double levelEnvelope[kMaxMeters];
  double levelAttack[kMaxMeters];
  double levelRelease[kMaxMeters];
  bool levelLastRise[kMaxMeters];
  bool levelRose[kMaxMeters];
  // Peak holds. In: the held envelope. Out: the highest level above it, if any frame rose
  // above it (else unchanged), and the frame of the last rise (-1 without one). The rule of
  // the held follower ("take the level if it is higher") gives exactly these values unless the
  // highest level is infinite or below EnvelopeFollower::kSnapToZero; the caller checks.
  double peakEnvelope[kMaxMeters];
  int32_t peakLastRise[kMaxMeters];
  // Gain-reduction peak holds (lanes 4 and 5) that release from the block's start instead of
  // holding: until they rise they step as needles whose attack is instant, with these release
  // coefficients. In: whether each releases, and its coefficient. Out: peakEnvelope as the
  // follower gives it, and peakReleaseRose, whether it rose (the hold that starts then is not
  // stepped here: its peakEnvelope is then meaningless, and the caller steps the block itself).
  bool peakReleasing[kMaxMeters] = {};
  double peakRelease[kMaxMeters] = {};
  bool peakReleaseRose[kMaxMeters] = {};

  int Meters() const noexcept { return gainsLeft != nullptr && gainsRight != nullptr ? 6 : 4; }
};

// Clamps both outputs (outLeft/outRight[i] as block::Clamp does with lower[c] and upper[c]),
// then steps every meter of `run` over the block: the input meters on inputGain x the inputs,
// the output meters on the clamped outputs, the gain-reduction meters on the gains. Every
// needle value equals what EnvelopeFollower::Running::Process gives, step for step. The inputs
// must not alias the outputs (metering in place would see the processed signal). Runs in
// vectors of up to four lanes on the instruction set the processor offers, chosen once at the
// first call; no allocation, no system call.
void ClampAndMeterFrames(const double* inLeft, const double* inRight, double inputGain, double* outLeft,
                         double* outRight, const double lower[2], const double upper[2], int32_t count,
                         HostMeterRun& run) noexcept;

} // namespace block
} // namespace velquin
