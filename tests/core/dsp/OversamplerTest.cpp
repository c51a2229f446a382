#include "core/dsp/Oversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "OversampledRoad.h"

namespace velquin {
namespace {

using testing_road::RoadRun;
using testing_road::RunRoad;

constexpr int32_t kBlock = 512;
constexpr int32_t kMaximum = 16;

// Building measures every factor, so the tests share one build per rate where they can.
class BuiltAt48k : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    sOversampler = new Oversampler;
    ASSERT_TRUE(sOversampler->Build(1, kMaximum, 48000.0, kBlock));
  }
  static void TearDownTestSuite()
  {
    delete sOversampler;
    sOversampler = nullptr;
  }
  // Selects `factor` with every resampler freshly cleared.
  static Oversampler& Selected(int32_t factor)
  {
    sOversampler->SetFactor(factor == 1 ? 2 : 1);
    sOversampler->SetFactor(factor);
    return *sOversampler;
  }
  static Oversampler* sOversampler;
};

Oversampler* BuiltAt48k::sOversampler = nullptr;

std::vector<double> Sine(size_t length, double frequency, double rate, double amplitude)
{
  std::vector<double> signal(length);
  for (size_t i = 0; i < length; ++i)
    signal[i] = amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
  return signal;
}

// What the current up-resampler returns for its first block after a clear: it withholds its
// fill, so less than the whole block.
int32_t FirstCountAfterClear(Oversampler& oversampler, int32_t n)
{
  const int64_t whole = int64_t{n} * oversampler.Factor();
  return static_cast<int32_t>(std::max<int64_t>(0, whole - oversampler.CurrentUp(0).FillLength()));
}

// One block through the current up-resampler of channel 0: its count.
int32_t UpCount(Oversampler& oversampler, int32_t n)
{
  std::fill_n(oversampler.InputCopy(0), n, 0.25);
  return oversampler.UpSample(0, n);
}

TEST(Oversampler, StartsUnbuiltAndSelectsNothing)
{
  Oversampler oversampler;
  EXPECT_EQ(oversampler.Factor(), -1);
  EXPECT_EQ(oversampler.MaximumFactor(), -1);
  EXPECT_EQ(oversampler.SampleRate(), -1.0);
  EXPECT_EQ(oversampler.BlockSize(), -1);
  EXPECT_FALSE(oversampler.IsBuilt());
  oversampler.SetFactor(2);
  EXPECT_EQ(oversampler.Factor(), -1);
  EXPECT_EQ(oversampler.Delay(2), 0);
}

TEST(Oversampler, TransitionBandIsEightPercentAboveCdRateElseThree)
{
  const struct
  {
    double rate;
    double percent;
  } table[] = {{22050.0, 3.0}, {44100.0, 3.0}, {44100.5, 8.0}, {48000.0, 8.0}, {96000.0, 8.0}};
  for (const auto& row : table)
    EXPECT_EQ(Oversampler::TransitionBandPercentFor(row.rate), row.percent) << row.rate;
}

TEST(Oversampler, DelayRuleDividesTheEmptyCallsByHalfTheFactor)
{
  EXPECT_EQ(Oversampler::DelayFromEmptyCalls(17, 2), 17);
  EXPECT_EQ(Oversampler::DelayFromEmptyCalls(17, 4), 8);
  EXPECT_EQ(Oversampler::DelayFromEmptyCalls(17, 8), 4);
  EXPECT_EQ(Oversampler::DelayFromEmptyCalls(17, 16), 2);
}

TEST(Oversampler, RefusesRatesAndBlockSizesItCannotBuild)
{
  Oversampler oversampler;
  EXPECT_FALSE(oversampler.Build(1, kMaximum, 0.0, kBlock));
  EXPECT_FALSE(oversampler.Build(1, kMaximum, std::numeric_limits<double>::quiet_NaN(), kBlock));
  EXPECT_FALSE(oversampler.Build(1, kMaximum, 48000.0, 0));
  EXPECT_FALSE(oversampler.Build(1, kMaximum, 48000.0, -5));
  EXPECT_FALSE(oversampler.Build(1, kMaximum, 48000.0, 1 << 20));
  EXPECT_FALSE(oversampler.IsBuilt());
  EXPECT_EQ(oversampler.SampleRate(), -1.0);
}

