// Host automation as hosts deliver it: some hosts send every parameter they have touched again
// at every block, at the value it already has, and ramps arrive as one small step per block.
// Neither may make the engine sound different from what the values themselves ask for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "tests/core/EngineHarness.h"

using namespace velquin;
using namespace velquin::test;

namespace {

constexpr double kRate = 48000.0;

struct EngineSetup
{
  int limitMode;   // 0 Hard, 1 Soft
  int autoRelease; // 0 off, 1 on
  int osMode = 0;
  int lookAhead = 0;
  int ceilingMode = 0;

  std::string Name() const
  {
    return std::string(limitMode ? "Soft" : "Hard") + (autoRelease ? " auto release" : "") + " OS mode " +
           std::to_string(osMode) + (lookAhead ? " long" : "") + (ceilingMode ? " volume" : "");
  }
};

// Loud enough to keep the limiter working, with bursts, quiet stretches and a bass whose
// half-waves outlast a block, different in each channel.
Stereo MusicLikeSignal(size_t length)
{
  Stereo s{std::vector<double>(length), std::vector<double>(length)};
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 0.25);
  for (size_t i = 0; i < length; ++i)
  {
    const double t = static_cast<double>(i) / kRate;
    const double level = (i / 7000) % 4 == 3 ? 0.05 : 1.0;
    const double bass = 0.9 * std::sin(2.0 * std::numbers::pi * 41.0 * t);
    const double mid = 0.35 * std::sin(2.0 * std::numbers::pi * 523.0 * t) * std::sin(3.0 * t);
    const double hits = (i / 2400) % 3 == 0 ? noise(random) : 0.0;
    s[0][i] = level * (bass + mid + hits);
    s[1][i] = level * (0.8 * bass - mid + 0.6 * hits);
  }
  return s;
}

void Configure(Engine& engine, const EngineSetup& setup)
{
  engine.Set(kOsMode, setup.osMode);
  engine.Set(kLookAhead, setup.lookAhead);
  engine.Set(kLimitMode, setup.limitMode);
  engine.Set(kAutoRelease, setup.autoRelease);
  engine.Set(koutputmode, setup.ceilingMode);
  engine.Set(kGain, 9.0);
  engine.Set(kDrive, 2.5);
  engine.Set(kCeiling, -1.5);
  engine.Set(kAttack, 0.7);
  engine.Set(kRelease, 80.0);
  engine.Set(kChLink, 60.0);
  engine.Set(kSatMode, 1);
  engine.Set(kMeterMode, 1);
}

// Processes `input` in blocks of `block` frames; before each block, `beforeBlock(index)` runs.
template <typename BeforeBlock>
Stereo Render(Engine& engine, const Stereo& input, int block, BeforeBlock&& beforeBlock)
{
  const size_t length = input[0].size();
  Stereo output{std::vector<double>(length), std::vector<double>(length)};
  std::vector<double> inL(static_cast<size_t>(block)), inR(static_cast<size_t>(block));
  int index = 0;
  for (size_t offset = 0; offset < length; offset += static_cast<size_t>(block), ++index)
  {
    beforeBlock(index);
    const int n = static_cast<int>(std::min(static_cast<size_t>(block), length - offset));
    std::copy_n(&input[0][offset], n, inL.begin());
    std::copy_n(&input[1][offset], n, inR.begin());
    double* ins[2] = {inL.data(), inR.data()};
    double* outs[2] = {&output[0][offset], &output[1][offset]};
    engine.plug.ProcessBuffers(ins, 2, outs, 2, n);
  }
  return output;
}

TEST(VelquinAutomation, EveryParameterSentAgainAtItsValueBeforeEveryBlockLeavesTheSoundBitForBit)
{
  const std::vector<EngineSetup> setups = {
    {0, 0}, {0, 1}, {1, 0}, {1, 1},
    // The oversampled road with the long look-ahead, and the Volume mode.
    {0, 1, 2, 1, 0}, {1, 0, 1, 0, 1}};
  const Stereo input = MusicLikeSignal(24000);
  for (const EngineSetup& setup : setups)
  {
    SCOPED_TRACE(setup.Name());
    Engine plain(kRate), resent(kRate);
    Configure(plain, setup);
    Configure(resent, setup);

    const Stereo expected = Render(plain, input, 256, [](int) {});
    // Every host parameter at its own value, from each source that is accepted, in turn.
    const int sources[] = {kHost, kPresetRecall, kUI, kReset};
    const Stereo output = Render(resent, input, 256, [&](int block) {
      const int source = sources[block % 4];
      for (int idx = 0; idx < kNumParams; ++idx)
        resent.Set(idx, resent.plug.GetParam(idx)->Value(), source);
    });

    for (int c = 0; c < 2; ++c)
      for (size_t i = 0; i < output[c].size(); ++i)
        ASSERT_EQ(output[c][i], expected[c][i]) << "channel " << c << " sample " << i;
    for (size_t m = 0; m < plain.plug.GetLevelMeters().size(); ++m)
    {
      EXPECT_EQ(resent.plug.GetLevelMeters()[m].Envelope(), plain.plug.GetLevelMeters()[m].Envelope()) << m;
      EXPECT_EQ(resent.plug.GetPeakHoldMeters()[m].Envelope(), plain.plug.GetPeakHoldMeters()[m].Envelope()) << m;
    }
    EXPECT_EQ(resent.plug.GetGainReductionDb(), plain.plug.GetGainReductionDb());
    EXPECT_EQ(resent.plug.GetComputedLatency(), plain.plug.GetComputedLatency());
    EXPECT_FALSE(resent.plug.IsGuiResizePending());
  }
}

