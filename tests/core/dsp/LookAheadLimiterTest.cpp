/*
 * Tests LookAheadLimiter sample by sample: ring length per rate and time, dB and time conversions,
 * the silent start and fixed delay, and where a segment's gain lands relative to the ring length.
 * It also covers the Hard-mode glide, automatic release, and settings that are re-sent or changed.
 * The final suite runs the limiter beside literal::LiteralLimiter on the same noisy input. It
 * requires identical output samples, and gains equal within 1e-12, or exactly equal when automatic
 * release is off. Each limiter is initialised before it processes anything.
 */
#include "core/dsp/LookAheadLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "LiteralLimiter.h"

namespace velquin {
namespace {

constexpr int32_t kSoft = LookAheadLimiter::kSoftSegments;
constexpr int32_t kHard = LookAheadLimiter::kHardSegments;

// Threshold 0 dB, no input gain, detector attack and release 0: each segment's peak is its
// largest magnitude, and anything above 1.0 is brought down to 1.0.
void InitPlain(LookAheadLimiter& limiter, double rate = 48000.0, double lookAheadMs = 10.0)
{
  limiter.Init(rate, lookAheadMs);
  limiter.SetParams(0.0, 0.0, 0.0, 0.0, 0);
}

// A half-wave of `length` samples with the given peak (positive or negative), sine-shaped so
// its peak sits in the middle.
std::vector<double> HalfWave(int length, double peak)
{
  std::vector<double> wave(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i)
    wave[i] = peak * std::sin(std::numbers::pi * (i + 0.5) / length);
  // Forces the exact peak, since for even lengths the sine never reaches it; an exact peak keeps
  // gains such as 1 / 2.0 = 0.5 exact under EXPECT_EQ.
  wave[length / 2] = peak;
  return wave;
}

struct LimiterRun
{
  std::vector<double> output;
  std::vector<double> gain;
};

LimiterRun Feed(LookAheadLimiter& limiter, const std::vector<double>& input, int32_t mode)
{
  // Reads the gain after each call, so run.gain[k] belongs to the sample returned by call k.
  LimiterRun run;
  for (double x : input)
  {
    run.output.push_back(limiter.Process(x, mode));
    run.gain.push_back(limiter.SmoothedGain());
  }
  return run;
}

void Append(std::vector<double>& signal, const std::vector<double>& part)
{
  signal.insert(signal.end(), part.begin(), part.end());
}

struct LengthCase
{
  double rate;
  double lookAheadMs;
  int32_t length;
};

class LookAheadLengths : public testing::TestWithParam<LengthCase>
{};

TEST_P(LookAheadLengths, RingLengthFollowsTimeAndRateExceptForTheTwoFixedTimes)
{
  LookAheadLimiter limiter;
  limiter.Init(GetParam().rate, GetParam().lookAheadMs);
  EXPECT_EQ(limiter.LookAheadLength(), GetParam().length);
}

// 44100 and 705600 Hz give the same 513 and 2561 entries, so 10 ms and 50 ms are fixed; other
// times truncate time × rate, so 20 ms at 48 kHz is 960 and 1 ms is 48.
INSTANTIATE_TEST_SUITE_P(DocumentedExamples, LookAheadLengths,
                         testing::Values(LengthCase{44100.0, 10.0, 513}, LengthCase{705600.0, 10.0, 513},
                                         LengthCase{44100.0, 50.0, 2561}, LengthCase{705600.0, 50.0, 2561},
                                         LengthCase{48000.0, 20.0, 960}, LengthCase{48000.0, 1.0, 48}));

TEST(LookAheadLimiter, LevelsConvertAtSixDbPerDoubling)
{
  LookAheadLimiter limiter;
  limiter.Init(48000.0, 10.0);
  // A -6 dB threshold and +12 dB of gain become 0.5 and 4.0. The 1 ms attack and 100 ms release
  // are 48 and 4800 samples at 48 kHz, entering the coefficients as 10^(-1/samples).
  limiter.SetParams(-6.0, 12.0, 0.001, 0.1, 0);
  EXPECT_DOUBLE_EQ(limiter.Threshold(), 0.5);
  EXPECT_DOUBLE_EQ(limiter.InputGain(), 4.0);
  EXPECT_DOUBLE_EQ(limiter.LevelDetector().AttackCoefficient(), std::pow(10.0, -1.0 / 48.0));
  EXPECT_DOUBLE_EQ(limiter.LevelDetector().ReleaseCoefficient(), std::pow(10.0, -1.0 / 4800.0));
}

TEST(LookAheadLimiter, FirstOutputsAreTheSilentRingAndThenTheInputDelayedBy512)
{
  LookAheadLimiter limiter;
  InitPlain(limiter);
  std::vector<double> input(1500);
  for (size_t i = 0; i < input.size(); ++i)
    input[i] = 0.3 * std::sin(0.01 * static_cast<double>(i)) + 0.1;
  const LimiterRun run = Feed(limiter, input, kSoft);
  // With 513 entries, the first 512 calls return the ring's initial silence at unity gain; input
  // sample k comes out at call k + 512.
  for (int i = 0; i < 512; ++i)
  {
    ASSERT_EQ(run.output[i], 0.0) << i;
    ASSERT_EQ(run.gain[i], 1.0) << i;
  }
  for (size_t i = 512; i < input.size(); ++i)
    ASSERT_EQ(run.output[i], input[i - 512]) << i;
}

TEST(LookAheadLimiter, LoudHalfWaveIsHeldAtThresholdOverPeakFromItsFirstSampleToItsLast)
{
  LookAheadLimiter limiter;
  InitPlain(limiter);
  std::vector<double> input = HalfWave(100, 2.0);
  Append(input, HalfWave(80, -0.5));
  Append(input, HalfWave(60, 0.4));
  input.resize(1000, 0.0);
  // A peak of 2.0 over threshold 1.0 gives 0.5 on all 100 samples; the later half-waves peak below
  // 1.0 and keep 1.0.
  const LimiterRun run = Feed(limiter, input, kSoft);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(run.gain[512 + i], 0.5) << "sample " << i;
  for (int i = 100; i < 240; ++i)
    EXPECT_EQ(run.gain[512 + i], 1.0) << "sample " << i;
  // The last initial ring entry still carries unity gain, so limiting starts exactly with the
  // half-wave.
  EXPECT_EQ(run.gain[511], 1.0);
}

TEST(LookAheadLimiter, HalfWaveLongerThanTheRingKeepsTheEarlierGain)
{
  LookAheadLimiter limiter;
  InitPlain(limiter);
  std::vector<double> input = HalfWave(100, -4.0); // gain 0.25
  Append(input, HalfWave(600, 2.0));               // too long to write its 0.5
  Append(input, HalfWave(50, -0.5));               // back to 1.0
  Append(input, HalfWave(50, 0.5));
  input.resize(2000, 0.0);
  const LimiterRun run = Feed(limiter, input, kSoft);
  // The 600-sample half-wave's counter of 599 exceeds the ring, so samples 100 to 699 keep the
  // earlier 0.25; the next half-wave brings back 1.0.
  for (int i = 0; i < 700; ++i)
    ASSERT_EQ(run.gain[512 + i], 0.25) << "sample " << i;
  for (int i = 700; i < 800; ++i)
    ASSERT_EQ(run.gain[512 + i], 1.0) << "sample " << i;
}

struct BoundaryCase
{
  int halfWaveLength;     // counter c = length - 1
  int firstLimitedSample; // -1: the gain is never written
};

class SegmentsAtTheRingLength : public testing::TestWithParam<BoundaryCase>
{};

TEST_P(SegmentsAtTheRingLength, GainLandsOnTheFirstSampleTheLastSampleOrNowhere)
{
  LookAheadLimiter limiter;
  InitPlain(limiter);
  const int length = GetParam().halfWaveLength;
  std::vector<double> input = HalfWave(length, 2.0);
  Append(input, HalfWave(40, -0.5));
  Append(input, HalfWave(40, 0.5));
  // Leaves enough trailing silence for every half-wave sample to leave the ring.
  input.resize(static_cast<size_t>(length) + 700, 0.0);
  const LimiterRun run = Feed(limiter, input, kSoft);
  const int first = GetParam().firstLimitedSample;
  for (int i = 0; i < length; ++i)
  {
    // For length 514, counter 513 wraps onto the last sample, so only sample 513 is at 0.5.
    const double expected = (first >= 0 && i >= first) ? 0.5 : 1.0;
    ASSERT_EQ(run.gain[512 + i], expected) << "sample " << i << " of " << length;
  }
}

// Ring of 513 entries: counters up to 511 reach the first sample, 512 is overwritten in the
// same call, 513 wraps onto the last sample, and longer segments write nothing.
INSTANTIATE_TEST_SUITE_P(Ring513, SegmentsAtTheRingLength,
                         testing::Values(BoundaryCase{511, 0}, BoundaryCase{512, 0}, BoundaryCase{513, -1},
                                         BoundaryCase{514, 513}, BoundaryCase{515, -1}));

TEST(LookAheadLimiter, HardModeGlideCoefficientFollowsTheSegmentLength)
{
  LookAheadLimiter limiter;
  InitPlain(limiter);
  std::vector<double> input;
  for (int i = 0; i < 10; ++i)
    input.push_back(0.1 * (i + 1)); // rising run: counter 9
  input.push_back(0.5);             // one falling sample: counter 0
  for (int i = 0; i < 10; ++i)
    input.push_back(0.6 + 0.01 * i); // rising again
  input.push_back(0.0);
  for (size_t i = 0; i < input.size(); ++i)
    limiter.Process(input[i], kHard);
  for (int i = static_cast<int>(input.size()); i < 512; ++i)
    limiter.Process(0.0, kHard);

  limiter.Process(0.0, kHard); // call 512 returns sample 0: the run of counter 9
  // The exponent's 18 is 2 × counter 9: the coefficient is 10^(-1 / (2 × counter)).
  EXPECT_DOUBLE_EQ(limiter.GainSmoother().AttackCoefficient(), std::pow(10.0, -1.0 / 18.0));
  EXPECT_DOUBLE_EQ(limiter.GainSmoother().ReleaseCoefficient(), std::pow(10.0, -1.0 / 18.0));
  for (int i = 1; i < 10; ++i)
    limiter.Process(0.0, kHard);
  limiter.Process(0.0, kHard); // sample 10: the single falling sample, counter 0
  // Counter 0 is treated as 1, giving 10^(-1/2).
  EXPECT_DOUBLE_EQ(limiter.GainSmoother().AttackCoefficient(), std::pow(10.0, -1.0 / 2.0));
}

TEST(LookAheadLimiter, HardModeGlidesTheGainInsteadOfJumping)
{
  LookAheadLimiter limiter;
  InitPlain(limiter);
  std::vector<double> input;
  for (int i = 0; i < 20; ++i)
    input.push_back(0.2 * (i + 1)); // rising to 4.0: gain 0.25, counter 19
  for (int i = 0; i < 20; ++i)
    input.push_back(3.8 - 0.19 * i);
  input.resize(700, 0.0);
  const LimiterRun run = Feed(limiter, input, kHard);
  // Counter 19 gives 10^(-1/38).
  const double coefficient = std::pow(10.0, -1.0 / 38.0);
  // From rest at 1.0 the smoother releases toward 0.25 by the coefficient per sample.
  double expected = run.gain[511];
  // Sample 511 still carries the initial ring's unity gain, which is where the glide starts.
  EXPECT_EQ(expected, 1.0);
  for (int i = 0; i < 20; ++i)
  {
    expected = (expected - 0.25) * coefficient + 0.25;
    EXPECT_NEAR(run.gain[512 + i], expected, 1e-12) << "sample " << i;
  }
}

TEST(LookAheadLimiter, NewSettingsInTheMiddleOfAGlideLetItGoOn)
{
  // The glide of HardModeGlidesTheGainInsteadOfJumping, with the settings changed five samples
  // into it: the new detector times only shape segments still to come.
  LookAheadLimiter limiter;
  InitPlain(limiter);
  std::vector<double> input;
  for (int i = 0; i < 20; ++i)
    input.push_back(0.2 * (i + 1));
  for (int i = 0; i < 20; ++i)
    input.push_back(3.8 - 0.19 * i);
  input.resize(700, 0.0);
  // Splits at 517 = 512 + 5, five samples after the glide reaches the output.
  const std::vector<double> before(input.begin(), input.begin() + 517);
  const std::vector<double> after(input.begin() + 517, input.end());
  LimiterRun run = Feed(limiter, before, kHard);
  // The slower detector times must not alter the 10^(-1/38) glide already taken from the ring, so
  // the expected curve is unchanged.
  limiter.SetParams(0.0, 0.0, 0.002, 0.05, 0);
  const LimiterRun rest = Feed(limiter, after, kHard);
  run.gain.insert(run.gain.end(), rest.gain.begin(), rest.gain.end());

  const double coefficient = std::pow(10.0, -1.0 / 38.0);
  double expected = 1.0;
  for (int i = 0; i < 20; ++i)
  {
    expected = (expected - 0.25) * coefficient + 0.25;
    EXPECT_NEAR(run.gain[512 + i], expected, 1e-12) << "sample " << i;
  }
}

TEST(LookAheadLimiter, SettingsSentAgainUnchangedChangeNoOutputAndNoGain)
{
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0.0, 0.4);
  std::vector<double> input(20000);
  for (size_t i = 0; i < input.size(); ++i)
    input[i] = 1.2 * std::sin(0.004 * static_cast<double>(i)) + ((i / 3000) % 2 == 0 ? noise(random) : 0.0);
  for (int32_t mode : {kSoft, kHard})
    for (int32_t autoRelease : {0, 1})
    {
      SCOPED_TRACE(std::string(mode == kSoft ? "Soft" : "Hard") + (autoRelease ? " auto release" : ""));
      LookAheadLimiter plain, resent;
      for (LookAheadLimiter* limiter : {&plain, &resent})
      {
        limiter->Init(48000.0, 10.0);
        limiter->SetParams(-2.0, 3.0, 0.0005, 0.06, autoRelease);
      }
      for (size_t i = 0; i < input.size(); ++i)
      {
        // Re-sending identical settings every 37 samples must leave output and gain bit-identical,
        // so an unchanged SetParams call may not disturb any running state.
        if (i % 37 == 0)
          resent.SetParams(-2.0, 3.0, 0.0005, 0.06, autoRelease);
        ASSERT_EQ(resent.Process(input[i], mode), plain.Process(input[i], mode)) << i;
        ASSERT_EQ(resent.SmoothedGain(), plain.SmoothedGain()) << i;
      }
    }
}

TEST(LookAheadLimiter, AutoReleaseWellBelowTheThresholdUsesTheShortestRelease)
{
  LookAheadLimiter limiter;
  limiter.Init(48000.0, 10.0);
  limiter.SetParams(0.0, 0.0, 0.001, 0.5, 1);
  // over = max(-20 - 0 + 7, 0) = 0, which gives the shortest release of 3.5^-3.5 s; the attack
  // stays at 1 ms, 10^(-1/48).
  limiter.Process(0.1, kSoft); // -20 dB: more than 7 dB below
  EXPECT_DOUBLE_EQ(limiter.LevelDetector().ReleaseCoefficient(),
                   std::pow(10.0, -1.0 / (48000.0 * std::pow(3.5, -3.5))));
  EXPECT_DOUBLE_EQ(limiter.LevelDetector().AttackCoefficient(), std::pow(10.0, -1.0 / 48.0));
}

TEST(LookAheadLimiter, AutoReleaseLengthensWithTheLevelAboveSevenDbBelowTheThreshold)
{
  // The release is 3.5^(over / 2.7 - 3.5) seconds: over 0 gives about 0.0125 s, 7 about 0.32 s and
  // 13 about 5.2 s.
  EXPECT_NEAR(LookAheadLimiter::AutoReleaseSeconds(0.0), 0.0125, 0.0001);
  EXPECT_NEAR(LookAheadLimiter::AutoReleaseSeconds(7.0), 0.32, 0.01);
  EXPECT_NEAR(LookAheadLimiter::AutoReleaseSeconds(13.0), 5.2, 0.1);

  const double rate = 96000.0;
  for (double levelDb : {-30.0, -7.0, -3.0, 0.0, 6.0})
  {
    LookAheadLimiter limiter;
    limiter.Init(rate, 10.0);
    limiter.SetParams(-2.0, 0.0, 0.0, 0.05, 1);
    limiter.Process(std::pow(10.0, levelDb / 20.0), kSoft);
    // With a -2 dB threshold, over is levelDb + 9 clamped at 0, so -30 gives 0, -7 gives 2 and 6
    // gives 15.
    const double over = std::max(levelDb - (-2.0) + 7.0, 0.0);
    EXPECT_NEAR(limiter.LevelDetector().ReleaseCoefficient(),
                std::pow(10.0, -1.0 / (rate * std::pow(3.5, over / 2.7 - 3.5))), 1e-14)
      << levelDb << " dB";
  }
}

TEST(LookAheadLimiter, ConstantInputIsOneEndlessSegmentThatKeepsTheGainAndCannotOverflow)
{
  LookAheadLimiter limiter;
  InitPlain(limiter);
  std::vector<double> input = HalfWave(50, -2.0); // gain 0.5 ...
  // 3.0 stays positive, so in Soft mode this segment never ends and its 1/3 is never written; the
  // held 0.5 must last to the end.
  input.resize(input.size() + 100000, 3.0);      // ... then a constant that never ends
  const LimiterRun run = Feed(limiter, input, kSoft);
  for (size_t i = 512; i < run.gain.size(); ++i)
    ASSERT_EQ(run.gain[i], 0.5) << i;
  // The counter stops one past the ring length instead of growing over 100000 samples.
  EXPECT_EQ(limiter.SegmentLength(), limiter.LookAheadLength() + 1);
}

TEST(LookAheadLimiter, ResetBufferRefillsTheRingWithSilenceAtUnityGain)
{
  LookAheadLimiter limiter;
  InitPlain(limiter);
  for (int i = 0; i < 300; ++i)
    limiter.Process(5.0 * std::sin(0.1 * i), kSoft);
  for (int i = 0; i < 20; ++i)
    limiter.Process(0.0, kSoft); // closes the last half-wave before the ring is refilled
  // After the reset, all 513 entries must again be silence at unity gain, whatever the loud input
  // left behind.
  limiter.ResetBuffer();
  for (int i = 0; i < 513; ++i)
  {
    ASSERT_EQ(limiter.Process(0.0, kSoft), 0.0) << i;
    ASSERT_EQ(limiter.SmoothedGain(), 1.0) << i;
  }
}

struct ReferenceCase
{
  int32_t mode;
  int32_t autoRelease;
  double lookAheadMs;
};

class MatchesTheStepByStepAlgorithm : public testing::TestWithParam<ReferenceCase>
{};

TEST_P(MatchesTheStepByStepAlgorithm, OnNoisyMusicLikeInput)
{
  const ReferenceCase c = GetParam();
  LookAheadLimiter limiter;
  literal::LiteralLimiter reference;
  limiter.Init(96000.0, c.lookAheadMs);
  reference.Init(96000.0, c.lookAheadMs);
  limiter.SetParams(-3.0, 6.0, 0.0005, 0.08, c.autoRelease);
  reference.SetParams(-3.0, 6.0, 0.0005, 0.08, c.autoRelease);

  std::mt19937 random(42);
  std::normal_distribution<double> noise(0.0, 0.05);
  double largestGainDifference = 0.0;
  for (int i = 0; i < 60000; ++i)
  {
    // Bursts of loud low tones over noise, with stretches of silence and of constant level.
    const double t = i / 96000.0;
    // At 96 kHz, every third 9000-sample stretch carries only the added noise.
    double x = (i / 9000) % 3 == 2 ? 0.0 : 0.9 * std::sin(2 * std::numbers::pi * 60.0 * t) * std::sin(7.0 * t);
    x += noise(random);
    // From sample 18001 to 19999 of every 20000, the input is a constant 0.7, one long segment.
    if (i % 20000 > 18000)
      x = 0.7;
    const double expected = reference.Process(x, c.mode);
    // The same samples come out; gains agree to rounding (the automatic release computes its
    // coefficient in a cheaper but equivalent way).
    ASSERT_EQ(limiter.Process(x, c.mode), expected) << i;
    ASSERT_NEAR(limiter.SmoothedGain(), reference.smoothedGain, 1e-12) << i;
    largestGainDifference = std::max(largestGainDifference, std::fabs(limiter.SmoothedGain() - reference.smoothedGain));
  }
  // Without automatic release both limiters compute the same values, so the largest gain
  // difference must be exactly zero.
  if (c.autoRelease == 0)
  {
    EXPECT_EQ(largestGainDifference, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(AllModes, MatchesTheStepByStepAlgorithm,
                         testing::Values(ReferenceCase{kSoft, 0, 10.0}, ReferenceCase{kHard, 0, 10.0},
                                         ReferenceCase{kSoft, 1, 10.0}, ReferenceCase{kHard, 1, 50.0},
                                         ReferenceCase{kSoft, 0, 50.0},
                                         // Rings of 1, 4 and 9 entries: segments as long as the
                                         // ring, one shorter and one longer are common.
                                         ReferenceCase{kHard, 0, 0.015}, ReferenceCase{kHard, 0, 0.05},
                                         ReferenceCase{kSoft, 0, 0.1}));

} // namespace
} // namespace velquin
