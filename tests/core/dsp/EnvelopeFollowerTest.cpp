/*
 * Checks a follower that smooths a signal's magnitude, or in gain-reduction mode the amount 1 −
 * gain. It rises by an attack coefficient, holds a peak for a count of samples, then falls by a
 * release coefficient, and exposes its state as idle, holding or releasing. CoefficientFor turns
 * times into per-sample coefficients and HoldLengthFor into whole-sample counts. Configure sets
 * mode, rate and all three times; one test instead sets the mode and release coefficient directly,
 * then calls Reset. A decay below 1e-8 comes to rest at exactly zero.
 */
#include "core/dsp/EnvelopeFollower.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velquin {
namespace {

EnvelopeFollower MakeFollower(int32_t mode, double rate, double attackSeconds, double releaseSeconds,
                              double holdSeconds)
{
  EnvelopeFollower follower;
  follower.Configure(mode, rate, attackSeconds, releaseSeconds, holdSeconds);
  return follower;
}

TEST(EnvelopeFollower, CoefficientClosesNineTenthsOfTheDistanceInRateTimesTimeSamples)
{
  // The coefficient is c = 10^(−1/(rate·t)), closing nine tenths of the gap in rate·t samples. For
  // example, 0.1 ms at 48 kHz is 4.8 samples, so c ≈ 0.6189.
  EXPECT_DOUBLE_EQ(EnvelopeFollower::CoefficientFor(0.0001, 48000.0), std::pow(10.0, -1.0 / 4.8));
  EXPECT_NEAR(std::pow(EnvelopeFollower::CoefficientFor(1.0, 48000.0), 48000.0), 0.1, 1e-9);
  // A zero time gives coefficient 0, an instant jump to the target.
  EXPECT_EQ(EnvelopeFollower::CoefficientFor(0.0, 48000.0), 0.0);
  EXPECT_EQ(EnvelopeFollower::HoldLengthFor(3.0, 48000.0), 144000);
  // Hold length is rate × time truncated to whole samples.
  EXPECT_EQ(EnvelopeFollower::HoldLengthFor(0.0001, 44100.0), 4); // 4.41 truncated
}

TEST(EnvelopeFollower, ResetLevelFollowerFedZerosStaysIdleAtZero)
{
  EnvelopeFollower follower = MakeFollower(EnvelopeFollower::kLevelMode, 48000.0, 0.0001, 1.0, 0.0);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(follower.Process(0.0), 0.0);
  EXPECT_EQ(follower.State(), EnvelopeFollower::kIdle);
}

TEST(EnvelopeFollower, ResetGainReductionFollowerFedUnityStaysIdleAtOne)
{
  EnvelopeFollower follower = MakeFollower(EnvelopeFollower::kGainReductionMode, 48000.0, 0.0001, 1.0, 0.0);
  // Process returns 1 minus the smoothed reduction, so unity gain means no reduction and the
  // follower stays idle.
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(follower.Process(1.0), 1.0);
  EXPECT_EQ(follower.State(), EnvelopeFollower::kIdle);
  EXPECT_EQ(follower.Value(), 1.0);
}

TEST(EnvelopeFollower, GainAboveOneCountsAsNoReduction)
{
  EnvelopeFollower follower = MakeFollower(EnvelopeFollower::kGainReductionMode, 48000.0, 0.0, 1.0, 0.0);
  // A gain of 1.5 would be a negative reduction, so it counts as none and nothing starts.
  EXPECT_EQ(follower.Process(1.5), 1.0);
  EXPECT_EQ(follower.State(), EnvelopeFollower::kIdle);
  EXPECT_EQ(follower.Process(0.25), 0.25); // instant attack to a reduction of 0.75
}

TEST(EnvelopeFollower, LevelFollowerFollowsTheMagnitude)
{
  EnvelopeFollower follower = MakeFollower(EnvelopeFollower::kLevelMode, 48000.0, 0.0, 1.0, 0.0);
  // Level mode tracks the absolute value, so -0.5 with instant attack gives 0.5 at once.
  EXPECT_EQ(follower.Process(-0.5), 0.5);
  EXPECT_EQ(follower.Envelope(), 0.5);
}

TEST(EnvelopeFollower, LevelStepAt48kHzPassesNineTenthsBetweenTheFourthAndFifthSample)
{
  EnvelopeFollower follower = MakeFollower(EnvelopeFollower::kLevelMode, 48000.0, 0.0001, 1.0, 0.0);
  const double coefficient = std::pow(10.0, -1.0 / 4.8);
  double value = 0.0;
  for (int sample = 1; sample <= 5; ++sample)
  {
    value = follower.Process(1.0);
    // After n samples of a unit step the value is 1 − c^n. Sample 4 gives ≈ 0.853 and sample 5 ≈
    // 0.909.
    EXPECT_NEAR(value, 1.0 - std::pow(coefficient, sample), 1e-15) << "sample " << sample;
    if (sample == 4)
    {
      EXPECT_LT(value, 0.9);
    }
  }
  EXPECT_GT(value, 0.9);
}

TEST(EnvelopeFollower, PeakHoldAt48kHzHolds144000SamplesThenFalls20DbPerSecond)
{
  EnvelopeFollower follower = MakeFollower(EnvelopeFollower::kLevelMode, 48000.0, 0.0, 1.0, 3.0);
  EXPECT_EQ(follower.HoldLength(), 144000);
  // Instant attack reaches 0.5 at once. The next 3 s × 48000 = 144000 silent samples return the
  // held value unchanged.
  EXPECT_EQ(follower.Process(0.5), 0.5);
  for (int i = 0; i < 144000; ++i)
    ASSERT_EQ(follower.Process(0.0), 0.5) << "held sample " << i;
  const double coefficient = std::pow(10.0, -1.0 / 48000.0);
  // The first sample after the hold takes one release step, c = 10^(−1/48000) for a 1 s release.
  EXPECT_DOUBLE_EQ(follower.Process(0.0), 0.5 * coefficient);
  EXPECT_EQ(follower.State(), EnvelopeFollower::kReleasing);
  double value = 0.0;
  for (int i = 1; i < 48000; ++i)
    value = follower.Process(0.0);
  // Since c^48000 = 0.1, a further 47999 steps bring 0.5 down to 0.05.
  EXPECT_NEAR(value, 0.05, 1e-12); // one second of release: 20 dB down
}

TEST(EnvelopeFollower, HoldLengthZeroReleasesOnTheFirstSampleThatDoesNotRise)
{
  EnvelopeFollower follower = MakeFollower(EnvelopeFollower::kLevelMode, 1000.0, 0.0, 0.1, 0.0);
  follower.Process(1.0);
  // With no hold, the first non-rising sample already applies c = 10^(−1/100).
  EXPECT_DOUBLE_EQ(follower.Process(0.0), std::pow(10.0, -1.0 / 100.0));
}

TEST(EnvelopeFollower, DecayBelowOneHundredMillionthSnapsToExactRest)
{
  // Halving per sample: 2^-26 is still above 1e-8, 2^-27 is below.
  EnvelopeFollower level;
  EnvelopeFollower reduction;
  reduction.SetMode(EnvelopeFollower::kGainReductionMode);
  for (EnvelopeFollower* follower : {&level, &reduction})
  {
    // Attack stays as a default-constructed follower has it, so the first Process jumps straight
    // to its target.
    follower->SetReleaseCoefficient(0.5);
    follower->Reset();
  }
  level.Process(1.0);
  // A gain of 0 is a full reduction of 1, mirroring the level follower's input of 1.
  reduction.Process(0.0);
  for (int i = 1; i <= 26; ++i)
  {
    ASSERT_EQ(level.Process(0.0), std::ldexp(1.0, -i));
    ASSERT_EQ(reduction.Process(1.0), 1.0 - std::ldexp(1.0, -i));
  }
  // The 27th halving, 2^−27 ≈ 7.5e-9, falls below 1e-8 and snaps to exactly 0. The reduction
  // follower snaps likewise and returns exactly 1.
  EXPECT_EQ(level.Process(0.0), 0.0);
  EXPECT_EQ(level.Envelope(), 0.0);
  EXPECT_EQ(reduction.Process(1.0), 1.0);
  EXPECT_EQ(reduction.Envelope(), 0.0);
}

TEST(EnvelopeFollower, WithAllTimesZeroItReturnsTheMagnitudeOnceRisen)
{
  EnvelopeFollower follower;
  follower.Reset();
  const double inputs[] = {0.3, -0.7, 0.2, 0.0, -1e-9, 0.5, 0.5, -0.1};
  const double expected[] = {0.3, 0.7, 0.2, 0.0, 0.0, 0.5, 0.5, 0.1};
  // The output follows each magnitude at once, both up and down. The input −1e-9, below the 1e-8
  // rest level, comes out as exactly 0.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(follower.Process(inputs[i]), expected[i]) << "sample " << i;
}

TEST(EnvelopeFollower, ResetReturnsToIdleAtZero)
{
  EnvelopeFollower follower = MakeFollower(EnvelopeFollower::kLevelMode, 48000.0, 0.0, 1.0, 3.0);
  follower.Process(0.8);
  // Reset also drops the 3 s hold, so silence afterwards gives 0, not the held 0.8.
  follower.Reset();
  EXPECT_EQ(follower.Envelope(), 0.0);
  EXPECT_EQ(follower.State(), EnvelopeFollower::kIdle);
  EXPECT_EQ(follower.Process(0.0), 0.0);
}

} // namespace
} // namespace velquin