// The limiter's gain for a sample that left the look-ahead ring, measured from the outside:
// below the clipper's knee the chain passes (linked gain) x (sample x input gain) unchanged,
// and with the same signal in both channels the linked gain is the limiter's own.
TEST(VelquinAutomation, AGainRampStepsTheLimitersGainByNoMoreThanTheRampAsksFromBlockToBlock)
{
  constexpr double kCeilingDb = -1.0;
  constexpr double kAmplitude = 0.5;
  constexpr int kBlock = 500;          // not a multiple of the period nor of the delay
  constexpr int kSettleBlocks = 96;    // a second at the first Gain: every glide has ended
  constexpr double kRampStepDb = 0.05; // per block, as a host sends a drawn ramp
  constexpr int kRampBlocks = 120;     // 6 dB up, then the same down
  constexpr int kDelay = 512;          // the short look-ahead at 1x
  // 50 Hz: a period of 960 samples, each half-wave and each slope run 480 samples, so one
  // segment's peak and the next lie less than a block apart and at most one Gain step
  // separates them.
  constexpr double kFrequencyHz = 50.0;

  // The Gain of every block: steady, a ramp up, a ramp down, steady.
  std::vector<double> gainDb;
  gainDb.assign(kSettleBlocks, 6.0);
  for (int k = 1; k <= kRampBlocks; ++k)
    gainDb.push_back(6.0 + kRampStepDb * k);
  for (int k = 1; k <= kRampBlocks; ++k)
    gainDb.push_back(12.0 - kRampStepDb * k);
  gainDb.insert(gainDb.end(), 8, 6.0);
  const size_t length = gainDb.size() * kBlock;
  const std::vector<double> sine = Sine(length, kAmplitude, kFrequencyHz, kRate);
  const Stereo input{sine, sine};

  // Levels inside the limiter convert at 6 dB per doubling.
  auto limiterLevel = [](double db) { return std::exp2(db / 6.0); };
  const double threshold = limiterLevel(kCeilingDb);
  // Each block's Gain asks for the gain that brings the sine's peak to the threshold; the
  // ramp's own step is the largest change of that gain from one block to the next.
  double rampStep = 0.0;
  for (size_t k = 1; k < gainDb.size(); ++k)
    rampStep = std::max(rampStep, std::fabs(threshold / (kAmplitude * limiterLevel(gainDb[k])) -
                                            threshold / (kAmplitude * limiterLevel(gainDb[k - 1]))));
  ASSERT_GT(rampStep, 0.0);

  for (int limitMode : {0, 1})
    for (int autoRelease : {0, 1})
    {
      SCOPED_TRACE(std::string(limitMode ? "Soft" : "Hard") + (autoRelease ? " auto release" : ""));
      Engine engine(kRate, kBlock);
      engine.Set(kLimitMode, limitMode);
      engine.Set(kAutoRelease, autoRelease);
      engine.Set(kCeiling, kCeilingDb);
      engine.Set(kAttack, 0.0); // the detector then reads each segment's peak as it is
      engine.Set(kRelease, 0.0);
      engine.Set(kChLink, 100.0);
      engine.Set(kGain, gainDb[0]);
      const Stereo output = Render(engine, input, kBlock, [&](int block) {
        engine.Set(kGain, gainDb[static_cast<size_t>(block)], kHost);
      });

      // Samples safely below the clipper's knee (0.01 dB under the threshold) show the gain.
      std::vector<double> gain(length, -1.0);
      for (size_t n = kSettleBlocks * kBlock; n < length; ++n)
      {
        const size_t m = n - kDelay;
        const double entered = input[0][m] * limiterLevel(gainDb[m / kBlock]);
        if (entered != 0.0 && std::fabs(output[0][n]) < 0.8 * threshold)
          gain[n] = output[0][n] / entered;
      }
      double largestStep = 0.0;
      size_t measuredSteps = 0;
      for (size_t n = 1; n < length; ++n)
        if (gain[n] >= 0.0 && gain[n - 1] >= 0.0)
        {
          largestStep = std::max(largestStep, std::fabs(gain[n] - gain[n - 1]));
          ++measuredSteps;
        }
      ASSERT_GT(measuredSteps, length / 4);
      EXPECT_LE(largestStep, rampStep * (1.0 + 1e-9));

      // The ramp did move the gain: around its top the limiter holds the peak at the threshold.
      const size_t top = (kSettleBlocks + kRampBlocks - 2) * kBlock + kDelay;
      for (size_t n = top; n < top + 4 * kBlock; ++n)
        if (gain[n] >= 0.0)
        {
          const double asked = threshold / (kAmplitude * limiterLevel(gainDb[(n - kDelay) / kBlock]));
          EXPECT_NEAR(gain[n], asked, 0.03 * asked) << n;
        }
    }
}

} // namespace
