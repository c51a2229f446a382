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

} // namespace

bool CanMeterInOnePass(const EnvelopeFollower& levelLeft, const EnvelopeFollower& levelRight,
                       const EnvelopeFollower& peakLeft, const EnvelopeFollower& peakRight, int32_t mode,
                       int32_t count) noexcept
{
  return count > 0 && InCommonState(levelLeft.Load(), levelRight.Load(), peakLeft.Load(), peakRight.Load(), mode, count);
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
  for (int c = 0; c < meters; c += 2)
  {
    const int32_t mode = c < 4 ? EnvelopeFollower::kLevelMode : EnvelopeFollower::kGainReductionMode;
    if (!InCommonState(levels[c], levels[c + 1], peaks[c], peaks[c + 1], mode, count))
      return false;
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
  }
  block::ClampAndMeterFrames(inLeft, inRight, inputGain, outLeft, outRight, lower, upper, count, run);
  clamped = true;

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

    // A held peak counts the frames since its last rise.
    if (run.peakLastRise[c] >= 0)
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
