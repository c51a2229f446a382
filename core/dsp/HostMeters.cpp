#include "core/dsp/HostMeters.h"

#include <cmath>

#include "core/dsp/FollowerPair.h"
#include "core/dsp/MeterKernels.h"

namespace velquin {

namespace {

// How the one pass steps a peak-hold follower over a block.
enum class PeakPath
{
  kHolds,            // its hold outlasts the block: it takes the highest level
  kReleasesAsNeedle, // a gain-reduction hold that releases: a needle with an instant attack, until it rises
  kAlone,            // anything else (a hold that runs out, a host peak that releases, one at rest): its own steps
};

PeakPath PathOf(const EnvelopeFollower::Running& peak, int32_t mode, int32_t count) noexcept
{
  if (peak.mode != mode)
    return PeakPath::kAlone;
  if (HoldingPeakPair::Applies(peak, peak, count))
    return PeakPath::kHolds;
  if (mode == EnvelopeFollower::kGainReductionMode && peak.state == EnvelopeFollower::kReleasing &&
      peak.attackCoefficient == 0.0)
    return PeakPath::kReleasesAsNeedle;
  return PeakPath::kAlone;
}

// The level a meter lane saw at frame j (outputs as clamped).
double LaneLevel(int lane, int32_t j, const double* inLeft, const double* inRight, double inputGain,
                 const double* outLeft, const double* outRight, const double* gainsLeft,
                 const double* gainsRight) noexcept
{
  switch (lane)
  {
  case 0: return inputGain * inLeft[j];
  case 1: return inputGain * inRight[j];
  case 2: return outLeft[j];
  case 3: return outRight[j];
  case 4: return gainsLeft[j];
  default: return gainsRight[j];
  }
}

} // namespace

bool CanMeterInOnePass(const EnvelopeFollower& levelLeft, const EnvelopeFollower& levelRight, int32_t mode,
                       int32_t count) noexcept
{
  return count > 0 && SteadyFollowerPair::Applies(levelLeft.Load(), levelRight.Load(), mode);
}

bool ClampAndMeterHostBlock(const HostMeterFollowers& followers, const double* inLeft, const double* inRight,
                            double inputGain, double* outLeft, double* outRight, const double lower[2],
                            const double upper[2], int32_t count, bool& clamped,
                            const GainReductionMeterBlock* reductions) noexcept
{
  clamped = false;
  if (count <= 0)
    return false;
  constexpr int kMaxMeters = block::HostMeterRun::kMaxMeters;
  const int meters = reductions != nullptr ? 6 : 4;
  EnvelopeFollower* levelFollowers[kMaxMeters] = {};
  EnvelopeFollower* peakFollowers[kMaxMeters] = {};
  for (int c = 0; c < 4; ++c)
  {
    levelFollowers[c] = followers.levels[c];
    peakFollowers[c] = followers.peaks[c];
  }
  if (reductions != nullptr)
  {
    for (int c = 0; c < 2; ++c)
    {
      levelFollowers[4 + c] = reductions->levels[c];
      peakFollowers[4 + c] = reductions->peaks[c];
    }
  }
  EnvelopeFollower::Running levels[kMaxMeters], peaks[kMaxMeters];
  for (int c = 0; c < meters; ++c)
  {
    levels[c] = levelFollowers[c]->Load();
    peaks[c] = peakFollowers[c]->Load();
  }
  PeakPath paths[kMaxMeters] = {};
  for (int c = 0; c < meters; c += 2)
  {
    const int32_t mode = c < 4 ? EnvelopeFollower::kLevelMode : EnvelopeFollower::kGainReductionMode;
    if (!SteadyFollowerPair::Applies(levels[c], levels[c + 1], mode))
      return false;
    paths[c] = PathOf(peaks[c], mode, count);
    paths[c + 1] = PathOf(peaks[c + 1], mode, count);
  }

  block::HostMeterRun run;
  if (reductions != nullptr)
  {
    run.gainsLeft = reductions->gainsLeft;
    run.gainsRight = reductions->gainsRight;
  }
  for (int c = 0; c < meters; ++c)
  {
    run.levelEnvelope[c] = levels[c].envelope;
    run.levelAttack[c] = levels[c].attackCoefficient;
    run.levelRelease[c] = levels[c].releaseCoefficient;
    run.peakEnvelope[c] = peaks[c].envelope;
    run.peakReleasing[c] = paths[c] == PeakPath::kReleasesAsNeedle;
    run.peakRelease[c] = peaks[c].releaseCoefficient;
  }
  block::ClampAndMeterFrames(inLeft, inRight, inputGain, outLeft, outRight, lower, upper, count, run);
  clamped = true;

  // A held peak that rose to infinity, or to a level the follower snaps to zero, takes steps the
  // held rule does not describe.
  for (int c = 0; c < meters; ++c)
  {
    const double peak = run.peakEnvelope[c];
    if (paths[c] == PeakPath::kHolds && run.peakLastRise[c] >= 0 &&
        (peak == HUGE_VAL || peak < EnvelopeFollower::kSnapToZero))
      return false;
  }

  for (int c = 0; c < meters; ++c)
  {
    // A rise holds (for no samples); any other step of a needle at work releases.
    levels[c].envelope = run.levelEnvelope[c];
    levels[c].state = run.levelLastRise[c] ? EnvelopeFollower::kAttackHold : EnvelopeFollower::kReleasing;
    if (run.levelRose[c])
      levels[c].holdCounter = 0;
    levelFollowers[c]->Store(levels[c]);

    // A releasing hold that rose starts a hold within the block: it takes its own steps, as do
    // peaks whose state changes within the block in other ways. Rare: the pass has clamped the
    // outputs and left the levels where they lie.
    if (paths[c] == PeakPath::kAlone || (paths[c] == PeakPath::kReleasesAsNeedle && run.peakReleaseRose[c]))
    {
      for (int32_t j = 0; j < count; ++j)
        peaks[c].Process(LaneLevel(c, j, inLeft, inRight, inputGain, outLeft, outRight, run.gainsLeft, run.gainsRight));
    }
    else if (paths[c] == PeakPath::kReleasesAsNeedle)
    {
      // Releasing, it counts nothing.
      peaks[c].envelope = run.peakEnvelope[c];
    }
    else if (run.peakLastRise[c] >= 0)
    {
      // A held peak counts the frames since its last rise.
      peaks[c].envelope = run.peakEnvelope[c];
      peaks[c].holdCounter = count - 1 - run.peakLastRise[c];
    }
    else
    {
      peaks[c].holdCounter += count;
    }
    peakFollowers[c]->Store(peaks[c]);
  }
  return true;
}

} // namespace velquin
