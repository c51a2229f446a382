// The one-pass clamp and host-rate metering against its yardstick: the clamp as a min and a
// max, and each follower stepped alone by its own Process, frame by frame.

#include "core/dsp/HostMeters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/dsp/EnvelopeFollower.h"
#include "tests/core/dsp/EveryTarget.h"
#include "tests/core/dsp/SameFollowers.h"

namespace velquin {
namespace {

using test::ExpectSameFollower;
using test::Same;

constexpr double kRate = 48000.0;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kDenormal = std::numeric_limits<double>::denorm_min() * 12345.0;

// Twelve followers as the engine's meter banks set them up (needles: 0.1 ms attack, 1 s release,
// no hold; peaks: instant attack, 1 s release), with a hold short enough for blocks to run into
// its end. Lanes: input left, input right, output left, output right, and the gain-reduction
// meters of the left and right channel.
struct Meters
{
  explicit Meters(int32_t peakHoldSamples)
  {
    for (int c = 0; c < 6; ++c)
    {
      const int32_t mode = c < 4 ? EnvelopeFollower::kLevelMode : EnvelopeFollower::kGainReductionMode;
      levels[c].Configure(mode, kRate, 0.0001, 1.0, 0.0);
      peaks[c].Configure(mode, kRate, 0.0, 1.0, 0.0);
      peaks[c].SetHoldLength(peakHoldSamples);
    }
  }
  HostMeterFollowers Followers()
  {
    return {{&levels[0], &levels[1], &levels[2], &levels[3]}, {&peaks[0], &peaks[1], &peaks[2], &peaks[3]}};
  }
  GainReductionMeterBlock Reductions(const double* gainsLeft, const double* gainsRight)
  {
    return {{&levels[4], &levels[5]}, {&peaks[4], &peaks[5]}, gainsLeft, gainsRight};
  }

