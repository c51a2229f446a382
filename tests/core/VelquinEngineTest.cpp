#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/core/EngineHarness.h"

using namespace velquin;
using namespace velquin::test;

namespace {

// The clipper's knee (2^(dB/6) curve): it starts 0.01 dB below the lower of ceiling and -drive
// and approaches the ceiling level with a tanh.
double KneeOutput(double input, double ceilingDb, double driveDb = 0.0)
{
  const double ceiling = std::pow(2.0, ceilingDb / 6.0);
  const double kneeStart = std::pow(2.0, (std::min(ceilingDb, -driveDb) - 0.01) / 6.0);
  const double kneeHeight = ceiling - kneeStart;
  if (input < kneeStart)
    return input;
  return kneeStart + kneeHeight * std::tanh((input - kneeStart) / kneeHeight);
}

constexpr size_t kSettled = 4096; // well past the 513-sample look-ahead at 1x

// The limiter in the Soft mode with attack and release 0 brings each half-wave's peak sample
// exactly to its threshold, which makes the chain's output computable by hand.
void UseExactLimiting(Engine& engine)
{
  engine.Set(kLimitMode, 1); // Soft
}

} // namespace

TEST(VelquinEngine, VolumeModeLimitsAgainstZeroDbAndScalesByTheCeiling)
{
  Engine volume;
  UseExactLimiting(volume);
  volume.Set(kCeiling, -6.0);
  volume.Set(koutputmode, 1);
  const Stereo loud{Sine(8192, 2.0, 1000.0), Sine(8192, 2.0, 1000.0)};
  const Stereo out = volume.Process(loud);
  // Limiter threshold 1.0, clipper towards 1.0, then the volume 10^(-6/20); the clamp is +-1.
  EXPECT_NEAR(Peak(out[0], kSettled), KneeOutput(1.0, 0.0) * std::pow(10.0, -6.0 / 20.0), 1e-9);
  EXPECT_NEAR(Peak(out[1], kSettled), KneeOutput(1.0, 0.0) * std::pow(10.0, -6.0 / 20.0), 1e-9);

  Engine ceiling;
  UseExactLimiting(ceiling);
  ceiling.Set(kCeiling, -6.0);
  const Stereo limited = ceiling.Process(loud);
  // The Ceiling mode instead limits to 2^(-6/6) = 0.5 and bends into that.
  EXPECT_NEAR(Peak(limited[0], kSettled), KneeOutput(0.5, -6.0), 1e-9);
}

TEST(VelquinEngine, ChannelLinkSharesTheSmallerGainWhileTheMetersStayUnlinked)
{
  struct Case { double linkPercent; double expectedRightPeak; };
  for (const Case c : {Case{100.0, 0.125}, Case{0.0, 0.25}})
  {
    SCOPED_TRACE(c.linkPercent);
    Engine engine;
    UseExactLimiting(engine);
    engine.Set(kChLink, c.linkPercent);
    const Stereo out = engine.Process({Sine(8192, 2.0, 1000.0), Sine(8192, 0.25, 1000.0)});
    EXPECT_NEAR(Peak(out[0], kSettled), KneeOutput(1.0, 0.0), 1e-9);
    EXPECT_NEAR(Peak(out[1], kSettled), c.expectedRightPeak, 1e-9);
    // Each meter shows its own limiter: the quiet right channel is never reduced.
    const MeterBank& level = engine.plug.GetLevelMeters();
    const MeterBank& peak = engine.plug.GetPeakHoldMeters();
    EXPECT_EQ(level[kLevelGainReductionRight].Value(), 1.0);
    EXPECT_EQ(peak[kPeakGainReductionRight].Value(), 1.0);
    EXPECT_NEAR(level[kLevelGainReductionLeft].Value(), 0.5, 0.01);
    EXPECT_NEAR(peak[kPeakGainReductionLeft].Value(), 0.5, 0.01);
  }
}

TEST(VelquinEngine, SaturationIsLeftOutAtZeroDbGain)
{
  const Stereo input{Sine(4096, 0.8, 440.0), Sine(4096, 0.7, 550.0)};
  auto run = [&](int satMode, double gainDb) {
    Engine engine;
    engine.Set(kSatMode, satMode);
    engine.Set(kGain, gainDb);
    return engine.Process(input);
  };
  EXPECT_EQ(run(1, 0.0), run(0, 0.0));
  EXPECT_NE(run(1, 6.0), run(0, 6.0)); // the comparison can see a saturator at all
}

