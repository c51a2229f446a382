#include "core/dsp/Oversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OversampledRoad.h"

namespace velquin {
namespace {

using testing_road::RunRoad;

constexpr int32_t kBlock = 512;
constexpr int32_t kMaximum = 16;
// libsoxr's own error budget, 136.32 dB below full scale: converters whose blocks line up
// differently with a signal (one started later than the other, say) differ by less.
const double kConverterPrecision = std::pow(10.0, -SoxrResampler::kStopBandAttenuationDb / 20.0);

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

// One block of a steady level through the current up-resampler of channel 0; its first output.
double FirstUpOutput(Oversampler& oversampler, int32_t n)
{
  std::fill_n(oversampler.InputCopy(0), n, 0.25);
  double* output = nullptr;
  const int32_t count = oversampler.CurrentUp(0).Process(oversampler.InputCopy(0), n, &output);
  EXPECT_EQ(count, n * std::max(oversampler.Factor(), 1));
  return output[0];
}

// Runs the steady level through until the up-resampler carries it.
void Settle(Oversampler& oversampler)
{
  for (int block = 0; block < 16; ++block)
    FirstUpOutput(oversampler, kBlock);
  ASSERT_NEAR(FirstUpOutput(oversampler, kBlock), 0.25, 1e-6);
}

// Whether the current up-resampler starts a stream afresh: it then begins with the silence
// before the stream, where a running one goes on with the level it carries.
bool StartsAfresh(Oversampler& oversampler)
{
  const double first = FirstUpOutput(oversampler, kBlock);
  EXPECT_TRUE(std::fabs(first) < 1e-9 || std::fabs(first - 0.25) < 1e-6) << first;
  return std::fabs(first) < 1e-9;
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
  Settle(oversampler); // so that a rebuild or a clear would show as a fresh start

  ASSERT_TRUE(oversampler.Build(2, kMaximum, 48000.4, kBlock));
  EXPECT_EQ(oversampler.SampleRate(), 48000.0);
  EXPECT_EQ(oversampler.InputCopy(0), copy);
  EXPECT_EQ(&oversampler.CurrentUp(0), up);
  EXPECT_FALSE(StartsAfresh(oversampler));

  ASSERT_TRUE(oversampler.Build(2, kMaximum, 48000.0, kBlock + 1));
  EXPECT_EQ(oversampler.BlockSize(), kBlock + 1);
  EXPECT_NE(oversampler.InputCopy(0), copy);
  EXPECT_TRUE(StartsAfresh(oversampler));
}

TEST(Oversampler, BuildAfterReleaseBuildsAgainEvenForTheSameRate)
{
  Oversampler oversampler;
  ASSERT_TRUE(oversampler.Build(1, kMaximum, 48000.0, kBlock));
  oversampler.Release();
  EXPECT_FALSE(oversampler.IsBuilt());
  EXPECT_EQ(oversampler.SampleRate(), 48000.0); // kept, as the rebuild rule reads it
  ASSERT_TRUE(oversampler.Build(2, kMaximum, 48000.0, kBlock));
  EXPECT_TRUE(oversampler.IsBuilt());
  EXPECT_EQ(oversampler.Factor(), 2);
  EXPECT_TRUE(StartsAfresh(oversampler));
}

TEST(Oversampler, FactorsAboveTheMaximumCanNeverBeSelectedAndAddNoDelay)
{
  Oversampler oversampler;
  ASSERT_TRUE(oversampler.Build(4, 4, 48000.0, kBlock));
  oversampler.SetFactor(8);
  EXPECT_EQ(oversampler.Factor(), 4);
  EXPECT_GT(oversampler.Delay(4), 0);
  for (int32_t factor = 8; factor <= Oversampler::kLargestFactor; factor *= 2)
    EXPECT_EQ(oversampler.Delay(factor), 0) << factor;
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
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sOversampler->OutputBuffer(c)) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sOversampler->InputCopy(c)) % 64, 0u);
  }
}

TEST_F(BuiltAt48k, DelayIsTheRoundTripOfEachFactorsResamplers)
{
  for (int32_t factor : {2, 4, 8, 16})
  {
    Oversampler& oversampler = Selected(factor);
    const int64_t up = oversampler.CurrentUp(0).FillLength();
    const int64_t down = oversampler.CurrentDown(0).FillLength();
    EXPECT_EQ(up % factor, 0) << factor << "x: the up side delays by whole host samples";
    EXPECT_EQ(oversampler.Delay(factor), up / factor + down) << factor << "x";
    EXPECT_EQ(oversampler.CurrentUp(1).FillLength(), up);
    EXPECT_EQ(oversampler.CurrentDown(1).FillLength(), down);
  }
}

TEST_F(BuiltAt48k, FactorAboveTheMaximumIsIgnored)
{
  Oversampler& oversampler = Selected(2);
  Settle(oversampler);
  oversampler.SetFactor(32);
  EXPECT_EQ(oversampler.Factor(), 2);
  EXPECT_FALSE(StartsAfresh(oversampler));
}

