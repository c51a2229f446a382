#pragma once

// The pair's loop, a template so that callers can step work of their own beside it (see
// LimiterPair::ProcessBlock). Included by LimiterPair.h.

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/dsp/BlockKernels.h"
#include "core/dsp/FollowerPair.h"
#include "core/dsp/Lanes.h"
#include "core/dsp/LimiterPairKernels.h"

namespace velquin {

namespace limiter_pair_detail {

inline __m128d Pair(double left, double right) noexcept { return _mm_setr_pd(left, right); }

// The step calls that differ between the general and the steady follower pair.
inline __m128d Glide(FollowerPair& smoother, __m128d heldGain) noexcept { return smoother.Process(heldGain); }
// Held gains are never negative nor -0: a quotient of positive numbers, at most 1, or 1.
inline __m128d Glide(SteadyFollowerPair& smoother, __m128d heldGain) noexcept
{
  return smoother.ProcessEqual(heldGain);
}
inline void MatchReleaseToAttack(FollowerPair&) noexcept {}
inline void MatchReleaseToAttack(SteadyFollowerPair& smoother) noexcept { smoother.MatchReleaseToAttack(); }
inline void Unpack(const FollowerPair& pair, EnvelopeFollower::Running& left, EnvelopeFollower::Running& right,
            bool) noexcept
{
  pair.Unpack(left, right);
}
inline void Unpack(const SteadyFollowerPair& pair, EnvelopeFollower::Running& left, EnvelopeFollower::Running& right,
            bool stepped) noexcept
{
  pair.Unpack(left, right, stepped);
}

} // namespace limiter_pair_detail

// One limiter per lane. The ring cursor is shared: both rings have one length and move
// together.
template <int32_t kMode, bool kAuto, bool kSteady, typename Beside>
void LimiterPair::Run(LookAheadLimiter::Running& l, LookAheadLimiter::Running& r, const double* inputLeft,
                      const double* inputRight, double* delayedLeft, double* delayedRight, double* gainsLeft,
                      double* gainsRight, int32_t count, Beside& beside) noexcept
{
  using namespace limiter_pair_detail;
  // A copy of its own lets the compiler keep the side work's state in registers: stores to the
  // rings and outputs could otherwise alias it and force a reload on every step.
  Beside side = beside;
  constexpr int32_t kWidth = LookAheadLimiter::kEntryWidth;
  const __m128d zero = _mm_setzero_pd();
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d inputGain = Pair(l.inputGain, r.inputGain);
  const __m128d threshold = Pair(l.threshold, r.threshold);
  const __m128d lookAheadLength = Pair(l.lookAheadLength, r.lookAheadLength);

  // The sign that defines the running segment, as two masks: above and below 0.
  const __m128d segmentSign = Pair(l.segmentSign, r.segmentSign);
  __m128d rose = _mm_cmpgt_pd(segmentSign, zero);
  __m128d fell = _mm_cmplt_pd(segmentSign, zero);
  __m128d segmentLength = Pair(l.segmentLength, r.segmentLength);
  __m128d segmentPeak = Pair(l.segmentPeak, r.segmentPeak);
  __m128d heldGain = Pair(l.heldGain, r.heldGain);
  __m128d previous = Pair(l.previousSample, r.previousSample);
  __m128d smoothed = Pair(l.smoothedGain, r.smoothedGain);
  __m128d glided = zero;
  __m128d autoReleaseLevel = Pair(l.autoReleaseLevel, r.autoReleaseLevel);
  __m128d magnitude = zero;
  using Followers = std::conditional_t<kSteady, SteadyFollowerPair, FollowerPair>;
  Followers detector(l.levelDetector, r.levelDetector);
  Followers autoReleaseDetector(l.autoReleaseDetector, r.autoReleaseDetector);
  Followers smoother(l.gainSmoother, r.gainSmoother);

  double* const ringLeft = l.ring;
  double* const ringRight = r.ring;
  const double* const glideCoefficients = l.glideCoefficients;
  const int32_t entries = l.ringEntries;
  int32_t position = l.writePosition;
  const int32_t back = position - (l.lookAheadLength - 1);
  int32_t read = back < 0 ? back + entries : back;
  // Ring places in doubles, as 64-bit offsets: the loop then indexes with them directly.
  ptrdiff_t startLeft = ptrdiff_t{kWidth} * SegmentStart(l);
  ptrdiff_t startRight = ptrdiff_t{kWidth} * SegmentStart(r);
  // Where a segment end that writes no gain writes instead: the spare entry past the ring.
  const ptrdiff_t discard = ptrdiff_t{kWidth} * entries;
  // The automatic-release detector is instantaneous: its levels, and so the release
  // coefficients, follow from the input alone and are worked out a run ahead, in vectors as
  // wide as the processor has.
  constexpr int32_t kRun = 128;
  static_assert(kRun <= LookAheadLimiter::kRunRoom, "a run's entries must not reach those it reads");
  double levelsLeft[kRun], levelsRight[kRun], releasesLeft[kRun], releasesRight[kRun];
  // The run's inputs after input gain, as (left, right) pairs.
  alignas(16) double pairs[2 * kRun];

  for (int32_t i = 0; i < count; i += kRun)
  {
    if (kAuto)
    {
      const int32_t n = std::min(kRun, count - i);
      bool followed = false;
      if constexpr (kSteady)
        followed = autoReleaseDetector.FollowInstantly(inputLeft + i, inputRight + i, inputGain, n, levelsLeft,
                                                       levelsRight);
      for (int32_t j = 0; !followed && j < n; ++j)
      {
        const __m128d level = autoReleaseDetector.Process(
          _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_mul_pd(Pair(inputLeft[i + j], inputRight[i + j]), inputGain)));
        levelsLeft[j] = Lane0(level);
        levelsRight[j] = Lane1(level);
      }
      autoReleaseLevel = Pair(levelsLeft[n - 1], levelsRight[n - 1]);
      block::AutoReleaseCoefficients(levelsLeft, releasesLeft, n, l.autoReleaseCurve);
      block::AutoReleaseCoefficients(levelsRight, releasesRight, n, r.autoReleaseCurve);
    }
    const int32_t n = std::min(kRun, count - i);
    // The delayed samples do not depend on the steps: the run's inputs go into the sample
    // rings first (all of them, so that a look-ahead shorter than the run finds its own), then
    // the delayed ones come out. The rings are longer than the look-ahead by a run, so none of
    // the entries read is overwritten before it is read.
    const int32_t firstIn = std::min(n, entries - position);
    pair_kernels::ScaleAndPair(inputLeft + i, inputRight + i, l.inputGain, r.inputGain, l.samples + position,
                               r.samples + position, pairs, firstIn);
    if (firstIn < n)
      pair_kernels::ScaleAndPair(inputLeft + i + firstIn, inputRight + i + firstIn, l.inputGain, r.inputGain,
                                 l.samples, r.samples, pairs + 2 * firstIn, n - firstIn);
    const int32_t firstOut = std::min(n, entries - read);
    std::copy_n(l.samples + read, firstOut, delayedLeft + i);
    std::copy_n(r.samples + read, firstOut, delayedRight + i);
    if (firstOut < n)
    {
      std::copy_n(l.samples, n - firstOut, delayedLeft + i + firstOut);
      std::copy_n(r.samples, n - firstOut, delayedRight + i + firstOut);
    }

    // Steps in stretches over which neither cursor wraps.
    for (int32_t j = 0; j < n;)
    {
      const int32_t span = std::min({n - j, entries - position, entries - read});
      const int32_t end = j + span;
      ptrdiff_t here = ptrdiff_t{kWidth} * position;
      ptrdiff_t there = ptrdiff_t{kWidth} * read;
      position += span;
      read += span;
      for (; j < end; ++j, here += kWidth, there += kWidth)
      {
        const __m128d x = _mm_load_pd(pairs + 2 * j);
        const __m128d defining = kMode == LookAheadLimiter::kSoftSegments ? x : _mm_sub_pd(x, previous);
        const __m128d rises = _mm_cmpgt_pd(defining, zero);
        const __m128d falls = _mm_cmplt_pd(defining, zero);
        previous = x;

        // A segment goes on while the sign stays; its counter stops above the look-ahead. An
        // ending segment's gain goes into its first entry unless it was too long for the ring.
        // The sign is (rises - falls), so it changes where either comparison does.
        const __m128d changed = _mm_or_pd(_mm_xor_pd(rises, rose), _mm_xor_pd(falls, fell));
        const __m128d lengthFits = _mm_cmple_pd(segmentLength, lookAheadLength);
        const __m128d writes = _mm_and_pd(changed, _mm_and_pd(_mm_or_pd(rose, fell), lengthFits));
        // threshold / peak where the peak is above the threshold, else 1: there the quotient is 1
        // or more (infinite for a peak of 0), or NaN for a NaN peak, which the minimum's second
        // operand replaces.
        const __m128d gain = _mm_min_pd(_mm_div_pd(threshold, segmentPeak), one);
        const int writeBits = _mm_movemask_pd(writes);
        // Segment ends follow the signal, so a branch on them would mispredict: the indices are
        // chosen with conditional moves.
        const ptrdiff_t endLeft = (writeBits & 1) ? startLeft : discard;
        const ptrdiff_t endRight = (writeBits & 2) ? startRight : discard;
        _mm_storeu_pd(ringLeft + endLeft, _mm_unpacklo_pd(gain, segmentLength));
        _mm_storeu_pd(ringRight + endRight, _mm_unpackhi_pd(gain, segmentLength));
        segmentLength = _mm_andnot_pd(changed, _mm_add_pd(segmentLength, _mm_and_pd(lengthFits, one)));
        // A new segment starts here, and so does, for where its gain goes, one whose counter
        // reaches the look-ahead length (see LookAheadLimiter::SegmentGainEntry).
        const int moveBits = _mm_movemask_pd(_mm_or_pd(changed, _mm_cmpeq_pd(segmentLength, lookAheadLength)));
        startLeft = (moveBits & 1) ? here : startLeft;
        startRight = (moveBits & 2) ? here : startRight;
        rose = rises;
        fell = falls;

        magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), x);
        __m128d detected;
        if constexpr (kAuto)
          detected = detector.Process(magnitude, Pair(releasesLeft[j], releasesRight[j]));
        else
          detected = detector.Process(magnitude);
        segmentPeak = _mm_max_pd(detected, _mm_andnot_pd(changed, segmentPeak));

        ringLeft[here] = -1.0;
        ringRight[here] = -1.0;

        const double* outLeft = ringLeft + there;
        const double* outRight = ringRight + there;
        const __m128d entryGain = Pair(outLeft[0], outRight[0]);
        const __m128d starts = _mm_cmpge_pd(entryGain, zero);
        heldGain = SelectLanes(starts, entryGain, heldGain);
        if constexpr (kMode == LookAheadLimiter::kHardSegments)
        {
          // Both tables hold the same values: they follow from the look-ahead length alone.
          const __m128d glide = Pair(glideCoefficients[static_cast<int64_t>(outLeft[1])],
                                     glideCoefficients[static_cast<int64_t>(outRight[1])]);
          smoother.Retune(starts, glide);
          glided = _mm_or_pd(glided, starts);
          smoothed = Glide(smoother, heldGain);
        }
        else
        {
          smoothed = heldGain;
        }
        _mm_storel_pd(gainsLeft + i + j, smoothed);
        _mm_storeh_pd(gainsRight + i + j, smoothed);
        side(i + j);
      }
      if (position == entries)
        position = 0;
      if (read == entries)
        read = 0;
    }
  }
  beside = side;

  l.writePosition = position;
  r.writePosition = position;
  SplitLanes(_mm_sub_pd(_mm_and_pd(rose, one), _mm_and_pd(fell, one)), l.segmentSign, r.segmentSign);
  SplitLanes(segmentLength, l.segmentLength, r.segmentLength);
  SplitLanes(segmentPeak, l.segmentPeak, r.segmentPeak);
  SplitLanes(heldGain, l.heldGain, r.heldGain);
  SplitLanes(previous, l.previousSample, r.previousSample);
  SplitLanes(smoothed, l.smoothedGain, r.smoothedGain);
  const int glidedBits = _mm_movemask_pd(glided);
  l.glideChanged = l.glideChanged || (glidedBits & 1) != 0;
  r.glideChanged = r.glideChanged || (glidedBits & 2) != 0;
  if (kAuto && count > 0)
  {
    SplitLanes(autoReleaseLevel, l.autoReleaseLevel, r.autoReleaseLevel);
    l.autoReleaseFollowed = true;
    r.autoReleaseFollowed = true;
  }
  Unpack(detector, l.levelDetector, r.levelDetector, count > 0);
  if constexpr (kAuto)
    Unpack(autoReleaseDetector, l.autoReleaseDetector, r.autoReleaseDetector, count > 0);
  if constexpr (kMode == LookAheadLimiter::kHardSegments)
  {
    MatchReleaseToAttack(smoother);
    Unpack(smoother, l.gainSmoother, r.gainSmoother, count > 0);
  }
}