TEST(VelquinEngine, MeterTickFollowsTheSampleCountAt48kHz)
{
  Engine engine(48000.0, 512);
  EXPECT_EQ(engine.plug.GetMeterTickLength(), 800);
  const Stereo block{std::vector<double>(512, 0.1), std::vector<double>(512, 0.1)};
  std::vector<bool> ticks;
  for (int b = 0; b < 6; ++b)
  {
    engine.Process(block);
    ticks.push_back(engine.plug.TakeMeterTick());
  }
  // 512, 1024 -> 224, 736, 1248 -> 448, 960 -> 160, 672
  EXPECT_EQ(ticks, (std::vector<bool>{false, true, false, true, true, false}));
}

TEST(VelquinEngine, ALongBlockTicksOnceAndCarriesTheRemainder)
{
  Engine engine(48000.0, 2048);
  engine.Process({std::vector<double>(2048, 0.0), std::vector<double>(2048, 0.0)}, 2048);
  EXPECT_TRUE(engine.plug.TakeMeterTick()); // 2048 -> 448
  engine.Process({std::vector<double>(351, 0.0), std::vector<double>(351, 0.0)}, 351);
  EXPECT_FALSE(engine.plug.TakeMeterTick()); // 799
  engine.Process({std::vector<double>(1, 0.0), std::vector<double>(1, 0.0)}, 1);
  EXPECT_TRUE(engine.plug.TakeMeterTick()); // 800 -> 0
}

TEST(VelquinEngine, TickLengthIsTheSixtiethOfASecondTruncated)
{
  struct Case { double rate; int length; };
  for (const Case c : {Case{44100.0, 735}, Case{48000.0, 800}, Case{96000.0, 1600}})
  {
    Engine engine(c.rate);
    EXPECT_EQ(engine.plug.GetMeterTickLength(), c.length) << c.rate;
  }
}

TEST(VelquinEngine, MonoRunsBothChainsOnChannelZero)
{
  const std::vector<double> x = Sine(4096, 1.5, 700.0);
  Engine stereo;
  const Stereo reference = stereo.Process({x, x});

  Engine mono;
  mono.plug.SetChannelConnections(1, 1);
  const Stereo out = mono.Process({x, Sine(4096, 0.9, 300.0)}, 512, 1, 1);
  EXPECT_EQ(out[0], reference[0]);
  // The right-hand meters follow the framework's silent scratch buffers.
  const MeterBank& level = mono.plug.GetLevelMeters();
  EXPECT_EQ(level[kLevelInputRight].Value(), 0.0);
  EXPECT_EQ(level[kLevelOutputRight].Value(), 0.0);
  EXPECT_GT(level[kLevelInputLeft].Value(), 0.0);
}

TEST(VelquinEngine, TwoInputsIntoOneOutputRunMonoOnInputZero)
{
  const std::vector<double> x = Sine(4096, 1.5, 700.0);
  Engine mono;
  mono.plug.SetChannelConnections(1, 1);
  const Stereo reference = mono.Process({x, std::vector<double>(4096, 0.0)}, 512, 1, 1);

  Engine twoToOne;
  twoToOne.plug.SetChannelConnections(2, 1);
  const Stereo out = twoToOne.Process({x, Sine(4096, 1.9, 3000.0)}, 512, 2, 1);
  EXPECT_EQ(out[0], reference[0]);
}

TEST(VelquinEngine, OversamplingChangeStreamsFromTheFirstSampleDelayedByTheLatency)
{
  for (int osMode = 1; osMode <= 4; ++osMode)
  {
    SCOPED_TRACE(osMode);
    Engine engine;
    const std::vector<double> x = Sine(48 * 512, 0.5, 1000.0);
    engine.Process({x, x}); // 1x first: the change happens mid-stream
    engine.Set(kOsMode, osMode);
    ASSERT_EQ(engine.plug.GetOversamplingFactor(), 1 << osMode);
    const size_t latency = static_cast<size_t>(engine.plug.GetComputedLatency());
    const Stereo out = engine.Process({x, x});
    // The tone starts anew at the change, as it would in a fresh instance: silence where the
    // delay puts it (but for the filters' lead into the tone's abrupt start), then the tone,
    // delayed by the reported latency from its first cycle on; no block is left out.
    double before = 0.0;
    double after = 0.0;
    for (size_t i = 0; i < out[0].size(); ++i)
      for (int c = 0; c < 2; ++c)
      {
        if (i + 100 < latency)
          before = std::max(before, std::fabs(out[c][i]));
        else if (i >= latency)
          after = std::max(after, std::fabs(out[c][i] - x[i - latency]));
      }
    std::printf("    %dx: largest before %.3g, largest error after %.3g\n", 1 << osMode, before, after);
    EXPECT_LT(before, 1e-3);
    EXPECT_LT(after, 2e-3);
  }
}

