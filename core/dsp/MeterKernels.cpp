// Compiled once per instruction set (Highway's foreach_target re-includes this file); the
// function at the end picks one at run time. Built without contraction of multiplies and adds
// (see CMakeLists.txt): a needle's step is (envelope - level) x coefficient + level rounded
// twice, as EnvelopeFollower computes it, on every processor.

#include "core/dsp/MeterKernels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/dsp/MeterKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "core/dsp/EnvelopeFollower.h"

HWY_BEFORE_NAMESPACE();
namespace velquin::block::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Vectors of at most four lanes: the four meters of a frame side by side (one vector where
// the processor has four lanes of doubles, two halves on the 128-bit sets), and as many frames
// of a channel. Wider groups would not pay: with 512-bit vectors in flight the processor
// closes a port and lowers its clock for the whole pass, which costs the recursion more than
// the wider groups save (bench/core/dsp/DspBench.cpp, HostMeters).
using D = hn::CappedTag<double, 4>;
using V = hn::Vec<D>;
constexpr size_t kPartLanes = hn::MaxLanes(D());
constexpr size_t kParts = 4 / kPartLanes;
static_assert(kParts * kPartLanes == 4);

// Needles side by side, kCount vectors of them: SteadyFollowerPair's step on all lanes at once.
// envelope/attack/release: the followers' own values; lastRise: 1 in the lanes whose latest
// frame rose, else 0; rose: 1 in those where any did.
template <size_t kCount>
struct NeedleParts
{
  V envelope[kCount], attack[kCount], release[kCount], lastRise[kCount], rose[kCount];

  void Load(D d, const double* envelopes, const double* attacks, const double* releases) noexcept
  {
    for (size_t p = 0; p < kCount; ++p)
    {
      envelope[p] = hn::Load(d, envelopes + p * kPartLanes);
      attack[p] = hn::Load(d, attacks + p * kPartLanes);
      release[p] = hn::Load(d, releases + p * kPartLanes);
      lastRise[p] = hn::Zero(d);
      rose[p] = hn::Zero(d);
    }
  }

  // One frame: the levels of part p at frame + p * kPartLanes, from part kSecondFrom on at
  // secondFrame + (p - kSecondFrom) * kPartLanes.
  template <size_t kSecondFrom>
  HWY_INLINE void Step(D d, const double* frame, const double* secondFrame, V snap, V one) noexcept
  {
    for (size_t p = 0; p < kCount; ++p)
    {
      const V x = hn::Load(d, p < kSecondFrom ? frame + p * kPartLanes : secondFrame + (p - kSecondFrom) * kPartLanes);
      const auto rise = hn::Gt(x, envelope[p]);
      const V coefficient = hn::IfThenElse(rise, attack[p], release[p]);
      V next = hn::Add(hn::Mul(hn::Sub(envelope[p], x), coefficient), x);
      // Values under the snap are rare (a needle coming to rest): a branch keeps the
      // comparison off the chain from one frame to the next.
      const auto tiny = hn::Lt(next, snap);
      if (HWY_UNLIKELY(!hn::AllFalse(d, tiny)))
        next = hn::IfThenZeroElse(tiny, next);
      envelope[p] = next;
      lastRise[p] = hn::IfThenElseZero(rise, one);
      rose[p] = hn::Or(rose[p], lastRise[p]);
    }
  }

  void StoreInto(D d, double* envelopes, double* lastRises, double* roses) const noexcept
  {
    for (size_t p = 0; p < kCount; ++p)
    {
      hn::Store(envelope[p], d, envelopes + p * kPartLanes);
      hn::Store(lastRise[p], d, lastRises + p * kPartLanes);
      hn::Store(rose[p], d, roses + p * kPartLanes);
    }
  }
};

// The gain-reduction meters' level for a gain: a gain above 1 is no reduction.
HWY_INLINE V ReductionOf(D d, V gain)
{
  const V one = hn::Set(d, 1.0);
  return hn::Sub(one, hn::Min(hn::Abs(gain), one));
}

template <bool kWithGains, bool kReleasingPeaks>
void ClampAndMeter(const double* inLeft, const double* inRight, double inputGain, double* outLeft, double* outRight,
                   const double lower[2], const double upper[2], int32_t count, HostMeterRun& run)
{
  const D d;
  const size_t lanes = hn::Lanes(d);
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  constexpr size_t kMeters = kWithGains ? 6 : 4;
  // The gain-reduction needles take one more vector (two on one-lane sets): the left and right
  // meter, then two lanes for the gain-reduction peak holds that release (on four-lane sets
  // always there; where neither releases, or on a side that holds, they are idle and hold 1, a
  // level that neither rises nor comes to rest).
  constexpr size_t kReductionLanes = kPartLanes == 4 || kReleasingPeaks ? 4 : 2;
  constexpr size_t kReductionParts = kReductionLanes / kPartLanes;
  constexpr size_t kReductionStride = kReductionParts * kPartLanes;
  static_assert(kReductionStride == kReductionLanes);
  constexpr size_t kNeedleParts = kWithGains ? kParts + kReductionParts : kParts;
  const double* gainsLeft = run.gainsLeft;
  const double* gainsRight = run.gainsRight;

  const V gain = hn::Set(d, inputGain);
  const V low[2] = {hn::Set(d, lower[0]), hn::Set(d, lower[1])};
  const V high[2] = {hn::Set(d, upper[0]), hn::Set(d, upper[1])};
  const V snap = hn::Set(d, EnvelopeFollower::kSnapToZero);
  const V one = hn::Set(d, 1.0);

  // Needles, kept in locals for the loop: the host meters, and the gain-reduction meters
  // (always declared, used with gains only).
  HWY_ALIGN double needleLanes[3][kNeedleParts * kPartLanes];
  // Lanes from kMeters on: the releasing peak holds of the left and right gain-reduction meters,
  // then idle ones.
  bool releasing[2] = {false, false};
  for (size_t m = 0; m < kNeedleParts * kPartLanes; ++m)
  {
    const size_t peak = m - kMeters + 4;
    if (kWithGains && kReleasingPeaks && m >= kMeters && m < kMeters + 2 && run.peakReleasing[peak])
    {
      releasing[m - kMeters] = true;
      needleLanes[0][m] = run.peakEnvelope[peak];
      needleLanes[1][m] = 0.0;
      needleLanes[2][m] = run.peakRelease[peak];
      continue;
    }
    const bool idle = m >= kMeters;
    needleLanes[0][m] = idle ? 1.0 : run.levelEnvelope[m];
    needleLanes[1][m] = idle ? 0.0 : run.levelAttack[m];
    needleLanes[2][m] = idle ? 0.0 : run.levelRelease[m];
  }
  // Per side, all lanes true where its peak hold releases: its lane then takes the level.
  [[maybe_unused]] const auto releasingLeft = hn::Ne(hn::Set(d, releasing[0] ? 1.0 : 0.0), hn::Zero(d));
  [[maybe_unused]] const auto releasingRight = hn::Ne(hn::Set(d, releasing[1] ? 1.0 : 0.0), hn::Zero(d));
  // One set for all needles, so that their running values stay in registers together.
  NeedleParts<kNeedleParts> needles;
  needles.Load(d, needleLanes[0], needleLanes[1], needleLanes[2]);
  // Peak holds, per meter and lane: the highest level so far above the held envelope (ties
  // keep the first, as only a higher level rises) and the frame it came in (-1: none yet).
  // Frame numbers are small integers, exact as doubles.
  V highest[kMeters], highestAt[kMeters];
  for (size_t c = 0; c < kMeters; ++c)
  {
    highest[c] = hn::Set(d, run.peakEnvelope[c]);
    highestAt[c] = hn::Set(d, -1.0);
  }

  HWY_ALIGN double frames[4 * hn::MaxLanes(d)];
  [[maybe_unused]] HWY_ALIGN double reductionFrames[kReductionStride * hn::MaxLanes(d)];
  // `steps` frames from `first` on (steps <= lanes; the pointers hold whole vectors).
  // Inlined, so that the running values stay in registers from one group to the next.
  auto group = [&](size_t first, size_t steps, const double* inL, const double* inR, double* outL, double* outR,
                   const double* gainsL, const double* gainsR) HWY_ATTR __attribute__((always_inline)) {
    V level[kMeters];
    level[0] = hn::Mul(hn::LoadU(d, inL), gain);
    level[1] = hn::Mul(hn::LoadU(d, inR), gain);
    level[2] = hn::LoadU(d, outL);
    level[3] = hn::LoadU(d, outR);
    for (size_t c = 0; c < 2; ++c)
    {
      // The order of the x86 min and max instructions: a NaN sample leaves as `upper`.
      const V below = hn::IfThenElse(hn::Lt(level[2 + c], high[c]), level[2 + c], high[c]);
      level[2 + c] = hn::IfThenElse(hn::Gt(below, low[c]), below, low[c]);
    }
    hn::StoreU(level[2], d, outL);
    hn::StoreU(level[3], d, outR);
    if constexpr (kWithGains)
    {
      level[4] = ReductionOf(d, hn::LoadU(d, gainsL));
      level[5] = ReductionOf(d, hn::LoadU(d, gainsR));
    }

    const V at = hn::Iota(d, static_cast<double>(first));
    const auto valid = hn::FirstN(d, steps);
    for (size_t c = 0; c < kMeters; ++c)
    {
      // Past `steps` (padding) a level of 0, which never rises above an envelope.
      level[c] = hn::IfThenElseZero(valid, hn::Abs(level[c]));
      const auto rise = hn::Gt(level[c], highest[c]);
      highest[c] = hn::IfThenElse(rise, level[c], highest[c]);
      highestAt[c] = hn::IfThenElse(rise, at, highestAt[c]);
    }
    // Frame by frame: the four host meters side by side, and the two gain-reduction meters
    // (on four-lane sets with two idle lanes).
    hn::StoreInterleaved4(level[0], level[1], level[2], level[3], d, frames);
    if constexpr (kWithGains)
    {
      if constexpr (kReleasingPeaks)
        hn::StoreInterleaved4(level[4], level[5], hn::IfThenElse(releasingLeft, level[4], one),
                              hn::IfThenElse(releasingRight, level[5], one), d, reductionFrames);
      else if constexpr (kReductionLanes == 4)
        hn::StoreInterleaved4(level[4], level[5], one, one, d, reductionFrames);
      else
        hn::StoreInterleaved2(level[4], level[5], d, reductionFrames);
    }

    // The needles' recursion.
    for (size_t j = 0; j < steps; ++j)
      needles.template Step<kParts>(d, frames + 4 * j, reductionFrames + kReductionStride * j, snap, one);
  };

  size_t i = 0;
  for (; i + lanes <= n; i += lanes)
  {
    group(i, lanes, inLeft + i, inRight + i, outLeft + i, outRight + i, kWithGains ? gainsLeft + i : nullptr,
          kWithGains ? gainsRight + i : nullptr);
  }
  if (i < n)
  {
    // The last, partial group works on zero-padded copies.
    const size_t rest = n - i;
    HWY_ALIGN double copies[6][hn::MaxLanes(d)] = {};
    std::copy_n(inLeft + i, rest, copies[0]);
    std::copy_n(inRight + i, rest, copies[1]);
    std::copy_n(outLeft + i, rest, copies[2]);
    std::copy_n(outRight + i, rest, copies[3]);
    if constexpr (kWithGains)
    {
      std::copy_n(gainsLeft + i, rest, copies[4]);
      std::copy_n(gainsRight + i, rest, copies[5]);
    }
    group(i, rest, copies[0], copies[1], copies[2], copies[3], copies[4], copies[5]);
    std::copy_n(copies[2], rest, outLeft + i);
    std::copy_n(copies[3], rest, outRight + i);
  }

  HWY_ALIGN double lastRiseLanes[kNeedleParts * kPartLanes], roseLanes[kNeedleParts * kPartLanes];
  needles.StoreInto(d, needleLanes[0], lastRiseLanes, roseLanes);
  HWY_ALIGN double highestLanes[hn::MaxLanes(d)], highestAtLanes[hn::MaxLanes(d)];
  for (size_t c = 0; c < kMeters; ++c)
  {
    run.levelEnvelope[c] = needleLanes[0][c];
    run.levelLastRise[c] = lastRiseLanes[c] != 0.0;
    run.levelRose[c] = roseLanes[c] != 0.0;

    // Across lanes: the highest value, at the earliest frame among lanes that hold it.
    hn::Store(highest[c], d, highestLanes);
    hn::Store(highestAt[c], d, highestAtLanes);
    double best = run.peakEnvelope[c];
    double bestAt = -1.0;
    for (size_t l = 0; l < lanes; ++l)
    {
      if (highestAtLanes[l] < 0.0)
        continue;
      if (bestAt < 0.0 || highestLanes[l] > best || (highestLanes[l] == best && highestAtLanes[l] < bestAt))
      {
        best = highestLanes[l];
        bestAt = highestAtLanes[l];
      }
    }
    run.peakEnvelope[c] = best;
    run.peakLastRise[c] = static_cast<int32_t>(bestAt);
  }
  if constexpr (kWithGains && kReleasingPeaks)
  {
    for (size_t side = 0; side < 2; ++side)
    {
      if (!releasing[side])
        continue;
      run.peakEnvelope[4 + side] = needleLanes[0][kMeters + side];
      run.peakLastRise[4 + side] = -1;
      run.peakReleaseRose[4 + side] = roseLanes[kMeters + side] != 0.0;
    }
  }
}

void ClampAndMeterFramesImpl(const double* inLeft, const double* inRight, double inputGain, double* outLeft,
                             double* outRight, const double lower[2], const double upper[2], int32_t count,
                             HostMeterRun& run)
{
  if (run.Meters() == 4)
    ClampAndMeter<false, false>(inLeft, inRight, inputGain, outLeft, outRight, lower, upper, count, run);
  else if (run.peakReleasing[4] || run.peakReleasing[5])
    ClampAndMeter<true, true>(inLeft, inRight, inputGain, outLeft, outRight, lower, upper, count, run);
  else
    ClampAndMeter<true, false>(inLeft, inRight, inputGain, outLeft, outRight, lower, upper, count, run);
}

} // namespace velquin::block::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velquin::block {

HWY_EXPORT(ClampAndMeterFramesImpl);

void ClampAndMeterFrames(const double* inLeft, const double* inRight, double inputGain, double* outLeft,
                         double* outRight, const double lower[2], const double upper[2], int32_t count,
                         HostMeterRun& run) noexcept
{
  HWY_DYNAMIC_DISPATCH(ClampAndMeterFramesImpl)(inLeft, inRight, inputGain, outLeft, outRight, lower, upper, count,
                                                run);
}

} // namespace velquin::block
#endif
