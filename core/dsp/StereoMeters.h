#pragma once

#include <emmintrin.h>

#include "core/dsp/EnvelopeFollower.h"
#include "core/dsp/FollowerPair.h"

namespace velquin {

// The needle (level) and peak-hold followers of one stereo meter, stepped frame by frame over
// a block: Load at the start, Process per frame, Store at the end. Needles that are at work
// (kSteady, see CanRunSteady) step as a SteadyFollowerPair, since their rises and falls
// follow the signal and would mispredict; peak-hold followers rise rarely and step on their
// own. Every value equals what the followers' own Process would give.
template <bool kSteady>
class StereoMeters
{
public:
  static bool CanRunSteady(const EnvelopeFollower& levelLeft, const EnvelopeFollower& levelRight) noexcept
  {
    return SteadyFollowerPair::Applies(levelLeft.Load(), levelRight.Load(), levelLeft.Mode());
  }

  StereoMeters(EnvelopeFollower& levelLeft, EnvelopeFollower& levelRight, EnvelopeFollower& peakLeft,
               EnvelopeFollower& peakRight) noexcept
    : mFollowers{&levelLeft, &levelRight, &peakLeft, &peakRight}
    , mLevelLeft(levelLeft.Load())
    , mLevelRight(levelRight.Load())
    , mPeakLeft(peakLeft.Load())
    , mPeakRight(peakRight.Load())
    , mSteadyLevels(mLevelLeft, mLevelRight)
  {
  }

  // A frame of levels (lane 0 left, lane 1 right).
  void Process(__m128d frame) noexcept
  {
    if constexpr (kSteady)
      mSteadyLevels.Process(frame);
    else
      ProcessLevelsOneByOne(frame);
    ProcessPeaks(frame);
  }

  // A frame of gains, for followers in the gain-reduction mode.
  void ProcessGainReduction(__m128d frame) noexcept
  {
    if constexpr (kSteady)
      mSteadyLevels.ProcessGainReduction(frame);
    else
      ProcessLevelsOneByOne(frame);
    ProcessPeaks(frame);
  }

  void Store(bool stepped) noexcept
  {
    if constexpr (kSteady)
      mSteadyLevels.Unpack(mLevelLeft, mLevelRight, stepped);
    mFollowers[0]->Store(mLevelLeft);
    mFollowers[1]->Store(mLevelRight);
    mFollowers[2]->Store(mPeakLeft);
    mFollowers[3]->Store(mPeakRight);
  }

private:
  void ProcessLevelsOneByOne(__m128d frame) noexcept
  {
    mLevelLeft.Process(FollowerPair::Lane0(frame));
    mLevelRight.Process(FollowerPair::Lane1(frame));
  }
  void ProcessPeaks(__m128d frame) noexcept
  {
    mPeakLeft.Process(FollowerPair::Lane0(frame));
    mPeakRight.Process(FollowerPair::Lane1(frame));
  }

  EnvelopeFollower* mFollowers[4];
  EnvelopeFollower::Running mLevelLeft, mLevelRight, mPeakLeft, mPeakRight;
  SteadyFollowerPair mSteadyLevels;
};

} // namespace velquin
