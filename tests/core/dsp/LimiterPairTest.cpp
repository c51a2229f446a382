/*
 * Checks that the two-lane paths give bit-identical results to their one-lane counterparts:
 * LimiterPair::ProcessBlock against two separate LookAheadLimiter::ProcessBlock calls, and
 * FollowerPair against two EnvelopeFollower objects. Each limiter check gives the same generated
 * signals, block sizes and settings to a paired set and a single set. It then compares every
 * delayed sample, every gain and, at the end, the internal state. Both sets are initialised and
 * configured identically before the first block, because the comparison assumes they start equal.
 */
#include "core/dsp/LimiterPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/dsp/FollowerPair.h"
#include "tests/core/dsp/EveryTarget.h"

namespace velquin {
namespace {

constexpr int32_t kSoft = LookAheadLimiter::kSoftSegments;
constexpr int32_t kHard = LookAheadLimiter::kHardSegments;

// Signals that exercise every branch of the single-channel step: segments of every length
// (including ones longer than the look-ahead), silence, values near the followers' snap to
// zero, and noise whose sign and slope flip from sample to sample.
std::vector<double> Signal(const std::string& kind, uint32_t seed, size_t length)
{
  // Seeded, so each kind and seed always yields the same samples; the two channels use different
  // seeds so the lanes carry different data.
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 0.3);
  std::vector<double> s(length);
  for (size_t i = 0; i < length; ++i)
  {
    // Time in seconds at 48 kHz, used only by the sine-based kinds; an unrecognised kind leaves
    // the vector all zeros.
    const double t = static_cast<double>(i) / 48000.0;
    if (kind == "music")
      s[i] = 1.5 * std::sin(2.0 * std::numbers::pi * 55.0 * t) + 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * t) +
             noise(random);
    else if (kind == "noise")
      s[i] = 3.0 * noise(random);
    else if (kind == "constant")
      s[i] = i < length / 2 ? 1.7 : -0.2;
    else if (kind == "bursts")
      s[i] = (i / 700) % 2 == 0 ? 0.0 : 2.0 * noise(random);
    else if (kind == "tiny")
      s[i] = 3e-8 * std::sin(0.01 * static_cast<double>(i)) * ((i / 900) % 2 == 0 ? 1.0 : 1e6);
  }
  return s;
}

// Per-channel buffers for one run: the delayed audio and the gain reported for each sample.
struct Outputs
{
  std::vector<double> delayed[2], gains[2];
};

// Compares every piece of limiter state the class exposes, including its three followers reached
// through member-function pointers. A pair that produced equal output but left different state
// behind still fails here.
void ExpectSameState(const LookAheadLimiter& a, const LookAheadLimiter& b, const std::string& where)
{
  EXPECT_EQ(a.SmoothedGain(), b.SmoothedGain()) << where;
  EXPECT_EQ(a.HeldGain(), b.HeldGain()) << where;
  EXPECT_EQ(a.SegmentLength(), b.SegmentLength()) << where;
  for (auto follower : {&LookAheadLimiter::LevelDetector, &LookAheadLimiter::GainSmoother,
                        &LookAheadLimiter::AutoReleaseDetector})
  {
    const EnvelopeFollower& x = (a.*follower)();
    const EnvelopeFollower& y = (b.*follower)();
    EXPECT_EQ(x.Envelope(), y.Envelope()) << where;
    EXPECT_EQ(x.State(), y.State()) << where;
    EXPECT_EQ(x.AttackCoefficient(), y.AttackCoefficient()) << where;
    EXPECT_EQ(x.ReleaseCoefficient(), y.ReleaseCoefficient()) << where;
    EXPECT_EQ(x.HoldLength(), y.HoldLength()) << where;
  }
}