TEST_F(BuiltAt48k, SelectingTheCurrentFactorClearsNothing)
{
  Oversampler& oversampler = Selected(4);
  Settle(oversampler);
  oversampler.SetFactor(4);
  EXPECT_FALSE(StartsAfresh(oversampler));
}

TEST_F(BuiltAt48k, SelectingAnotherFactorClearsEveryResampler)
{
  Oversampler& oversampler = Selected(2);
  Settle(oversampler);
  oversampler.SetFactor(8);
  oversampler.SetFactor(2);
  EXPECT_TRUE(StartsAfresh(oversampler));
}

TEST_F(BuiltAt48k, FactorOneAndOddFactorsPassThrough)
{
  for (int32_t factor : {1, 3})
  {
    Oversampler& oversampler = Selected(factor);
    EXPECT_EQ(oversampler.Factor(), factor);
    EXPECT_TRUE(oversampler.CurrentUp(0).PassesThrough());
    EXPECT_TRUE(oversampler.CurrentDown(1).PassesThrough());
    double* output = nullptr;
    EXPECT_EQ(oversampler.CurrentUp(0).Process(oversampler.InputCopy(0), kBlock, &output), kBlock);
    EXPECT_EQ(output, oversampler.InputCopy(0));
    EXPECT_EQ(oversampler.Delay(factor), 0);
  }
}

// Where a tone's abrupt start has stopped ringing.
size_t Settled(int32_t delay)
{
  return static_cast<size_t>(delay) + 1000;
}

TEST_F(BuiltAt48k, SineSurvivesTheRoundTripAtEveryFactorDelayedByTheReportedDelay)
{
  // 1 kHz and 15 kHz at -6 dBFS, both well inside the pass band (up to 0.92 x 24 kHz).
  for (double frequency : {1000.0, 15000.0})
    for (int32_t factor : {2, 4, 8, 16})
    {
      Oversampler& oversampler = Selected(factor);
      const int32_t delay = oversampler.Delay(factor);
      const std::vector<double> input = Sine(20000, frequency, 48000.0, 0.5);
      const std::vector<double> output = RunRoad(oversampler, input, {kBlock});
      double largestError = 0.0;
      for (size_t t = Settled(delay); t < input.size(); ++t)
        largestError = std::max(largestError, std::fabs(output[t] - input[t - static_cast<size_t>(delay)]));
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
    const std::vector<double> a = RunRoad(whole, input, {kBlock});
    const std::vector<double> b = RunRoad(pieces, input, {1, 64, 511, 7, 300, 512, 33});
    // From the first sample on: no block is left out while the resamplers start.
    for (size_t t = 0; t < input.size(); ++t)
      ASSERT_EQ(a[t], b[t]) << factor << "x at sample " << t;
  }
}

// Clicks at the first, second and fiftieth sample of a stream, then silence.
std::vector<double> ClicksAtTheStart(size_t length)
{
  std::vector<double> clicks(length, 0.0);
  clicks[0] = 0.5;
  clicks[1] = -0.25;
  clicks[50] = 0.75;
  return clicks;
}

// A stream that starts with clicks comes out of a road that starts afresh exactly as the same
// clicks come out after a long silence, only the reported delay later: its first samples are
// neither dropped nor cut short, whatever the blocks. Checked right after a build and after a
// change of factor that leaves the road carrying other sound.
TEST(Oversampler, AStreamComesOutWholeFromItsFirstSampleAtTheReportedDelay)
{
  constexpr int32_t kLargestBlock = 4096;
  const std::vector<std::vector<int>> hostBlocks = {
    {1}, {64}, {512}, {1024}, {4096}, {1, 17, 4096, 3, 512, 1000, 64, 2047, 2, 4095}};
  std::mt19937 random(11);
  std::uniform_real_distribution<double> uniform(-0.9, 0.9);
  std::vector<double> otherSound(3000);
  for (double& x : otherSound)
    x = uniform(random);
  for (double rate : {44100.0, 48000.0})
  {
    Oversampler reference;
    Oversampler switched;
    ASSERT_TRUE(reference.Build(1, kMaximum, rate, kLargestBlock));
    ASSERT_TRUE(switched.Build(1, kMaximum, rate, kLargestBlock));
    for (int32_t factor : {2, 4, 8, 16})
    {
      const size_t delay = static_cast<size_t>(reference.Delay(factor));
      const std::vector<double> clicks = ClicksAtTheStart(delay + 600);
      const size_t lead = 3 * kLargestBlock + 77;
      std::vector<double> late(lead, 0.0);
      late.insert(late.end(), clicks.begin(), clicks.end());
      reference.SetFactor(factor);
      const std::vector<double> expected = RunRoad(reference, late, {kBlock});
      reference.SetFactor(1);
      for (const std::vector<int>& blocks : hostBlocks)
      {
        SCOPED_TRACE(testing::Message() << factor << "x at " << rate << " Hz, blocks of " << blocks[0] << " first");
        Oversampler built;
        ASSERT_TRUE(built.Build(factor, kMaximum, rate, kLargestBlock));
        const std::vector<double> afterBuild = RunRoad(built, clicks, blocks);
        switched.SetFactor(factor == 2 ? 4 : 2);
        RunRoad(switched, otherSound, {kBlock});
        switched.SetFactor(factor);
        const std::vector<double> afterSwitch = RunRoad(switched, clicks, blocks);
        for (size_t t = 0; t < clicks.size(); ++t)
        {
          ASSERT_NEAR(afterBuild[t], expected[lead + t], kConverterPrecision) << "after a build, at sample " << t;
          ASSERT_NEAR(afterSwitch[t], expected[lead + t], kConverterPrecision) << "after a switch, at sample " << t;
        }
        EXPECT_GT(std::fabs(afterBuild[delay + 50]), 0.5) << "the click at sample 50";
      }
    }
  }
}

