#include "core/dsp/HostMeters.h"

#include <cmath>

#include "core/dsp/FollowerPair.h"
#include "core/dsp/MeterKernels.h"

namespace velquin {

bool ClampAndMeterHostBlock(const HostMeterFollowers& followers, const double* inLeft, const double* inRight,
                            double inputGain, double* outLeft, double* outRight, const double lower[2],
                            const double upper[2], int32_t count, bool& clamped) noexcept
{
  clamped = false;
  if (count <= 0)
    return false;
  EnvelopeFollower::Running levels[4], peaks[4];
  for (int c = 0; c < 4; ++c)
  {
    levels[c] = followers.levels[c]->Load();
    peaks[c] = followers.peaks[c]->Load();
  }
  for (int c = 0; c < 4; c += 2)
  {
    if (!SteadyFollowerPair::Applies(levels[c], levels[c + 1]) || !HoldingPeakPair::Applies(peaks[c], peaks[c + 1], count) ||
        peaks[c].mode != EnvelopeFollower::kLevelMode)
      return false;
  }

  block::HostMeterRun run;
  for (int c = 0; c < 4; ++c)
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
  for (int c = 0; c < 4; ++c)
  {
    const double peak = run.peakEnvelope[c];
    if (run.peakLastRise[c] >= 0 && (peak == HUGE_VAL || peak < EnvelopeFollower::kSnapToZero))
      return false;
  }

  for (int c = 0; c < 4; ++c)
  {
    // A rise holds (for no samples); any other step of a needle at work releases.
    levels[c].envelope = run.levelEnvelope[c];
    levels[c].state = run.levelLastRise[c] ? EnvelopeFollower::kAttackHold : EnvelopeFollower::kReleasing;
    if (run.levelRose[c])
      levels[c].holdCounter = 0;
    followers.levels[c]->Store(levels[c]);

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
    followers.peaks[c]->Store(peaks[c]);
  }
  return true;
}

} // namespace velquin
