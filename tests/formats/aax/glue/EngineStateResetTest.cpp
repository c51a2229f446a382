#include <gtest/gtest.h>

#include "formats/aax/glue/EngineStateReset.h"

using namespace velquin;

namespace {

constexpr double kRate = 48000.0;

struct Engine
{
  LookAheadLimiter left;
  LookAheadLimiter right;
  MeterBank levelMeters;
  MeterBank peakHoldMeters;

  Engine()
  {
    for (LookAheadLimiter* limiter : {&left, &right})
    {
      limiter->Init(kRate, 10.0);
      limiter->SetParams(-6.0, 0.0, 0.0, 0.1, 0);
    }
    ConfigureLevelMeters(levelMeters, kRate, 1);
    ConfigurePeakHoldMeters(peakHoldMeters, kRate, 1);
  }

  // Loud material everywhere: the rings fill with it and every follower rises.
  void RunLoud(int samples)
  {
    for (int i = 0; i < samples; ++i)
    {
      left.Process(0.9, LookAheadLimiter::kSoftSegments);
      right.Process(-0.9, LookAheadLimiter::kSoftSegments);
      for (MeterBank* bank : {&levelMeters, &peakHoldMeters})
        for (EnvelopeFollower& follower : *bank)
          follower.Process(0.5);
    }
  }
};

} // namespace

TEST(EngineStateReset, MetersComeToRestAtZeroAndIdle)
{
  Engine engine;
  engine.RunLoud(2000);
  ASSERT_GT(engine.levelMeters[kLevelInputLeft].Envelope(), 0.0);

  ResetEngineRunningState(engine.left, engine.right, engine.levelMeters, engine.peakHoldMeters);

  for (const MeterBank* bank : {&engine.levelMeters, &engine.peakHoldMeters})
    for (const EnvelopeFollower& follower : *bank)
    {
      EXPECT_EQ(follower.Envelope(), 0.0);
      EXPECT_EQ(follower.State(), EnvelopeFollower::kIdle);
      // A gain-reduction follower at rest reads as no reduction.
      EXPECT_EQ(follower.Value(), follower.Mode() == EnvelopeFollower::kGainReductionMode ? 1.0 : 0.0);
    }
}

TEST(EngineStateReset, LimitersDelaySilenceAtUnityGainAsAfterInitialisation)
{
  Engine engine;
  engine.RunLoud(2000);

  ResetEngineRunningState(engine.left, engine.right, engine.levelMeters, engine.peakHoldMeters);

  // The ring of 513 entries gives back 512 entries of (0, gain 1) before new material arrives.
  for (int i = 0; i < LookAheadLimiter::kShortLookAheadLength - 1; ++i)
  {
    ASSERT_EQ(engine.left.Process(0.9, LookAheadLimiter::kSoftSegments), 0.0) << i;
    ASSERT_EQ(engine.right.Process(-0.9, LookAheadLimiter::kSoftSegments), 0.0) << i;
    ASSERT_EQ(engine.left.HeldGain(), 1.0);
    ASSERT_EQ(engine.right.HeldGain(), 1.0);
  }
}

TEST(EngineStateReset, KeepsTheSettings)
{
  Engine engine;
  ResetEngineRunningState(engine.left, engine.right, engine.levelMeters, engine.peakHoldMeters);
  EXPECT_EQ(engine.left.ThresholdDb(), -6.0);
  EXPECT_EQ(engine.left.Rate(), kRate);
  EXPECT_EQ(engine.peakHoldMeters[kPeakInputLeft].HoldLength(), EnvelopeFollower::HoldLengthFor(3.0, kRate));
}