TEST(Oversampler, SameWholeRateAndBlockSizeBuildOnlyOnce)
{
  Oversampler oversampler;
  ASSERT_TRUE(oversampler.Build(2, kMaximum, 48000.0, kBlock));
  const double* copy = oversampler.InputCopy(0);
  const SoxrResampler* up = &oversampler.CurrentUp(0);
  // Fill the road, so a rebuild or a clear would show as withheld output.
  while (UpCount(oversampler, kBlock) != 2 * kBlock)
  {
  }

  ASSERT_TRUE(oversampler.Build(2, kMaximum, 48000.4, kBlock));
  EXPECT_EQ(oversampler.SampleRate(), 48000.0);
  EXPECT_EQ(oversampler.InputCopy(0), copy);
  EXPECT_EQ(&oversampler.CurrentUp(0), up);
  EXPECT_EQ(UpCount(oversampler, kBlock), 2 * kBlock);

  ASSERT_TRUE(oversampler.Build(2, kMaximum, 48000.0, kBlock + 1));
  EXPECT_EQ(oversampler.BlockSize(), kBlock + 1);
  EXPECT_NE(oversampler.InputCopy(0), copy);
  EXPECT_EQ(UpCount(oversampler, kBlock), FirstCountAfterClear(oversampler, kBlock));
}

TEST(Oversampler, BuildAfterReleaseBuildsAgainEvenForTheSameRate)
{
  Oversampler oversampler;
  ASSERT_TRUE(oversampler.Build(1, kMaximum, 48000.0, 64));
  oversampler.Release();
  EXPECT_FALSE(oversampler.IsBuilt());
  EXPECT_EQ(oversampler.SampleRate(), 48000.0); // kept, as the rebuild rule reads it
  ASSERT_TRUE(oversampler.Build(2, kMaximum, 48000.0, 64));
  EXPECT_TRUE(oversampler.IsBuilt());
  EXPECT_EQ(oversampler.Factor(), 2);
  EXPECT_EQ(UpCount(oversampler, 64), FirstCountAfterClear(oversampler, 64));
}

TEST_F(BuiltAt48k, BuildRecordsItsSettings)
{
  const Oversampler& oversampler = *sOversampler;
  EXPECT_EQ(oversampler.MaximumFactor(), 16);
  EXPECT_EQ(oversampler.SampleRate(), 48000.0);
  EXPECT_EQ(oversampler.BlockSize(), kBlock);
  EXPECT_EQ(oversampler.UpInputLength(), kBlock);
  EXPECT_EQ(oversampler.DownInputLength(), 16 * kBlock);
  EXPECT_EQ(oversampler.InputChannels(), 2);
  EXPECT_EQ(oversampler.OutputChannels(), 2);
  EXPECT_EQ(oversampler.TransitionBandPercent(), 8.0);
  for (int32_t c = 0; c < 2; ++c)
  {
    EXPECT_EQ(sOversampler->OutputPointers()[c], sOversampler->OutputBuffer(c));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sOversampler->OutputBuffer(c)) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sOversampler->InputCopy(c)) % 64, 0u);
  }
}

TEST_F(BuiltAt48k, FactorAboveTheMaximumIsIgnored)
{
  Oversampler& oversampler = Selected(2);
  while (UpCount(oversampler, kBlock) != 2 * kBlock)
  {
  }
  oversampler.SetFactor(32);
  EXPECT_EQ(oversampler.Factor(), 2);
  EXPECT_EQ(UpCount(oversampler, kBlock), 2 * kBlock);
}

TEST_F(BuiltAt48k, SelectingTheCurrentFactorClearsNothing)
{
  Oversampler& oversampler = Selected(4);
  while (UpCount(oversampler, kBlock) != 4 * kBlock)
  {
  }
  oversampler.SetFactor(4);
  EXPECT_EQ(UpCount(oversampler, kBlock), 4 * kBlock);
}

TEST_F(BuiltAt48k, SelectingAnotherFactorClearsEveryResampler)
{
  Oversampler& oversampler = Selected(2);
  while (UpCount(oversampler, kBlock) != 2 * kBlock)
  {
  }
  oversampler.SetFactor(8);
  oversampler.SetFactor(2);
  const int32_t count = UpCount(oversampler, kBlock);
  EXPECT_LT(count, 2 * kBlock);
  EXPECT_EQ(count, FirstCountAfterClear(oversampler, kBlock));
}

