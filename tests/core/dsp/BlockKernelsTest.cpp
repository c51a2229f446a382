#include "core/dsp/BlockKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "tests/core/dsp/EveryTarget.h"

namespace velquin {
namespace {

using test::ForEachTarget;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The release coefficient exactly as the rule states it: 20 log10, 3.5^(over/2.7 - 3.5) and
// 10^(-1/(rate T)).
double LiteralCoefficient(double level, double thresholdDb, double rate)
{
  const double levelDb = level > 6.309e-8 ? 20.0 * std::log10(level) : -144.0;
  const double over = std::max(levelDb - thresholdDb + 7.0, 0.0);
  return std::pow(10.0, -1.0 / (rate * std::pow(3.5, over / 2.7 - 3.5)));
}

std::vector<double> LevelSweep()
{
  std::vector<double> levels = {0.0, 1e-9, 6.309e-8, 6.3091e-8, 1e-4, 0.1, 0.25, 0.5, 0.7, 1.0, 1.5, 2.0, 8.0, 1e3};
  for (double db = -150.0; db <= 30.0; db += 0.37)
    levels.push_back(std::pow(10.0, db / 20.0));
  return levels;
}

struct CurveCase
{
  const char* name;
  double rate;
  double thresholdDb;
  bool withKnee;
};

class AutoReleaseCoefficients : public testing::TestWithParam<CurveCase>
{
};

// The rewritten curve (one logarithm, one exponential and a series, no power or division)
// against the rule written out with powers. Both sides round: the library's logarithm and
// exponential are within 4 and 1 ulp, std::pow within 1; the exponent they feed is at most
// ln 3.5 x 3.5 + |over| ln 3.5 / 2.7, and the coefficient is e^x with |x| < 0.02 at every rate
// tested, so all those errors move the coefficient by far less than one of its ulps. What is
// left is the final rounding of each side: 2 ulps apart at most; 4 leaves room for pow's own
// error near 1.
TEST_P(AutoReleaseCoefficients, FollowTheRuleOnEveryInstructionSetWithinRounding)
{
  const CurveCase& c = GetParam();
  const double kneeLevel = c.withKnee ? std::pow(10.0, (c.thresholdDb - 7.0) / 20.0) : -1.0;
  const AutoReleaseCurve curve{kneeLevel, c.thresholdDb, -std::numbers::ln10 / c.rate};
  const std::vector<double> levels = LevelSweep();
  ForEachTarget([&] {
    std::vector<double> coefficients(levels.size());
    block::AutoReleaseCoefficients(levels.data(), coefficients.data(), static_cast<int32_t>(levels.size()), curve);
    for (size_t i = 0; i < levels.size(); ++i)
    {
      const double expected = LiteralCoefficient(levels[i], c.thresholdDb, c.rate);
      EXPECT_NEAR(coefficients[i], expected, 4.0 * std::numeric_limits<double>::epsilon() * expected)
        << "level " << levels[i];
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
  Curves, AutoReleaseCoefficients,
  testing::Values(CurveCase{"At48kHzWithTheKnee", 48000.0, -6.0, true},
                  CurveCase{"At48kHzMeasuringEveryLevel", 48000.0, -6.0, false},
                  CurveCase{"At8kHzWhereTheSeriesIsNotEnough", 8000.0, -20.0, true},
                  CurveCase{"At16TimesOversampling", 768000.0, 0.0, true},
                  CurveCase{"WithALowThreshold", 44100.0, -60.0, true}),
  [](const testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

// A single limiter asks for one coefficient at a time, the stereo pair for a run: a level must
// get the same bits either way, at any position in a vector and in a partial last vector.
TEST(AutoReleaseCoefficientsOfRuns, DoNotDependOnTheRunAroundALevel)
{
  const AutoReleaseCurve curve{std::pow(10.0, -13.0 / 20.0), -6.0, -std::numbers::ln10 / 48000.0};
  std::vector<double> levels = LevelSweep();
  levels.push_back(kNan);
  levels.push_back(kInfinity);
  ForEachTarget([&] {
    std::vector<double> whole(levels.size());
    block::AutoReleaseCoefficients(levels.data(), whole.data(), static_cast<int32_t>(levels.size()), curve);
    for (int32_t length : {1, 2, 3, 5, 7, 9, 17})
    {
      for (size_t start = 0; start + static_cast<size_t>(length) <= levels.size(); start += 3)
      {
        double part[17];
        block::AutoReleaseCoefficients(&levels[start], part, length, curve);
        for (int32_t j = 0; j < length; ++j)
          ASSERT_EQ(part[j], whole[start + static_cast<size_t>(j)]) << "run " << length << " from " << start;
      }
    }
    // NaN has no excess and infinity releases at once (the release time grows without bound).
    EXPECT_EQ(whole[levels.size() - 2], whole[0]);
    EXPECT_EQ(whole[levels.size() - 1], 1.0);
  });
}

std::vector<double> Signal(size_t count)
{
  std::vector<double> values(count);
  for (size_t i = 0; i < count; ++i)
    values[i] = std::sin(0.7 * static_cast<double>(i) + 0.3) * (1.0 + 0.1 * static_cast<double>(i % 7));
  return values;
}

// The block functions must give exactly what the per-sample code gave, for every length (whole
// and partial vectors) and in place.
TEST(BlockKernels, GiveThePerSampleResultsExactlyForEveryLength)
{
  ForEachTarget([&] {
    for (int32_t count = 0; count <= 19; ++count)
    {
      SCOPED_TRACE(count);
      const size_t n = static_cast<size_t>(count);
      const std::vector<double> gainsL = Signal(n), delayedL = Signal(n + 3);
      std::vector<double> gainsR(n), delayedR(n);
      for (size_t i = 0; i < n; ++i)
      {
        gainsR[i] = 0.5 + 0.4 * std::cos(static_cast<double>(i));
        delayedR[i] = -delayedL[i + 3];
      }
      const double link = 0.3;
      std::vector<double> outL(n), outR(n);
      block::ApplyLinkedGains(gainsL.data(), gainsR.data(), delayedL.data(), delayedR.data(), link, outL.data(),
                              outR.data(), count);
      for (size_t i = 0; i < n; ++i)
      {
        const double linked = std::min(gainsL[i], gainsR[i]);
        ASSERT_EQ(outL[i], ((1.0 - link) * gainsL[i] + link * linked) * delayedL[i]);
        ASSERT_EQ(outR[i], ((1.0 - link) * gainsR[i] + link * linked) * delayedR[i]);
      }

      // The same two passes in one, with a drive and a knee per channel.
      for (const double kneeLeft : {0.5, 10.0})
      {
        const block::LinkAndDrive linkAndDrive{link, {1.25, 0.8}, {kneeLeft, 0.6}};
        std::vector<double> expectedL = outL, expectedR = outR;
        const bool reachedL = block::DriveAndFindKnee(expectedL.data(), count, 1.25, kneeLeft);
        const bool reachedR = block::DriveAndFindKnee(expectedR.data(), count, 0.8, 0.6);
        std::vector<double> fusedL = delayedL, fusedR = delayedR; // in place, as the chain runs it
        const uint32_t reached = block::ApplyLinkedGainsAndDrive(gainsL.data(), gainsR.data(), fusedL.data(),
                                                                 fusedR.data(), linkAndDrive, fusedL.data(),
                                                                 fusedR.data(), count);
        for (size_t i = 0; i < n; ++i)
        {
          ASSERT_EQ(fusedL[i], expectedL[i]);
          ASSERT_EQ(fusedR[i], expectedR[i]);
        }
        EXPECT_EQ(reached, (reachedL ? 1u : 0u) | (reachedR ? 2u : 0u));
      }

      std::vector<double> scaled = delayedR;
      block::Scale(scaled.data(), count, 0.891);
      for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(scaled[i], delayedR[i] * 0.891);

      std::vector<double> driven = delayedR;
      const bool reached = block::DriveAndFindKnee(driven.data(), count, 1.25, 1.2);
      bool expectReached = false;
      for (size_t i = 0; i < n; ++i)
      {
        ASSERT_EQ(driven[i], delayedR[i] * 1.25);
        expectReached = expectReached || !(std::fabs(delayedR[i] * 1.25) < 1.2);
      }
      EXPECT_EQ(reached, expectReached);
    }
  });
}

TEST(BlockKernels, FindTheKneeOnlyWhereASampleReachesItOrIsNan)
{
  ForEachTarget([&] {
    std::vector<double> quiet(13, 0.5);
    EXPECT_FALSE(block::DriveAndFindKnee(quiet.data(), 13, 1.0, 0.9));
    for (double loud : {-0.9, 0.95, kNan, -kInfinity})
    {
      std::vector<double> samples(13, 0.5);
      samples[12] = loud; // in the partial last vector of most sets
      EXPECT_TRUE(block::DriveAndFindKnee(samples.data(), 13, 1.0, 0.9)) << loud;
    }
  });
}

// The largest reduction 1 - min(|gain|, 1) and where it first occurs, for every length and
// wherever the peak falls (whole and partial vectors), with odd gains that reduce nothing.
TEST(BlockKernels, FindThePeakReductionAndWhereItFirstOccurs)
{
  ForEachTarget([&] {
    const block::PeakReduction empty = block::FindPeakReduction(nullptr, 0);
    EXPECT_EQ(empty.peak, 0.0);
    EXPECT_EQ(empty.firstIndex, -1);
    for (int32_t count = 1; count <= 19; ++count)
      for (int32_t at = 0; at < count; ++at)
      {
        SCOPED_TRACE(std::to_string(count) + " gains, peak at " + std::to_string(at));
        std::vector<double> gains(static_cast<size_t>(count));
        const double odd[] = {kNan, 1.5, -kInfinity, -0.97};
        for (int32_t i = 0; i < count; ++i)
          gains[i] = i % 5 == 4 ? odd[(i / 5) % 4] : 0.9 + 0.01 * std::sin(static_cast<double>(i));
        gains[at] = -0.4; // the peak, 0.6, and again later: the first one counts
        if (at + 3 < count)
          gains[at + 3] = 0.4;
        double expectedPeak = 0.0;
        for (double gain : gains)
        {
          const double magnitude = std::fabs(gain);
          expectedPeak = std::max(expectedPeak, 1.0 - (magnitude < 1.0 ? magnitude : 1.0));
        }
        const block::PeakReduction found = block::FindPeakReduction(gains.data(), count);
        EXPECT_EQ(found.peak, expectedPeak);
        EXPECT_EQ(found.firstIndex, at);
      }
    const std::vector<double> none = {1.0, 2.0, kNan, -1.0, kInfinity};
    const block::PeakReduction noReduction = block::FindPeakReduction(none.data(), 5);
    EXPECT_EQ(noReduction.peak, 0.0);
    EXPECT_EQ(noReduction.firstIndex, 0);
  });
}

// x86 min and max order: min(x, upper) gives upper for NaN, so a NaN sample leaves as upper.
TEST(BlockKernels, ClampLikeTheMinAndMaxInstructions)
{
  ForEachTarget([&] {
    std::vector<double> samples = {-2.0, -0.99, -0.5, 0.0, -0.0, 0.5, 0.98, 0.99, 3.0, kNan, kInfinity, -kInfinity};
    const std::vector<double> original = samples;
    block::Clamp(samples.data(), static_cast<int32_t>(samples.size()), -0.98, 0.98);
    for (size_t i = 0; i < samples.size(); ++i)
    {
      const double below = original[i] < 0.98 ? original[i] : 0.98;
      const double expected = below > -0.98 ? below : -0.98;
      EXPECT_EQ(samples[i], expected) << original[i];
    }
    EXPECT_EQ(samples[9], 0.98);
  });
}

} // namespace
} // namespace velquin