TEST(VelquinEngine, GainReductionReportsTheChannelWithLessReduction)
{
  Engine engine;
  EXPECT_EQ(engine.plug.GetGainReductionDb(), 0.0); // at rest: gain 1
  UseExactLimiting(engine);
  engine.Set(kChLink, 0.0);
  engine.Process({Sine(8192, 2.0, 1000.0), Sine(8192, 4.0, 1000.0)}); // gains 0.5 and 0.25
  EXPECT_NEAR(engine.plug.GetGainReductionDb(), 20.0 * std::log10(0.5), 0.01);
}

TEST(VelquinEngine, ResetWithUnchangedRateAndBlockSizeLeavesTheEngineAlone)
{
  const std::vector<double> x = Sine(8192, 3.0, 440.0);
  const std::vector<double> firstHalf(x.begin(), x.begin() + 4096), secondHalf(x.begin() + 4096, x.end());
  Engine straight;
  straight.Process({firstHalf, firstHalf});
  const Stereo expected = straight.Process({secondHalf, secondHalf});

  Engine reset;
  reset.Process({firstHalf, firstHalf});
  const double meterBefore = reset.plug.GetPeakHoldMeters()[kPeakInputLeft].Value();
  reset.plug.SetSampleRateAndBlockSize(48000.0, 512);
  EXPECT_EQ(reset.plug.GetPeakHoldMeters()[kPeakInputLeft].Value(), meterBefore);
  EXPECT_EQ(reset.Process({secondHalf, secondHalf}), expected);

  // A new rate rebuilds: the meters start from rest.
  reset.plug.SetSampleRateAndBlockSize(96000.0, 512);
  EXPECT_EQ(reset.plug.GetPeakHoldMeters()[kPeakInputLeft].Value(), 0.0);
  EXPECT_EQ(reset.plug.GetMeterTickLength(), 1600);
}

TEST(VelquinEngine, TheCeilingHoldsWhateverTheHostsBlockSize)
{
  // A loud mix: a bass, a chord and a sharp click train, peaking well above full scale.
  std::vector<double> left(24000), right(24000);
  for (size_t i = 0; i < left.size(); ++i)
  {
    const double t = static_cast<double>(i) / 48000.0;
    const double click = (i % 4800) < 3 ? 3.0 : 0.0;
    left[i] = 1.2 * std::sin(2.0 * std::numbers::pi * 55.0 * t) + 0.6 * std::sin(2.0 * std::numbers::pi * 440.0 * t) + click;
    right[i] = 1.1 * std::sin(2.0 * std::numbers::pi * 60.0 * t) - 0.7 * std::sin(2.0 * std::numbers::pi * 660.0 * t) - click;
  }
  const double clamp = std::pow(10.0, -0.1 / 20.0);
  for (int osMode : {0, 2})
  {
    Stereo reference;
    for (int hostBlock : {512, 1, 64, 333, 77, 1000})
    {
      SCOPED_TRACE(::testing::Message() << "OS mode " << osMode << ", host block " << hostBlock);
      Engine engine;
      engine.Set(kCeiling, -0.1);
      engine.Set(kOsMode, osMode);
      const Stereo out = engine.Process({left, right}, hostBlock);
      EXPECT_LE(Peak(out[0]), clamp);
      EXPECT_LE(Peak(out[1]), clamp);
      EXPECT_GT(Peak(out[0], 12000), 0.9); // it is limited, not muted
      // At 1x the split into blocks changes nothing at all.
      if (osMode == 0 && hostBlock == 512)
      {
        reference = out;
      }
      else if (osMode == 0)
      {
        EXPECT_EQ(out, reference);
      }
    }
  }
}

TEST(VelquinEngine, ARateTheResamplersCannotTakeGivesSilenceNotAnOverrun)
{
  Engine engine(48000.0, 512);
  engine.Set(kOsMode, 1);
  engine.plug.SetSampleRateAndBlockSize(2.0e7, 4096); // no resampler is built for this rate
  const Stereo out = engine.Process({Sine(8192, 0.5, 100.0), Sine(8192, 0.5, 100.0)}, 4096);
  EXPECT_EQ(Peak(out[0]), 0.0);
  EXPECT_EQ(Peak(out[1]), 0.0);

  engine.plug.SetSampleRateAndBlockSize(48000.0, 4096); // a rate it can take: sound again
  const Stereo back = engine.Process({Sine(48000, 0.5, 100.0), Sine(48000, 0.5, 100.0)}, 4096);
  EXPECT_GT(Peak(back[0], 24000), 0.4);
}