// Runs the pair and, as the yardstick, each limiter on its own, over the same blocks; halfway
// the settings change as a host's automation would change them.
void ExpectPairMatchesSingles(int32_t mode, int32_t autoRelease, const std::string& kind, int32_t blockSize,
                              double lookAheadMs)
{
  // With 12000 samples, the block sizes 1, 7, 64 and 4096 give both exact and ragged final blocks.
  const size_t length = 12000;
  const std::vector<double> input[2] = {Signal(kind, 1, length), Signal(kind, 2, length)};
  LookAheadLimiter paired[2], single[2];
  for (LookAheadLimiter* limiter : {&paired[0], &paired[1], &single[0], &single[1]})
  {
    limiter->Init(48000.0, lookAheadMs);
    limiter->SetParams(-3.0, 4.0, 0.001, 0.05, autoRelease);
  }
  Outputs pairedOut, singleOut;
  for (int c = 0; c < 2; ++c)
    for (Outputs* out : {&pairedOut, &singleOut})
    {
      out->delayed[c].resize(length);
      out->gains[c].resize(length);
    }
  for (size_t start = 0; start < length; start += static_cast<size_t>(blockSize))
  {
    // True for exactly one block, the first whose start reaches the midpoint. With block 4096 the
    // starts are 0, 4096 and 8192, so the change comes before 8192; with block 7 it comes before
    // 6006.
    if (start >= length / 2 && start < length / 2 + static_cast<size_t>(blockSize))
      for (LookAheadLimiter* limiter : {&paired[0], &paired[1], &single[0], &single[1]})
        limiter->SetParams(-6.0, 0.0, 0.0005, 0.02, autoRelease);
    // The last block may be short: with block 4096 it holds 12000 - 8192 = 3808 samples.
    const int32_t n = static_cast<int32_t>(std::min(length - start, static_cast<size_t>(blockSize)));
    // The pair and the singles read the same input slices under the same settings, so any
    // difference comes from the pair itself.
    LimiterPair::ProcessBlock(paired[0], paired[1], &input[0][start], &input[1][start], &pairedOut.delayed[0][start],
                              &pairedOut.delayed[1][start], &pairedOut.gains[0][start], &pairedOut.gains[1][start],
                              n, mode);
    for (int c = 0; c < 2; ++c)
      single[c].ProcessBlock(&input[c][start], &singleOut.delayed[c][start], &singleOut.gains[c][start], n, mode);
  }
  for (int c = 0; c < 2; ++c)
  {
    const std::string where = kind + " channel " + std::to_string(c);
    for (size_t i = 0; i < length; ++i)
    {
      // ASSERT stops at the first mismatch, so a divergence reports one sample instead of
      // thousands.
      ASSERT_EQ(pairedOut.delayed[c][i], singleOut.delayed[c][i]) << where << " sample " << i;
      ASSERT_EQ(pairedOut.gains[c][i], singleOut.gains[c][i]) << where << " sample " << i;
    }
    ExpectSameState(paired[c], single[c], where);
  }
}

TEST(LimiterPair, EachLaneEqualsItsOwnLimiterForEveryModeSignalAndBlockSize)
{
  // The sweep is 2 modes × 2 release settings × 5 signals × 4 block sizes, 80 runs each time the
  // lambda is called.
  test::ForEachTarget([] {
    for (int32_t mode : {kSoft, kHard})
      for (int32_t autoRelease : {0, 1})
        for (const char* kind : {"music", "noise", "constant", "bursts", "tiny"})
          for (int32_t blockSize : {1, 7, 64, 4096})
          {
            SCOPED_TRACE(std::string(mode == kSoft ? "Soft " : "Hard ") + (autoRelease ? "auto " : "") + kind +
                         " block " + std::to_string(blockSize));
            ExpectPairMatchesSingles(mode, autoRelease, kind, blockSize, 10.0);
          }
  });
}

TEST(LimiterPair, LongLookAheadAndShortRingsMatchToo)
{
  struct Case
  {
    int32_t mode, autoRelease;
    const char* kind;
    int32_t blockSize;
    double lookAheadMs;
  };
  // At 48 kHz: 2561 entries; 2 entries; 1 entry (no delay); 4 entries, where noise in the Hard
  // mode often makes segments as long as the ring and one shorter.
  const Case cases[] = {{kHard, 1, "music", 64, 50.0},  {kSoft, 0, "constant", 64, 0.05},
                        {kHard, 0, "noise", 7, 0.05},    {kSoft, 0, "noise", 4096, 0.02},
                        {kHard, 0, "noise", 4096, 0.02}, {kHard, 1, "noise", 64, 0.09}};
  test::ForEachTarget([&cases] {
    for (const Case& c : cases)
    {
      SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.lookAheadMs) + " ms");
      ExpectPairMatchesSingles(c.mode, c.autoRelease, c.kind, c.blockSize, c.lookAheadMs);
    }
  });
}