template <typename Beside>
void LimiterPair::ProcessBlock(LookAheadLimiter& left, LookAheadLimiter& right, const double* inputLeft,
                               const double* inputRight, double* delayedLeft, double* delayedRight,
                               double* gainsLeft, double* gainsRight, int32_t count, int32_t segmentMode,
                               Beside& beside) noexcept
{
  const bool known = segmentMode == LookAheadLimiter::kSoftSegments || segmentMode == LookAheadLimiter::kHardSegments;
  LookAheadLimiter::Running l = left.Load();
  LookAheadLimiter::Running r = right.Load();
  if (!known || l.ring == nullptr || r.ring == nullptr || l.ringEntries != r.ringEntries ||
      l.writePosition != r.writePosition || l.lookAheadLength != r.lookAheadLength ||
      (l.autoRelease != 0) != (r.autoRelease != 0))
  {
    left.ProcessBlock(inputLeft, delayedLeft, gainsLeft, count, segmentMode);
    right.ProcessBlock(inputRight, delayedRight, gainsRight, count, segmentMode);
    for (int32_t i = 0; i < count; ++i)
      beside(i);
    return;
  }
  const bool autoRelease = l.autoRelease != 0;
  const bool hard = segmentMode == LookAheadLimiter::kHardSegments;
  // Once signal has arrived, every follower the run uses is steady.
  const bool steady = SteadyFollowerPair::Applies(l.levelDetector, r.levelDetector) &&
                      (!autoRelease || SteadyFollowerPair::Applies(l.autoReleaseDetector, r.autoReleaseDetector)) &&
                      (!hard || (SteadyFollowerPair::Applies(l.gainSmoother, r.gainSmoother) &&
                                 SteadyFollowerPair::HasEqualCoefficients(l.gainSmoother, r.gainSmoother)));
  // Direct calls rather than a table, so that a caller compiled to inline everything it calls
  // (one built for a wider instruction set that inlines all it calls) gets the loops inlined too.
  auto run = [&]<int32_t kMode, bool kAuto>() {
    if (steady)
      Run<kMode, kAuto, true, Beside>(l, r, inputLeft, inputRight, delayedLeft, delayedRight, gainsLeft, gainsRight,
                                      count, beside);
    else
      Run<kMode, kAuto, false, Beside>(l, r, inputLeft, inputRight, delayedLeft, delayedRight, gainsLeft,
                                       gainsRight, count, beside);
  };
  constexpr int32_t kHard = LookAheadLimiter::kHardSegments;
  constexpr int32_t kSoft = LookAheadLimiter::kSoftSegments;
  if (hard && autoRelease)
    run.template operator()<kHard, true>();
  else if (hard)
    run.template operator()<kHard, false>();
  else if (autoRelease)
    run.template operator()<kSoft, true>();
  else
    run.template operator()<kSoft, false>();
  left.Store(l);
  right.Store(r);
}


} // namespace velquin