TEST(Oversampler, AMovedOversamplerCarriesOnWhereItWas)
{
  // A rebuild may be made aside and swapped in: the moved object's resamplers and buffers stay
  // where they were, mid-stream.
  Oversampler original;
  Oversampler unmoved;
  ASSERT_TRUE(original.Build(4, kMaximum, 48000.0, kBlock));
  ASSERT_TRUE(unmoved.Build(4, kMaximum, 48000.0, kBlock));
  const std::vector<double> first = Sine(3000, 1000.0, 48000.0, 0.5);
  const std::vector<double> second = Sine(3000, 700.0, 48000.0, 0.5);
  EXPECT_EQ(RunRoad(original, first, {kBlock}), RunRoad(unmoved, first, {kBlock}));
  Oversampler moved(std::move(original));
  EXPECT_EQ(moved.Factor(), 4);
  EXPECT_EQ(RunRoad(moved, second, {kBlock}), RunRoad(unmoved, second, {kBlock}));
  Oversampler assigned;
  assigned = std::move(moved);
  EXPECT_EQ(RunRoad(assigned, first, {kBlock}), RunRoad(unmoved, first, {kBlock}));
}

// Instances build and run on threads of their own, all making or sharing libsoxr's tables at
// once: each comes out as one does alone.
TEST(Oversampler, OversamplersOnSeveralThreadsAtOnceComeOutAsAlone)
{
  const std::vector<double> input = Sine(6000, 440.0, 44100.0, 0.8);
  constexpr int kThreads = 4;
  std::vector<std::vector<double>> outputs(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&input, &outputs, t] {
      Oversampler oversampler;
      oversampler.Build(8, kMaximum, 44100.0, kBlock);
      outputs[static_cast<size_t>(t)] = RunRoad(oversampler, input, {kBlock});
    });
  for (std::thread& thread : threads)
    thread.join();
  Oversampler alone;
  ASSERT_TRUE(alone.Build(8, kMaximum, 44100.0, kBlock));
  const std::vector<double> expected = RunRoad(alone, input, {kBlock});
  for (const std::vector<double>& output : outputs)
    EXPECT_EQ(output, expected);
}

// Host block sizes from one frame to 4096: each sizes the resamplers' buffers differently,
// and the powers of two and their neighbours are what hosts use.
const int32_t kHostBlocks[] = {1, 2, 3, 64, 511, 512, 1000, 1024, 2048, 4095, 4096};

class AnyHostBlock : public testing::TestWithParam<int32_t>
{};

TEST_P(AnyHostBlock, BuildsAndCarriesASineThroughEveryFactorWithItsReportedDelay)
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
      const std::vector<double> output = RunRoad(oversampler, input, {block});
      double largestError = 0.0;
      for (size_t t = Settled(delay); t < input.size(); ++t)
        largestError = std::max(largestError, std::fabs(output[t] - input[t - static_cast<size_t>(delay)]));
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
  const std::vector<double> output = RunRoad(oversampler, input, {kBlock, 100, 1, 411});
  const auto peak = std::max_element(output.begin(), output.end());
  EXPECT_EQ(static_cast<size_t>(peak - output.begin()), impulse + static_cast<size_t>(delay)) << factor << "x";
  const size_t centre = impulse + static_cast<size_t>(delay);
  for (size_t k = 1; k < 200; ++k)
    ASSERT_NEAR(output[centre - k], output[centre + k], 1e-9) << factor << "x, " << k << " from the centre";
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
  const std::vector<double> output = RunRoad(oversampler, input, {kBlock});
  // Skip the ringing of the tone's abrupt start, which is all at the band edge.
  double largestError = 0.0;
  for (size_t t = Settled(delay); t < input.size(); ++t)
    largestError = std::max(largestError, std::fabs(output[t] - input[t - static_cast<size_t>(delay)]));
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
