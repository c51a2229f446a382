/*
 * Checks the meter bank configuration functions: each slot's mode, coefficients and hold against
 * the rate it should run at, and that configuring again returns every follower to rest.
 * Gain-reduction slots run at the host rate times the third argument (48000 × 4 = 192000); the
 * other slots run at the host rate.
 */
#include "core/dsp/MeterBanks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velquin {
namespace {

struct Expected
{
  int slot;
  int32_t mode;
  double rate;
};

TEST(MeterBanks, LevelBankFollowsAtTheHostRateAndGainReductionAtTheOversampledRate)
{
  MeterBank bank;
  ConfigureLevelMeters(bank, 48000.0, 4);
  const Expected table[] = {
    {kLevelInputLeft, EnvelopeFollower::kLevelMode, 48000.0},
    {kLevelInputRight, EnvelopeFollower::kLevelMode, 48000.0},
    {kLevelOutputLeft, EnvelopeFollower::kLevelMode, 48000.0},
    {kLevelOutputRight, EnvelopeFollower::kLevelMode, 48000.0},
    {kLevelGainReductionLeft, EnvelopeFollower::kGainReductionMode, 192000.0},
    {kLevelGainReductionRight, EnvelopeFollower::kGainReductionMode, 192000.0},
  };
  for (const Expected& row : table)
  {
    const EnvelopeFollower& follower = bank[row.slot];
    EXPECT_EQ(follower.Mode(), row.mode) << "slot " << row.slot;
    // 10^(-1/(rate × 0.0001)) is a 0.1 ms attack and 10^(-1/rate) a 1 s release, each at the
    // slot's own rate.
    EXPECT_DOUBLE_EQ(follower.AttackCoefficient(), std::pow(10.0, -1.0 / (row.rate * 0.0001))) << "slot " << row.slot;
    EXPECT_DOUBLE_EQ(follower.ReleaseCoefficient(), std::pow(10.0, -1.0 / row.rate)) << "slot " << row.slot;
    EXPECT_EQ(follower.HoldLength(), 0) << "slot " << row.slot;
    EXPECT_EQ(follower.State(), EnvelopeFollower::kIdle);
  }
}

TEST(MeterBanks, PeakHoldBankAttacksInstantlyAndHoldsThreeSeconds)
{
  MeterBank bank;
  ConfigurePeakHoldMeters(bank, 48000.0, 2);
  const Expected table[] = {
    {kPeakInputLeft, EnvelopeFollower::kLevelMode, 48000.0},
    {kPeakOutputLeft, EnvelopeFollower::kLevelMode, 48000.0},
    {kPeakGainReductionLeft, EnvelopeFollower::kGainReductionMode, 96000.0},
    {kPeakInputRight, EnvelopeFollower::kLevelMode, 48000.0},
    {kPeakOutputRight, EnvelopeFollower::kLevelMode, 48000.0},
    {kPeakGainReductionRight, EnvelopeFollower::kGainReductionMode, 96000.0},
  };
  for (const Expected& row : table)
  {
    const EnvelopeFollower& follower = bank[row.slot];
    EXPECT_EQ(follower.Mode(), row.mode) << "slot " << row.slot;
    EXPECT_EQ(follower.AttackCoefficient(), 0.0) << "slot " << row.slot;
    EXPECT_DOUBLE_EQ(follower.ReleaseCoefficient(), std::pow(10.0, -1.0 / row.rate)) << "slot " << row.slot;
    // The hold is three seconds of samples, truncated to an integer.
    EXPECT_EQ(follower.HoldLength(), static_cast<int32_t>(3.0 * row.rate)) << "slot " << row.slot;
  }
  // 3 × 48000 = 144000 for the host-rate input slot.
  EXPECT_EQ(bank[kPeakInputLeft].HoldLength(), 144000);
}

TEST(MeterBanks, ConfiguringResetsEveryFollower)
{
  MeterBank bank;
  ConfigureLevelMeters(bank, 44100.0, 1);
  for (EnvelopeFollower& follower : bank)
    follower.Process(0.5);
  ConfigureLevelMeters(bank, 44100.0, 1);
  for (const EnvelopeFollower& follower : bank)
  {
    EXPECT_EQ(follower.Envelope(), 0.0);
    EXPECT_EQ(follower.State(), EnvelopeFollower::kIdle);
  }
  // A gain-reduction follower at rest reports a Value() of 1.0 while its Envelope() is 0.
  EXPECT_EQ(bank[kLevelGainReductionLeft].Value(), 1.0);
}

} // namespace
} // namespace velquin
