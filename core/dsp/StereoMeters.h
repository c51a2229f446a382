#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "core/dsp/BlockKernels.h"
#include "core/dsp/EnvelopeFollower.h"
#include "core/dsp/FollowerPair.h"

namespace velquin {

// The needle (level) and peak-hold followers of one stereo meter, stepped frame by frame over
// a block: construct at the start, Process per frame, Store at the end. Needles at work
// (kSteadyLevels, see CanRunSteady) step as a SteadyFollowerPair, since their rises and falls
// follow the signal and would mispredict; peak-hold followers whose hold outlasts the block
// (kHoldingPeaks, see CanHoldPeaks) step as a HoldingPeakPair; all others step one by one.
// Every value equals what the followers' own Process would give.
template <bool kSteadyLevels, bool kHoldingPeaks>
class StereoMeters
{
public:
  static bool CanRunSteady(const EnvelopeFollower& levelLeft, const EnvelopeFollower& levelRight) noexcept
  {
    return SteadyFollowerPair::Applies(levelLeft.Load(), levelRight.Load(), levelLeft.Mode());
  }
  static bool CanHoldPeaks(const EnvelopeFollower& peakLeft, const EnvelopeFollower& peakRight,
                           int32_t steps) noexcept
  {
    return HoldingPeakPair::Applies(peakLeft.Load(), peakRight.Load(), steps);
  }

  StereoMeters(EnvelopeFollower& levelLeft, EnvelopeFollower& levelRight, EnvelopeFollower& peakLeft,
               EnvelopeFollower& peakRight) noexcept
    : mFollowers{&levelLeft, &levelRight, &peakLeft, &peakRight}
    , mLevelLeft(levelLeft.Load())
    , mLevelRight(levelRight.Load())
    , mPeakLeft(peakLeft.Load())
    , mPeakRight(peakRight.Load())
    , mSteadyLevels(mLevelLeft, mLevelRight)
    , mHoldingPeaks(mPeakLeft, mPeakRight)
  {
  }

  // A frame of levels (lane 0 left, lane 1 right).
  void Process(__m128d frame) noexcept { Step<false>(frame); }
  // A frame of gains, for followers in the gain-reduction mode.
  void ProcessGainReduction(__m128d frame) noexcept { Step<true>(frame); }

  // ProcessGainReduction split in two, for a chain that has its gains as runs: the needles step
  // frame by frame here, and the peak holds take whole runs of the same frames in
  // HoldGainReductionPeaks (the two are apart, so either may go first). Where the holds step
  // frame by frame anyway, they do so here.
  void ProcessGainReductionLevels(__m128d frame) noexcept
  {
    if constexpr (kHoldingPeaks)
    {
      if constexpr (kSteadyLevels)
        mSteadyLevels.ProcessGainReduction(frame);
      else
        ProcessLevelsOneByOne(frame);
    }
    else
    {
      Step<true>(frame);
    }
  }
  // Peak holds that hold through the block only ever take the largest reduction, restarting the
  // hold where it first occurs (from there on nothing rises above it): a run's result follows
  // from its largest reduction and where that is, found in vectors. A rise that stays below the
  // snap to zero ends at 0 instead; such a run steps frame by frame.
  void HoldGainReductionPeaks(const double* left, const double* right, int32_t count) noexcept
  {
    if constexpr (kHoldingPeaks)
    {
      if (count <= 0)
        return;
      const block::PeakReduction peakLeft = block::FindPeakReduction(left, count);
      const block::PeakReduction peakRight = block::FindPeakReduction(right, count);
      mHoldingPeaks.Unpack(mPeakLeft, mPeakRight);
      auto snaps = [](const EnvelopeFollower::Running& follower, const block::PeakReduction& peak) {
        return peak.peak > follower.envelope && peak.peak < EnvelopeFollower::kSnapToZero;
      };
      if (snaps(mPeakLeft, peakLeft) || snaps(mPeakRight, peakRight))
      {
        for (int32_t j = 0; j < count; ++j)
          mHoldingPeaks.ProcessGainReduction(_mm_setr_pd(left[j], right[j]));
        return;
      }
      auto hold = [count](EnvelopeFollower::Running& follower, const block::PeakReduction& peak) {
        if (peak.peak > follower.envelope)
        {
          follower.envelope = peak.peak;
          follower.holdCounter = count - 1 - peak.firstIndex;
        }
        else
        {
          follower.holdCounter += count;
        }
      };
      hold(mPeakLeft, peakLeft);
      hold(mPeakRight, peakRight);
      mHoldingPeaks = HoldingPeakPair(mPeakLeft, mPeakRight);
    }
    else
    {
      (void)left;
      (void)right;
      (void)count;
    }
  }

  void Store(bool stepped) noexcept
  {
    if constexpr (kSteadyLevels)
      mSteadyLevels.Unpack(mLevelLeft, mLevelRight, stepped);
    if constexpr (kHoldingPeaks)
      mHoldingPeaks.Unpack(mPeakLeft, mPeakRight);
    mFollowers[0]->Store(mLevelLeft);
    mFollowers[1]->Store(mLevelRight);
    mFollowers[2]->Store(mPeakLeft);
    mFollowers[3]->Store(mPeakRight);
  }

private:
  template <bool kGainReduction>
  void Step(__m128d frame) noexcept
  {
    if constexpr (!kSteadyLevels)
      ProcessLevelsOneByOne(frame);
    else if constexpr (kGainReduction)
      mSteadyLevels.ProcessGainReduction(frame);
    else
      mSteadyLevels.Process(frame);

    if constexpr (!kHoldingPeaks)
      ProcessPeaksOneByOne(frame);
    else if constexpr (kGainReduction)
      mHoldingPeaks.ProcessGainReduction(frame);
    else
      mHoldingPeaks.Process(frame);
  }

  void ProcessLevelsOneByOne(__m128d frame) noexcept
  {
    mLevelLeft.Process(Lane0(frame));
    mLevelRight.Process(Lane1(frame));
  }
  void ProcessPeaksOneByOne(__m128d frame) noexcept
  {
    mPeakLeft.Process(Lane0(frame));
    mPeakRight.Process(Lane1(frame));
  }

  EnvelopeFollower* mFollowers[4];
  EnvelopeFollower::Running mLevelLeft, mLevelRight, mPeakLeft, mPeakRight;
  SteadyFollowerPair mSteadyLevels;
  HoldingPeakPair mHoldingPeaks;
};

// Calls use(meters) with the StereoMeters that fit the followers' state for a block of
// `steps` frames.
template <typename UseFn>
void WithStereoMeters(EnvelopeFollower& levelLeft, EnvelopeFollower& levelRight, EnvelopeFollower& peakLeft,
                      EnvelopeFollower& peakRight, int32_t steps, UseFn&& use) noexcept
{
  const bool steady = StereoMeters<true, true>::CanRunSteady(levelLeft, levelRight);
  const bool holding = StereoMeters<true, true>::CanHoldPeaks(peakLeft, peakRight, steps);
  if (steady && holding)
    use(StereoMeters<true, true>(levelLeft, levelRight, peakLeft, peakRight));
  else if (steady)
    use(StereoMeters<true, false>(levelLeft, levelRight, peakLeft, peakRight));
  else if (holding)
    use(StereoMeters<false, true>(levelLeft, levelRight, peakLeft, peakRight));
  else
    use(StereoMeters<false, false>(levelLeft, levelRight, peakLeft, peakRight));
}

} // namespace velquin