TEST_F(BuiltAt48k, FactorOneAndOddFactorsPassThrough)
{
  for (int32_t factor : {1, 3})
  {
    Oversampler& oversampler = Selected(factor);
    EXPECT_EQ(oversampler.Factor(), factor);
    EXPECT_TRUE(oversampler.CurrentUp(0).PassesThrough());
    EXPECT_TRUE(oversampler.CurrentDown(1).PassesThrough());
    EXPECT_EQ(UpCount(oversampler, kBlock), kBlock);
    EXPECT_EQ(oversampler.UpOutputs()[0], oversampler.InputCopy(0));
    EXPECT_EQ(oversampler.Delay(factor), 0);
  }
}

TEST_F(BuiltAt48k, SineSurvivesTheRoundTripAtEveryFactorDelayedByTheMeasuredDelay)
{
  // 1 kHz and 15 kHz at -6 dBFS, both well inside the pass band (up to 0.92 x 24 kHz).
  for (double frequency : {1000.0, 15000.0})
    for (int32_t factor : {2, 4, 8, 16})
    {
      Oversampler& oversampler = Selected(factor);
      const int32_t delay = oversampler.Delay(factor);
      const std::vector<double> input = Sine(20000, frequency, 48000.0, 0.5);
      const RoadRun run = RunRoad(oversampler, input, {kBlock});
      ASSERT_GE(run.firstAudibleSample, 0);
      double largestError = 0.0;
      for (size_t t = static_cast<size_t>(run.firstAudibleSample); t < input.size(); ++t)
        largestError = std::max(largestError, std::fabs(run.output[t] - input[t - static_cast<size_t>(delay)]));
      std::printf("    %2dx %5.0f Hz: delay %d, largest error %.3g\n", factor, frequency, delay, largestError);
      EXPECT_LT(largestError, 1e-7) << factor << "x at " << frequency << " Hz";
    }
}

TEST(Oversampler, RoundTripOutputDoesNotDependOnTheBlockSizes)
{
  // Two oversamplers with the same history; one takes whole blocks, the other odd pieces.
  Oversampler whole;
  Oversampler pieces;
  ASSERT_TRUE(whole.Build(1, kMaximum, 48000.0, kBlock));
  ASSERT_TRUE(pieces.Build(1, kMaximum, 48000.0, kBlock));
  std::mt19937 random(9);
  std::uniform_real_distribution<double> uniform(-0.9, 0.9);
  std::vector<double> input(30000);
  for (double& x : input)
    x = uniform(random);
  for (int32_t factor : {2, 4, 8, 16})
  {
    whole.SetFactor(factor);
    pieces.SetFactor(factor);
    const RoadRun a = RunRoad(whole, input, {kBlock});
    const RoadRun b = RunRoad(pieces, input, {1, 64, 511, 7, 300, 512, 33});
    // Only the blocks that were still filling differ: they are left silent.
    const int64_t start = std::max(a.firstAudibleSample, b.firstAudibleSample);
    ASSERT_GE(start, 0);
    EXPECT_LE(start, whole.Delay(factor) + kBlock);
    for (size_t t = static_cast<size_t>(start); t < input.size(); ++t)
      ASSERT_EQ(a.output[t], b.output[t]) << factor << "x at sample " << t;
  }
}

// Host block sizes from one frame to 4096: each sizes the resamplers' buffers differently,
// and the powers of two and their neighbours are what hosts use.
const int32_t kHostBlocks[] = {1, 2, 3, 64, 511, 512, 1000, 1024, 2048, 4095, 4096};

class AnyHostBlock : public testing::TestWithParam<int32_t>
{};