  EnvelopeFollower levels[6], peaks[6];
};

struct Block
{
  std::vector<double> in[2], out[2], gains[2];
  bool nonFinite = false; // a NaN or infinity sticks in a follower: all rest again afterwards
};

// Silence (the meters rest), then music-like blocks of random length with quiet stretches (the
// peaks' holds run out and the needles sink), and now and then a NaN, an infinity or a
// denormal in any channel, or a denormal-only block.
std::vector<Block> Blocks()
{
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> length(1, 600);
  std::uniform_int_distribution<int> percent(0, 99);
  std::normal_distribution<double> noise(0.0, 0.5);
  std::vector<Block> blocks;
  for (int b = 0; b < 400; ++b)
  {
    const size_t n = b % 50 == 0 ? 512 : static_cast<size_t>(length(random));
    const int kind = b < 3 ? 0 : percent(random);
    const double loudness = kind < 20 ? 0.0 : kind < 35 ? 1e-3 : 1.0;
    Block block;
    for (int c = 0; c < 2; ++c)
    {
      block.in[c].resize(n);
      block.out[c].resize(n);
      block.gains[c].resize(n);
      for (size_t i = 0; i < n; ++i)
      {
        block.in[c][i] = loudness * noise(random);
        block.out[c][i] = 0.8 * block.in[c][i] * (c == 0 ? 1.0 : -1.3);
        // Loud stretches are limited (gains below 1, now and then above: no reduction), quiet
        // ones pass (the gain-reduction meters sink and their holds run out).
        block.gains[c][i] = 1.0 - 1.2 * loudness * std::fabs(noise(random)) * (c == 0 ? 0.5 : 0.3) + 0.05;
      }
    }
    if (kind >= 90)
    {
      std::vector<double>& channel = kind % 2 == 0 ? block.in[kind % 4 / 2] : block.out[kind % 4 / 2];
      const double odd[] = {kNan, kInfinity, -kInfinity, kDenormal, -kDenormal};
      channel[static_cast<size_t>(percent(random)) % n] = odd[kind % 5];
      block.nonFinite = kind % 5 < 3;
    }
    if (kind == 15)
      for (std::vector<double>* channel : {&block.in[0], &block.in[1], &block.out[0], &block.out[1]})
        std::fill(channel->begin(), channel->end(), kDenormal);
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// Blocks of every kind in sequence: whenever the one-pass metering takes a block, every
// sample and every follower must equal the yardstick's; when it declines, it must leave the
// followers alone (the yardstick then steps them, as the engine's frame-by-frame path does).
// Both must happen, on every instruction set, with and without the gain-reduction meters.
TEST(HostMeters, EqualTheClampAndEachFollowerStepByStepOrLeaveThemAlone)
{
  const std::vector<Block> blocks = Blocks();
  const double inputGain = 1.7;
  // The engine's limits, and ranges off zero (then even silence clamps to a level).
  struct Limits
  {
    double lower[2], upper[2];
  };
  for (const Limits& limits : {Limits{{-0.6, -0.5}, {0.6, 0.5}}, Limits{{0.1, -0.5}, {0.6, -0.2}}})
  for (const bool withGains : {false, true})
  {
    SCOPED_TRACE(withGains ? "with gains" : "without gains");
    const int meterCount = withGains ? 6 : 4;
    test::ForEachTarget([&] {
      const double* lower = limits.lower;
      const double* upper = limits.upper;
      Meters meters(20000), expected(20000);
      int taken = 0, declined = 0;
      for (size_t b = 0; b < blocks.size(); ++b)
      {
        SCOPED_TRACE("block " + std::to_string(b));
        const Block& block = blocks[b];
        const int32_t n = static_cast<int32_t>(block.in[0].size());
        std::vector<double> out[2] = {block.out[0], block.out[1]};
        std::vector<double> clampedOut[2];
        for (int c = 0; c < 2; ++c)
        {
          clampedOut[c] = block.out[c];
          for (double& x : clampedOut[c])
            x = std::max(lower[c], std::min(upper[c], x));
        }
        for (int32_t i = 0; i < n; ++i)
        {
          const double frame[6] = {inputGain * block.in[0][i], inputGain * block.in[1][i], clampedOut[0][i],
                                   clampedOut[1][i], block.gains[0][i], block.gains[1][i]};
          for (int c = 0; c < meterCount; ++c)
          {
            expected.levels[c].Process(frame[c]);
            expected.peaks[c].Process(frame[c]);
          }
        }

        const Meters before = meters;
        bool clamped = false;
        const GainReductionMeterBlock reductions = meters.Reductions(block.gains[0].data(), block.gains[1].data());
        if (ClampAndMeterHostBlock(meters.Followers(), block.in[0].data(), block.in[1].data(), inputGain,
                                   out[0].data(), out[1].data(), lower, upper, n, clamped,
                                   withGains ? &reductions : nullptr))
        {
          ++taken;
          EXPECT_TRUE(clamped);
        }
        else
        {
          ++declined;
          for (int c = 0; c < meterCount; ++c)
          {
            ExpectSameFollower(meters.levels[c], before.levels[c], "declined, level " + std::to_string(c));
            ExpectSameFollower(meters.peaks[c], before.peaks[c], "declined, peak " + std::to_string(c));
          }
          meters = expected;
        }
        for (int c = 0; c < 2; ++c)
          for (int32_t i = 0; i < n; ++i)
            ASSERT_TRUE(Same(out[c][i], clamped ? clampedOut[c][i] : block.out[c][i])) << "channel " << c << " frame " << i;
        for (int c = 0; c < meterCount; ++c)
        {
          ExpectSameFollower(meters.levels[c], expected.levels[c], "level " + std::to_string(c));
          ExpectSameFollower(meters.peaks[c], expected.peaks[c], "peak " + std::to_string(c));
        }
        if (block.nonFinite)
        {
          for (Meters* m : {&meters, &expected})
            for (int c = 0; c < 6; ++c)
            {
              m->levels[c].Reset();
              m->peaks[c].Reset();
            }
        }
      }
      EXPECT_GT(taken, 100);
      EXPECT_GT(declined, 20);
    });
  }
}

// The gain-reduction peak holds run out and release while the needles work and the host peaks
// keep rising (the mix grows louder while the reduction eases), each side from a time of its own;
// later the right reduction deepens again and its hold rises from its release. Blocks of random
// length: every block taken equals the followers stepped frame by frame, and blocks are taken in
// which a hold releases on each side and in which one rises from its release.
TEST(HostMeters, StepReleasingGainReductionPeakHoldsAsTheFollowersDo)
{
  const double lower[2] = {-10.0, -10.0};
  const double upper[2] = {10.0, 10.0};
  constexpr int32_t kHold = 2000;
  constexpr size_t kLength = 60000;
  std::vector<double> in[2], out[2], gains[2];
  for (int c = 0; c < 2; ++c)
  {
    in[c].resize(kLength);
    out[c].resize(kLength);
    gains[c].resize(kLength);
    const size_t eased = c == 0 ? 3000 : 8000;
    for (size_t i = 0; i < kLength; ++i)
    {
      const double x = static_cast<double>(i);
      in[c][i] = (0.2 + 1e-5 * x) * std::sin(x * (c == 0 ? 0.061 : 0.047));
      out[c][i] = (c == 0 ? 0.8 : -0.7) * in[c][i];
      const bool deep = i < eased || (c == 1 && i >= 30000 && i < 30100);
      gains[c][i] = (deep ? 0.3 : 0.8) + 0.1 * std::sin(x * (c == 0 ? 0.013 : 0.021));
    }
  }
  test::ForEachTarget([&] {
    Meters meters(kHold), expected(kHold);
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> length(1, 600);
    int takenReleasing[2] = {0, 0};
    int roseAgain = 0;
    for (size_t offset = 0; offset < kLength;)
    {
      const int32_t n = std::min(length(random), static_cast<int32_t>(kLength - offset));
      SCOPED_TRACE("block at " + std::to_string(offset));
      for (int32_t j = 0; j < n; ++j)
      {
        const size_t i = offset + static_cast<size_t>(j);
        const double frame[6] = {in[0][i], in[1][i], out[0][i], out[1][i], gains[0][i], gains[1][i]};
        for (int c = 0; c < 6; ++c)
        {
          expected.levels[c].Process(frame[c]);
          expected.peaks[c].Process(frame[c]);
        }
      }
      const Meters before = meters;
      std::vector<double> outLeft(out[0].begin() + static_cast<long>(offset), out[0].begin() + static_cast<long>(offset) + n);
      std::vector<double> outRight(out[1].begin() + static_cast<long>(offset), out[1].begin() + static_cast<long>(offset) + n);
      bool clamped = false;
      const GainReductionMeterBlock reductions = meters.Reductions(&gains[0][offset], &gains[1][offset]);
      if (ClampAndMeterHostBlock(meters.Followers(), &in[0][offset], &in[1][offset], 1.0, outLeft.data(),
                                 outRight.data(), lower, upper, n, clamped, &reductions))
      {
        for (int c = 0; c < 2; ++c)
        {
          const bool released = before.peaks[4 + c].State() == EnvelopeFollower::kReleasing;
          takenReleasing[c] += released;
          roseAgain += released && meters.peaks[4 + c].State() == EnvelopeFollower::kAttackHold;
        }
      }
      else
      {
        for (int c = 0; c < 6; ++c)
        {
          ExpectSameFollower(meters.levels[c], before.levels[c], "declined, level " + std::to_string(c));
          ExpectSameFollower(meters.peaks[c], before.peaks[c], "declined, peak " + std::to_string(c));
        }
        meters = expected;
      }
      for (int c = 0; c < 6; ++c)
      {
        ExpectSameFollower(meters.levels[c], expected.levels[c], "level " + std::to_string(c));
        ExpectSameFollower(meters.peaks[c], expected.peaks[c], "peak " + std::to_string(c));
      }
      offset += static_cast<size_t>(n);
    }
    EXPECT_GT(takenReleasing[0], 30);
    EXPECT_GT(takenReleasing[1], 30);
    EXPECT_NE(takenReleasing[0], takenReleasing[1]);
    EXPECT_GE(roseAgain, 1);
  });
}

// The odd values one at a time, in each lane, at each position of a vector, against followers
// already at work and holding: a NaN rises nowhere and clamps to the top, an infinity rises and
// clamps, a denormal snaps.
TEST(HostMeters, TakeOddValuesAnywhereExactlyAsTheFollowersDo)
{
  const double lower[2] = {-0.9, -0.9};
  const double upper[2] = {0.9, 0.9};
  test::ForEachTarget([&] {
    for (double odd : {kNan, kInfinity, -kInfinity, kDenormal, 0.0, -0.0, 1e300})
      for (int lane = 0; lane < 4; ++lane)
        for (int32_t at = 0; at < 11; ++at)
        {
          SCOPED_TRACE("value " + std::to_string(odd) + " lane " + std::to_string(lane) + " frame " + std::to_string(at));
          Meters meters(100000);
          const double warm[2] = {0.25, -0.5};
          for (int c = 0; c < 4; ++c)
          {
            meters.levels[c].Process(warm[c % 2]);
            meters.peaks[c].Process(warm[c % 2]);
          }
          Meters expected = meters;
          const int32_t n = 11;
          std::vector<double> channels[4];
          for (int c = 0; c < 4; ++c)
          {
            channels[c].assign(static_cast<size_t>(n), 0.1 * (c + 1));
            channels[c][static_cast<size_t>(at)] = lane == c ? odd : channels[c][static_cast<size_t>(at)];
          }
          for (int32_t i = 0; i < n; ++i)
            for (int c = 0; c < 4; ++c)
            {
              const double x = c < 2 ? channels[c][i] : std::max(lower[c - 2], std::min(upper[c - 2], channels[c][i]));
              expected.levels[c].Process(x);
              expected.peaks[c].Process(x);
            }
          bool clamped = false;
          if (!ClampAndMeterHostBlock(meters.Followers(), channels[0].data(), channels[1].data(), 1.0,
                                      channels[2].data(), channels[3].data(), lower, upper, n, clamped))
          {
            // Only an input peak rising to infinity is left to the followers (an output clamps).
            EXPECT_TRUE(lane < 2 && std::isinf(odd)) << "declined";
            continue;
          }
          for (int c = 0; c < 4; ++c)
          {
            ExpectSameFollower(meters.levels[c], expected.levels[c], "level " + std::to_string(c));
            ExpectSameFollower(meters.peaks[c], expected.peaks[c], "peak " + std::to_string(c));
          }
        }
  });
}

} // namespace
} // namespace velquin
