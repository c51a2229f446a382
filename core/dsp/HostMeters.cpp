#include "core/dsp/HostMeters.h"

#include <cmath>

#include "core/dsp/FollowerPair.h"
#include "core/dsp/MeterKernels.h"

namespace velquin {

namespace {

bool InCommonState(const EnvelopeFollower::Running& levelLeft, const EnvelopeFollower::Running& levelRight,
                   const EnvelopeFollower::Running& peakLeft, const EnvelopeFollower::Running& peakRight, int32_t mode,
                   int32_t count) noexcept
{
  return SteadyFollowerPair::Applies(levelLeft, levelRight, mode) &&
         HoldingPeakPair::Applies(peakLeft, peakRight, count) && peakLeft.mode == mode;
}

// A peak hold (instant attack) that releases: until a level rises above it, it steps as a needle.
bool ReleasesAsANeedle(const EnvelopeFollower::Running& peak) noexcept
{
  return peak.state == EnvelopeFollower::kReleasing && peak.attackCoefficient == 0.0 &&
         peak.mode == EnvelopeFollower::kGainReductionMode;
}

// The gain-reduction meters: needles at work, each peak hold outlasting the block or releasing.
bool ReductionsInCommonState(const EnvelopeFollower::Running& levelLeft, const EnvelopeFollower::Running& levelRight,
                             const EnvelopeFollower::Running& peakLeft, const EnvelopeFollower::Running& peakRight,
                             int32_t count) noexcept
{
  auto fits = [count](const EnvelopeFollower::Running& peak) {
    return ReleasesAsANeedle(peak) ||
           (HoldingPeakPair::Applies(peak, peak, count) && peak.mode == EnvelopeFollower::kGainReductionMode);
  };
  return SteadyFollowerPair::Applies(levelLeft, levelRight, EnvelopeFollower::kGainReductionMode) &&
         fits(peakLeft) && fits(peakRight);
}

} // namespace

bool CanMeterInOnePass(const EnvelopeFollower& levelLeft, const EnvelopeFollower& levelRight,
                       const EnvelopeFollower& peakLeft, const EnvelopeFollower& peakRight, int32_t mode,
                       int32_t count) noexcept
{
  return count > 0 && InCommonState(levelLeft.Load(), levelRight.Load(), peakLeft.Load(), peakRight.Load(), mode, count);
}

bool CanMeterReductionsInOnePass(const EnvelopeFollower& levelLeft, const EnvelopeFollower& levelRight,
                                 const EnvelopeFollower& peakLeft, const EnvelopeFollower& peakRight,
                                 int32_t count) noexcept
{
  return count > 0 &&
         ReductionsInCommonState(levelLeft.Load(), levelRight.Load(), peakLeft.Load(), peakRight.Load(), count);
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
  for (int c = 0; c < 4; c += 2)
  {
    if (!InCommonState(levels[c], levels[c + 1], peaks[c], peaks[c + 1], EnvelopeFollower::kLevelMode, count))
      return false;
  }
  if (reductions != nullptr && !ReductionsInCommonState(levels[4], levels[5], peaks[4], peaks[5], count))
    return false;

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
    run.peakReleasing[c] = c >= 4 && ReleasesAsANeedle(peaks[c]);
    run.peakRelease[c] = peaks[c].releaseCoefficient;
  }
  block::ClampAndMeterFrames(inLeft, inRight, inputGain, outLeft, outRight, lower, upper, count, run);
  clamped = true;

  // A releasing peak that rose starts a hold within the block, which the pass does not step.
  for (int c = 4; c < meters; ++c)
    if (run.peakReleasing[c] && run.peakReleaseRose[c])
      return false;

  // A peak that rose to infinity, or to a level the follower snaps to zero, takes steps the
  // held rule does not describe.
  for (int c = 0; c < meters; ++c)
  {
    const double peak = run.peakEnvelope[c];
    if (run.peakLastRise[c] >= 0 && (peak == HUGE_VAL || peak < EnvelopeFollower::kSnapToZero))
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

    // A held peak counts the frames since its last rise; a releasing one counts nothing.
    if (run.peakReleasing[c])
    {
      peaks[c].envelope = run.peakEnvelope[c];
    }
    else if (run.peakLastRise[c] >= 0)
    {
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