TEST_P(AnyHostBlock, BuildsAndCarriesASineThroughEveryFactorWithItsMeasuredDelay)
{
  const int32_t block = GetParam();
  for (double rate : {44100.0, 48000.0})
  {
    Oversampler oversampler;
    ASSERT_TRUE(oversampler.Build(1, kMaximum, rate, block));
    for (int32_t factor : {2, 4, 8, 16})
    {
      oversampler.SetFactor(factor);
      const int32_t delay = oversampler.Delay(factor);
      const std::vector<double> input = Sine(static_cast<size_t>(delay + 2 * block + 3000), 1000.0, rate, 0.5);
      const RoadRun run = RunRoad(oversampler, input, {block});
      ASSERT_GE(run.firstAudibleSample, 0) << factor << "x at " << rate << " Hz";
      EXPECT_LE(run.firstAudibleSample, delay + block) << factor << "x at " << rate << " Hz";
      // Skip the ringing of the tone's abrupt start.
      const size_t settled = std::max<size_t>(static_cast<size_t>(run.firstAudibleSample), static_cast<size_t>(delay) + 1000);
      double largestError = 0.0;
      for (size_t t = settled; t < input.size(); ++t)
        largestError = std::max(largestError, std::fabs(run.output[t] - input[t - static_cast<size_t>(delay)]));
      EXPECT_LT(largestError, 1e-7) << factor << "x at " << rate << " Hz";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HostBlocks, AnyHostBlock, testing::ValuesIn(kHostBlocks),
                         [](const testing::TestParamInfo<int32_t>& info) { return std::to_string(info.param); });

// The delay reported for each factor is the true one: an impulse comes out of the round trip
// exactly that many host samples later, with the linear-phase response centred on it.
void ExpectImpulseAtTheReportedDelay(Oversampler& oversampler, int32_t factor)
{
  const int32_t delay = oversampler.Delay(factor);
  const size_t impulse = static_cast<size_t>(3 * kBlock + 100 + delay);
  std::vector<double> input(impulse + static_cast<size_t>(delay) + 4 * kBlock, 0.0);
  input[impulse] = 1.0;
  const RoadRun run = RunRoad(oversampler, input, {kBlock, 100, 1, 411});
  const auto peak = std::max_element(run.output.begin(), run.output.end());
  EXPECT_EQ(static_cast<size_t>(peak - run.output.begin()), impulse + static_cast<size_t>(delay)) << factor << "x";
  const size_t centre = impulse + static_cast<size_t>(delay);
  for (size_t k = 1; k < 200; ++k)
    ASSERT_NEAR(run.output[centre - k], run.output[centre + k], 1e-9) << factor << "x, " << k << " from the centre";
}

// A tone just inside the pass band (the transition band below Nyquist is 3 % at 44.1 kHz, 8 %
// above) comes through at full level, give or take the 0.01 dB roll-off allowed at the edge.
// At 44.1 kHz the tone sits where an 8 % band would already cut it.
void ExpectBandEdgeToneAtTheReportedDelay(Oversampler& oversampler, int32_t factor, double rate)
{
  const double edge = (1.0 - oversampler.TransitionBandPercent() / 100.0) * rate / 2.0;
  const double frequency = edge - 0.005 * rate / 2.0;
  const int32_t delay = oversampler.Delay(factor);
  const std::vector<double> input = Sine(16000, frequency, rate, 0.5);
  const RoadRun run = RunRoad(oversampler, input, {kBlock});
  // Skip the ringing of the tone's abrupt start, which is all at the band edge.
  const size_t settled = std::max<size_t>(static_cast<size_t>(run.firstAudibleSample), static_cast<size_t>(delay) + 1000);
  double largestError = 0.0;
  for (size_t t = settled; t < input.size(); ++t)
    largestError = std::max(largestError, std::fabs(run.output[t] - input[t - static_cast<size_t>(delay)]));
  EXPECT_LT(largestError, 0.5 * (1.0 - std::pow(10.0, -0.01 / 20.0))) << factor << "x at " << frequency << " Hz";
}

TEST(Oversampler, ImpulseAndBandEdgeToneComeThroughAtTheReportedDelayAtCommonRates)
{
  for (double rate : {44100.0, 48000.0, 96000.0})
  {
    Oversampler oversampler;
    ASSERT_TRUE(oversampler.Build(1, kMaximum, rate, kBlock));
    EXPECT_EQ(oversampler.TransitionBandPercent(), rate > 44100.0 ? 8.0 : 3.0);
    std::printf("    %.0f Hz delays:", rate);
    for (int32_t factor = 2; factor <= 256; factor *= 2)
      std::printf(" %dx %d", factor, oversampler.Delay(factor));
    std::printf("\n");
    for (int32_t factor : {2, 4, 8, 16})
    {
      oversampler.SetFactor(factor);
      ExpectImpulseAtTheReportedDelay(oversampler, factor);
      oversampler.SetFactor(1);
      oversampler.SetFactor(factor);
      ExpectBandEdgeToneAtTheReportedDelay(oversampler, factor, rate);
      // Odd by construction: the up side withholds one host sample more than the down side.
      EXPECT_EQ(oversampler.Delay(factor) % 2, 1);
    }
  }
}

} // namespace
} // namespace velquin
