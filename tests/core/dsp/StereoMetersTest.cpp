// The gain-reduction meters as the oversampled chain steps them: needles frame by frame, peak
// holds a run at a time. Their yardstick is each follower stepped alone by its own Process.

#include "core/dsp/StereoMeters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/core/dsp/EveryTarget.h"
#include "tests/core/dsp/SameFollowers.h"

namespace velquin {
namespace {

constexpr double kRate = 768000.0; // 16 x 48 kHz
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int32_t kHoldSamples = 1 << 20; // outlasts every block here

// The four gain-reduction followers of the engine's banks (needles 0.1 ms attack, 1 s release;
// peaks instant attack, 1 s release, with a hold that outlasts the blocks).
struct Followers
{
  Followers()
  {
    for (int c = 0; c < 2; ++c)
    {
      levels[c].Configure(EnvelopeFollower::kGainReductionMode, kRate, 0.0001, 1.0, 0.0);
      peaks[c].Configure(EnvelopeFollower::kGainReductionMode, kRate, 0.0, 1.0, 0.0);
      peaks[c].SetHoldLength(kHoldSamples);
    }
  }
  void StepOneByOne(const std::vector<double> (&gains)[2])
  {
    for (size_t i = 0; i < gains[0].size(); ++i)
      for (int c = 0; c < 2; ++c)
      {
        levels[c].Process(gains[c][i]);
        peaks[c].Process(gains[c][i]);
      }
  }
  EnvelopeFollower levels[2], peaks[2];
};

// Blocks of gains (left, right) after a lead-in that takes the peak holds into their hold.
struct Case
{
  std::string name;
  std::vector<double> leadIn[2];
  std::vector<double> block[2];
};

std::vector<double> Constant(size_t n, double gain) { return std::vector<double>(n, gain); }

std::vector<Case> Cases()
{
  std::mt19937 random(30);
  std::uniform_real_distribution<double> uniform(0.3, 1.1);
  auto randomGains = [&](size_t n) {
    std::vector<double> gains(n);
    for (double& gain : gains)
      gain = uniform(random);
    return gains;
  };
  // Reductions below the snap to zero (1e-8): gains within 1e-8 of 1. As a lead-in, such a
  // rise takes a follower into its hold at 0.
  const double subSnap = 1.0 - 4e-9;
  std::vector<Case> cases;
  cases.push_back({"no reduction", {Constant(3, 0.5), Constant(3, 0.6)}, {Constant(300, 1.0), Constant(300, 1.5)}});
  cases.push_back({"random", {Constant(3, 0.9), Constant(3, 0.9)}, {randomGains(1000), randomGains(1000)}});
  cases.push_back({"below the held peak", {Constant(2, 0.1), Constant(2, 0.2)}, {randomGains(500), randomGains(500)}});
  {
    // The largest reduction several times over: the hold restarts at its first occurrence.
    Case repeated{"repeated peak", {Constant(1, 0.95), Constant(1, 0.95)}, {randomGains(700), randomGains(700)}};
    for (size_t i : {size_t{130}, size_t{131}, size_t{400}, size_t{699}})
      repeated.block[0][i] = 0.25;
    for (size_t i : {size_t{0}, size_t{64}})
      repeated.block[1][i] = 0.2;
    cases.push_back(repeated);
  }
  {
    // Rises below the snap to zero end at 0; after them a real rise, or none.
    Case tiny{"rises below the snap", {Constant(1, subSnap), Constant(1, subSnap)}, {Constant(400, subSnap), Constant(400, 1.0)}};
    tiny.block[1][17] = subSnap;
    tiny.block[1][18] = 1.0 - 2e-9;
    cases.push_back(tiny);
    Case tinyThenReal = tiny;
    tinyThenReal.name = "rises below the snap, then a real one";
    tinyThenReal.block[0][300] = 0.7;
    tinyThenReal.block[1][301] = 0.7;
    cases.push_back(tinyThenReal);
  }
  {
    // Odd gains: NaN, above 1, negative, infinite; a peak at the snap itself.
    Case odd{"odd gains", {Constant(1, 0.99), Constant(1, 0.99)}, {randomGains(257), randomGains(257)}};
    const double values[] = {kNan, 2.0, -0.4, kInfinity, -kInfinity, -kNan, 1.0 - 1e-8};
    for (size_t i = 0; i < std::size(values); ++i)
    {
      odd.block[0][11 * i + 3] = values[i];
      odd.block[1][37 * i] = values[i];
    }
    cases.push_back(odd);
    Case atSnap{"a peak at the snap", {Constant(1, subSnap), Constant(1, subSnap)}, {Constant(90, 1.0), Constant(90, 1.0)}};
    atSnap.block[0][40] = 1.0 - EnvelopeFollower::kSnapToZero;
    cases.push_back(atSnap);
  }
  return cases;
}

// The needles step frame by frame and the peak holds take runs of every length (the chain's
// chunks, and the partial vectors of every instruction set): the four followers must equal the
// yardstick's after every block.
TEST(StereoMeters, PeakHoldsTakingRunsEqualTheFollowersStepByStep)
{
  test::ForEachTarget([&] {
    for (const Case& c : Cases())
      for (int32_t run : {1, 3, 8, 13, 128, 100000})
      {
        SCOPED_TRACE(c.name + ", runs of " + std::to_string(run));
        Followers actual, expected;
        actual.StepOneByOne(c.leadIn);
        expected.StepOneByOne(c.leadIn);
        const int32_t count = static_cast<int32_t>(c.block[0].size());
        const bool holding = StereoMeters<true, true>::CanHoldPeaks(actual.peaks[0], actual.peaks[1], count);
        ASSERT_TRUE(holding);
        WithStereoMeters(actual.levels[0], actual.levels[1], actual.peaks[0], actual.peaks[1], count, [&](auto meters) {
          for (int32_t start = 0; start < count; start += run)
          {
            const int32_t n = std::min(run, count - start);
            for (int32_t j = start; j < start + n; ++j)
              meters.ProcessGainReductionLevels(_mm_setr_pd(c.block[0][j], c.block[1][j]));
            meters.HoldGainReductionPeaks(c.block[0].data() + start, c.block[1].data() + start, n);
          }
          meters.Store(count > 0);
        });
        expected.StepOneByOne(c.block);
        for (int ch = 0; ch < 2; ++ch)
        {
          test::ExpectSameFollower(actual.levels[ch], expected.levels[ch], "needle " + std::to_string(ch));
          test::ExpectSameFollower(actual.peaks[ch], expected.peaks[ch], "peak " + std::to_string(ch));
        }
      }
  });
}

} // namespace
} // namespace velquin