TEST(LimiterPair, LimitersOutOfStepRunOneAfterTheOther)
{
  // The lanes get different look-ahead times, 10 ms and 50 ms, so their rings differ in length;
  // both take the same input, and each must still match its own single limiter.
  LookAheadLimiter paired[2], single[2];
  for (LookAheadLimiter* limiter : {&paired[0], &single[0]})
    limiter->Init(48000.0, 10.0);
  for (LookAheadLimiter* limiter : {&paired[1], &single[1]})
    limiter->Init(48000.0, 50.0);
  // 256 samples, fewer than either ring holds.
  const std::vector<double> input = Signal("music", 3, 256);
  std::vector<double> delayed[4], gains[4];
  for (int k = 0; k < 4; ++k)
  {
    delayed[k].resize(input.size());
    gains[k].resize(input.size());
  }
  const int32_t n = static_cast<int32_t>(input.size());
  LimiterPair::ProcessBlock(paired[0], paired[1], input.data(), input.data(), delayed[0].data(), delayed[1].data(),
                            gains[0].data(), gains[1].data(), n, kHard);
  single[0].ProcessBlock(input.data(), delayed[2].data(), gains[2].data(), n, kHard);
  single[1].ProcessBlock(input.data(), delayed[3].data(), gains[3].data(), n, kHard);
  EXPECT_EQ(delayed[0], delayed[2]);
  EXPECT_EQ(delayed[1], delayed[3]);
  EXPECT_EQ(gains[0], gains[2]);
  EXPECT_EQ(gains[1], gains[3]);
}

// Meter ballistics: hold, gain-reduction mode and a fresh (idle) start, lane by lane.
TEST(FollowerPair, EachLaneEqualsItsOwnFollower)
{
  struct Setup
  {
    int32_t mode;
    double attack, release, hold;
  };
  // Two level and two gain-reduction setups, each with and without hold. Every left and right
  // pairing is tried, 16 in all, so the lanes also run different modes side by side.
  const Setup setups[] = {{EnvelopeFollower::kLevelMode, 0.0001, 1.0, 0.0},
                          {EnvelopeFollower::kLevelMode, 0.0, 0.01, 0.002},
                          {EnvelopeFollower::kGainReductionMode, 0.0001, 0.05, 0.0},
                          {EnvelopeFollower::kGainReductionMode, 0.0, 0.05, 0.001}};
  for (const Setup& left : setups)
    for (const Setup& right : setups)
    {
      EnvelopeFollower paired[2], single[2];
      for (EnvelopeFollower* f : {&paired[0], &single[0]})
        f->Configure(left.mode, 48000.0, left.attack, left.release, left.hold);
      for (EnvelopeFollower* f : {&paired[1], &single[1]})
        f->Configure(right.mode, 48000.0, right.attack, right.release, right.hold);
      // The left lane gets bursts and the right lane the tiny signal.
      const std::vector<double> input[2] = {Signal("bursts", 4, 6000), Signal("tiny", 5, 6000)};
      FollowerPair pair = FollowerPair::Load(paired[0], paired[1]);
      for (size_t i = 0; i < input[0].size(); ++i)
      {
        if (i == 3000)
        {
          // Store and reload mid-run, as block boundaries do.
          pair.Store(paired[0], paired[1]);
          pair = FollowerPair::Load(paired[0], paired[1]);
        }
        // The left input is shifted by -0.5, so its silent stretches become a constant -0.5 and
        // its values are often negative.
        const __m128d values = pair.Process(_mm_setr_pd(input[0][i] - 0.5, input[1][i]));
        ASSERT_EQ(Lane0(values), single[0].Process(input[0][i] - 0.5)) << "sample " << i;
        ASSERT_EQ(Lane1(values), single[1].Process(input[1][i])) << "sample " << i;
      }
      // The final Store writes the lanes back, so the followers' own state can be compared with
      // the singles.
      pair.Store(paired[0], paired[1]);
      for (int c = 0; c < 2; ++c)
      {
        EXPECT_EQ(paired[c].Envelope(), single[c].Envelope());
        EXPECT_EQ(paired[c].State(), single[c].State());
      }
    }
}

} // namespace
} // namespace velquin
