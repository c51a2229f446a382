// Compiled once per instruction set (Highway's foreach_target re-includes this file); the
// function at the end picks one at run time. Built without contraction of multiplies and adds
// (see CMakeLists.txt), so every step rounds as the units' own per-sample code does.
//
// The chain is cut into chunks of kChunk samples, and each chunk passes three serial stages,
// each a recursion that allows no more than the stereo pair's two lanes:
//   A  the level detectors and the segment peaks;
//   B  the held gains and the Hard mode's gain smoothers;
//   D  the gain-reduction meters.
// Everything between them runs over the whole chunk in vectors as wide as the processor has:
// input gain and segment signs before A; the ring (writes, and the reads of the entries that
// leave it) and the segments' gains after A; link, saturation, clippers and volume after B.
// One loop steps A of chunk k, B of chunk k - 1 and D of chunk k - 2 side by side: their
// chains do not wait on each other, so the processor works on all three at once.

#include "core/dsp/ChainKernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/dsp/ChainKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "core/dsp/BlockKernels.h"
#include "core/dsp/CeilingClipper.h"
#include "core/dsp/EnvelopeFollower.h"
#include "core/dsp/SineSaturator.h"

HWY_BEFORE_NAMESPACE();
namespace velquin::block::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane holds no stereo pair: processors this old step the units their own way.
bool RunStereoChainImpl(StereoChainRun&, const double*, const double*, double*, double*, int32_t) { return false; }
#else

using D = hn::ScalableTag<double>; // runs of samples
using V = hn::Vec<D>;
using D2 = hn::FixedTag<double, 2>; // the stereo pair: lane 0 left, lane 1 right
using V2 = hn::Vec<D2>;

constexpr size_t kLanes = hn::MaxLanes(D());
constexpr int32_t kChunk = kStereoChainChunk;
static_assert(kChunk % kLanes == 0 && kChunk <= 64, "a chunk is whole vectors and fits a 64-bit mask");

// (a > b ? a : b) and (a < b ? a : b): what the x86 max and min instructions compute, NaN
// included, and so what the units' own steps compute.
HWY_INLINE V2 Higher(V2 a, V2 b)
{
#if HWY_ARCH_X86 && HWY_TARGET != HWY_EMU128
  return hn::Max(a, b);
#else
  return hn::IfThenElse(hn::Gt(a, b), a, b);
#endif
}
HWY_INLINE V2 Lower(V2 a, V2 b)
{
#if HWY_ARCH_X86 && HWY_TARGET != HWY_EMU128
  return hn::Min(a, b);
#else
  return hn::IfThenElse(hn::Lt(a, b), a, b);
#endif
}

// One steady follower step on both lanes: rise with the attack coefficient, else release.
// Values under the snap are rare (a follower coming to rest): a branch keeps that comparison
// off the chain from one step to the next.
HWY_INLINE V2 SteadyStep(V2& envelope, V2 level, V2 coefficient)
{
  const D2 d2;
  V2 next = hn::Add(hn::Mul(hn::Sub(envelope, level), coefficient), level);
  const auto tiny = hn::Lt(next, hn::Set(d2, EnvelopeFollower::kSnapToZero));
  if (HWY_UNLIKELY(!hn::AllFalse(d2, tiny)))
    next = hn::IfThenZeroElse(tiny, next);
  envelope = next;
  return next;
}

// A steady follower pair's running values. lastRise and rose are all-ones lanes where the
// last step rose and where any step did.
struct SteadyState
{
  V2 envelope, attack, release, lastRise, rose;

  void Load(const SteadyLanes& lanes)
  {
    const D2 d2;
    envelope = hn::LoadU(d2, lanes.envelope);
    attack = hn::LoadU(d2, lanes.attack);
    release = hn::LoadU(d2, lanes.release);
    lastRise = hn::Zero(d2);
    rose = hn::Zero(d2);
  }
  void Store(SteadyLanes& lanes) const
  {
    const D2 d2;
    hn::StoreU(envelope, d2, lanes.envelope);
    hn::StoreU(attack, d2, lanes.attack);
    hn::StoreU(release, d2, lanes.release);
    HWY_ALIGN double last[2], any[2];
    hn::Store(lastRise, d2, last);
    hn::Store(rose, d2, any);
    for (int c = 0; c < 2; ++c)
    {
      lanes.lastRise[c] = last[c] != 0.0;
      lanes.rose[c] = lanes.rose[c] || any[c] != 0.0;
    }
  }
  void NoteRise(hn::Mask<D2> rise)
  {
    lastRise = hn::VecFromMask(D2(), rise);
    rose = hn::Or(rose, lastRise);
  }
};

// Everything the three serial stages carry from one step to the next, in registers.
struct SerialState
{
  SteadyState detector;
  V2 segmentPeak;
  V2 held;
  SteadyState smoother; // attack and release stay equal: only attack is stepped
  V2 glided;
  SteadyState needles;
  V2 peak, peakCounter;
};

// What a chunk hands from one stage to the next. Pairs interleave left and right, as the
// serial stages read them; per-channel arrays serve the vector passes.
struct ChunkBuffers
{
  // Before A.
  HWY_ALIGN double magnitudes[2 * kChunk];
  HWY_ALIGN double sameSegment[2 * kChunk]; // all-ones bits where the segment goes on
  HWY_ALIGN double releases[2 * kChunk];    // automatic release: the detectors' coefficients
  uint64_t starts[2];                       // bit j: a segment starts at sample j
  uint64_t ends[2];                         // ... and one with a sign ends there
  // From A: the segment peak after each sample.
  HWY_ALIGN double peaks[2 * kChunk];
  // The entries leaving the rings: samples (kept until the chunk's outputs are made, two per
  // chunk in flight), gains and lengths (as the segments of A leave them).
  HWY_ALIGN double delayed[2][2][kChunk];
  HWY_ALIGN double leavingGains[2][kChunk];
  HWY_ALIGN double leavingLengths[2][kChunk];
  // Before B.
  HWY_ALIGN double entryGains[2 * kChunk];
  HWY_ALIGN double glides[2 * kChunk];
  // From B.
  HWY_ALIGN double smoothed[2 * kChunk];
  // Before D.
  HWY_ALIGN double reductions[2 * kChunk];
  // Scratch of the vector passes: a leading element holds the value before the chunk.
  HWY_ALIGN double signal[2][kLanes + kChunk];
  HWY_ALIGN double signs[2][kLanes + kChunk];
  HWY_ALIGN double levels[2][kLanes + kChunk];
  HWY_ALIGN double coefficients[2][kChunk];
  HWY_ALIGN double gains[2][kChunk];
  HWY_ALIGN double ratios[2][kChunk];
};

size_t RoundUp(int32_t n) { return (static_cast<size_t>(n) + kLanes - 1) / kLanes * kLanes; }

uint64_t MaskBits(hn::Mask<D> mask)
{
  uint8_t bytes[8] = {};
  hn::StoreMaskBits(D(), mask, bytes);
  return bytes[0];
}

// Input gain, segment signs, magnitudes, and the automatic release's levels and coefficients,
// for `n` samples of each channel.
void PrepareChunk(StereoChainRun& run, ChunkBuffers& b, const double* const in[2], int32_t n)
{
  const D d;
  const size_t padded = RoundUp(n);
  const uint64_t valid = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  const bool soft = run.segmentMode == 1;
  for (int c = 0; c < 2; ++c)
  {
    double* const x = b.signal[c] + kLanes;
    double* const sign = b.signs[c] + kLanes;
    x[-1] = run.previousSample[c];
    sign[-1] = run.segmentSign[c];
    const double gain = run.inputGain[c];
    size_t j = 0;
    for (; j + kLanes <= static_cast<size_t>(n); j += kLanes)
      hn::Store(hn::Mul(hn::LoadU(d, in[c] + j), hn::Set(d, gain)), d, x + j);
    for (; j < static_cast<size_t>(n); ++j)
      x[j] = in[c][j] * gain;
    for (; j < padded; ++j)
      x[j] = 0.0;

    const V zero = hn::Zero(d);
    uint64_t starts = 0, ends = 0;
    for (j = 0; j < padded; j += kLanes)
    {
      const V value = hn::Load(d, x + j);
      const V defining = soft ? value : hn::Sub(value, hn::LoadU(d, x + j - 1));
      const V s = hn::IfThenElse(hn::Gt(defining, zero), hn::Set(d, 1.0),
                                 hn::IfThenElseZero(hn::Lt(defining, zero), hn::Set(d, -1.0)));
      hn::Store(s, d, sign + j);
      const V before = hn::LoadU(d, sign + j - 1);
      const auto same = hn::Eq(s, before);
      starts |= MaskBits(hn::Not(same)) << j;
      ends |= MaskBits(hn::AndNot(same, hn::Ne(before, zero))) << j;
      hn::Store(hn::VecFromMask(d, same), d, b.coefficients[c] + j);
      hn::Store(hn::Abs(value), d, b.gains[c] + j);
    }
    b.starts[c] = starts & valid;
    b.ends[c] = ends & valid;
    run.previousSample[c] = x[n - 1];
    run.segmentSign[c] = sign[n - 1];
  }
  for (size_t j = 0; j < padded; j += kLanes)
  {
    hn::StoreInterleaved2(hn::Load(d, b.gains[0] + j), hn::Load(d, b.gains[1] + j), d, b.magnitudes + 2 * j);
    hn::StoreInterleaved2(hn::Load(d, b.coefficients[0] + j), hn::Load(d, b.coefficients[1] + j), d,
                          b.sameSegment + 2 * j);
  }
  if (!run.autoRelease)
    return;

  // The automatic release's detector takes each level as it comes, snapped to 0 below the
  // snap; a step rises where the level exceeds the one before.
  const V snap = hn::Set(d, EnvelopeFollower::kSnapToZero);
  for (int c = 0; c < 2; ++c)
  {
    double* const level = b.levels[c] + kLanes;
    level[-1] = run.autoReleaseLevel[c];
    uint64_t rises = 0;
    for (size_t j = 0; j < padded; j += kLanes)
    {
      const V magnitude = hn::Load(d, b.gains[c] + j);
      rises |= MaskBits(hn::Gt(magnitude, hn::LoadU(d, level + j - 1))) << j;
      hn::Store(hn::IfThenZeroElse(hn::Lt(magnitude, snap), magnitude), d, level + j);
    }
    rises &= valid;
    run.autoReleaseLastRise[c] = ((rises >> (n - 1)) & 1) != 0;
    run.autoReleaseRose[c] = run.autoReleaseRose[c] || rises != 0;
    run.autoReleaseLevel[c] = level[n - 1];
    AutoReleaseCoefficients(level, b.coefficients[c], static_cast<int32_t>(padded), run.autoReleaseCurve[c]);
  }
  for (size_t j = 0; j < padded; j += kLanes)
    hn::StoreInterleaved2(hn::Load(d, b.coefficients[0] + j), hn::Load(d, b.coefficients[1] + j), d,
                          b.releases + 2 * j);
}

// Ring entries [first, first + count) (entry indices, no wrap): samples, gains and lengths out.
void ReadEntries(const double* ring, int32_t first, int32_t count, double* samples, double* gains, double* lengths)
{
  const D d;
  const double* entry = ring + 3 * first;
  int32_t j = 0;
  for (; j + static_cast<int32_t>(kLanes) <= count; j += static_cast<int32_t>(kLanes))
  {
    V s, g, l;
    hn::LoadInterleaved3(d, entry + 3 * j, s, g, l);
    hn::StoreU(s, d, samples + j);
    hn::StoreU(g, d, gains + j);
    hn::StoreU(l, d, lengths + j);
  }
  for (; j < count; ++j)
  {
    samples[j] = entry[3 * j];
    gains[j] = entry[3 * j + 1];
    lengths[j] = entry[3 * j + 2];
  }
}

// Ring entries [first, first + count) become (sample, -1, 0).
void WriteEntries(double* ring, int32_t first, int32_t count, const double* samples)
{
  const D d;
  double* entry = ring + 3 * first;
  const V noGain = hn::Set(d, -1.0);
  const V noLength = hn::Zero(d);
  int32_t j = 0;
  for (; j + static_cast<int32_t>(kLanes) <= count; j += static_cast<int32_t>(kLanes))
    hn::StoreInterleaved3(hn::LoadU(d, samples + j), noGain, noLength, d, entry + 3 * j);
  for (; j < count; ++j)
  {
    entry[3 * j] = samples[j];
    entry[3 * j + 1] = -1.0;
    entry[3 * j + 2] = 0.0;
  }
}

// The chunk's samples enter the rings; the entries they push out (those read as each sample
// is written) are kept in `slot`, gains and lengths as they stand before the chunk's segments
// end.
void CycleRings(const StereoChainRun& run, ChunkBuffers& b, int slot, int32_t n)
{
  const int32_t length = run.lookAheadLength;
  const int32_t written = run.writePosition / 3;
  const int32_t leaving = written + 1 == length ? 0 : written + 1;
  const int32_t leavingFirstSpan = std::min(n, length - leaving);
  const int32_t writtenFirstSpan = std::min(n, length - written);
  const size_t padded = RoundUp(n);
  for (int c = 0; c < 2; ++c)
  {
    double* const ring = run.ring[c];
    double* const samples = b.delayed[slot][c];
    ReadEntries(ring, leaving, leavingFirstSpan, samples, b.leavingGains[c], b.leavingLengths[c]);
    ReadEntries(ring, 0, n - leavingFirstSpan, samples + leavingFirstSpan, b.leavingGains[c] + leavingFirstSpan,
                b.leavingLengths[c] + leavingFirstSpan);
    for (size_t j = static_cast<size_t>(n); j < padded; ++j)
      samples[j] = b.leavingGains[c][j] = b.leavingLengths[c][j] = 0.0;
    const double* const x = b.signal[c] + kLanes;
    WriteEntries(ring, written, writtenFirstSpan, x);
    WriteEntries(ring, 0, n - writtenFirstSpan, x + writtenFirstSpan);
  }
}

// Each segment that ended in the chunk writes its gain and length into the entry of its first
// sample, as the limiter's own step does; where that entry has already left the ring in this
// chunk's reads (but is read at or after the segment's end), into the copy that was read.
void EndSegments(StereoChainRun& run, ChunkBuffers& b, int32_t n)
{
  const int32_t length = run.lookAheadLength;
  const int32_t ringSize = run.ringSize;
  const int32_t w0 = run.writePosition;
  const int32_t longest = length + 1; // the counter stops here
  for (int c = 0; c < 2; ++c)
  {
    double* const ring = run.ring[c];
    const double threshold = run.threshold[c];
    const int32_t carriedLength = run.segmentLength[c];
    uint64_t starts = b.starts[c];
    const uint64_t ends = b.ends[c];
    int32_t lastStart = -1;
    while (starts != 0)
    {
      const int32_t j = static_cast<int32_t>(hwy::Num0BitsBelowLS1Bit_Nonzero64(starts));
      starts &= starts - 1;
      if ((ends >> j) & 1)
      {
        const int32_t counter =
          lastStart < 0 ? std::min(carriedLength + j, longest) : std::min(j - 1 - lastStart, longest);
        if (counter <= length)
        {
          const double peak = j == 0 ? run.segmentPeak[c] : b.peaks[2 * (j - 1) + c];
          const double gain = peak > threshold ? threshold / peak : 1.0;
          int32_t target = w0 + 3 * j;
          if (target >= ringSize)
            target -= ringSize;
          target -= 3 * (counter + 1);
          if (target < 0)
            target += ringSize;
          if (target < 0)
            target += ringSize;
          int32_t offset = target - w0; // entries after the chunk's first write
          if (offset < 0)
            offset += ringSize;
          offset /= 3;
          if (offset > j && offset <= n)
          {
            b.leavingGains[c][offset - 1] = gain;
            b.leavingLengths[c][offset - 1] = static_cast<double>(counter);
          }
          else if (offset != j) // at j the entry is the one this sample overwrites: lost
          {
            ring[target + 1] = gain;
            ring[target + 2] = static_cast<double>(counter);
          }
        }
      }
      lastStart = j;
    }
    run.segmentLength[c] =
      lastStart < 0 ? std::min(carriedLength + n, longest) : std::min(n - 1 - lastStart, longest);
    run.segmentPeak[c] = b.peaks[2 * (n - 1) + c];
  }
  int32_t position = w0 + 3 * n;
  if (position >= ringSize)
    position -= ringSize;
  run.writePosition = position;
}

// The entries' gains for B, and in the Hard mode the glide that each segment start sets.
void PrepareHeldGains(const StereoChainRun& run, ChunkBuffers& b, int32_t n)
{
  const D d;
  const size_t padded = RoundUp(n);
  for (size_t j = 0; j < padded; j += kLanes)
    hn::StoreInterleaved2(hn::Load(d, b.leavingGains[0] + j), hn::Load(d, b.leavingGains[1] + j), d,
                          b.entryGains + 2 * j);
  if (run.segmentMode != 2)
    return;
  for (int c = 0; c < 2; ++c)
  {
    const double* const glide = run.glideCoefficients[c];
    for (int32_t j = 0; j < n; ++j)
      b.glides[2 * j + c] = glide[static_cast<int32_t>(b.leavingLengths[c][j])];
  }
}

// Link, saturation, clippers and volume for a chunk whose gains B has smoothed; the outputs,
// and the gain-reduction meters' inputs for D.
void FinishChunk(StereoChainRun& run, ChunkBuffers& b, int slot, double* const out[2], int32_t n)
{
  const D d;
  const size_t padded = RoundUp(n);
  for (size_t j = static_cast<size_t>(n); j < padded; ++j)
    b.smoothed[2 * j] = b.smoothed[2 * j + 1] = 1.0;
  const V keep = hn::Set(d, 1.0 - run.link);
  const V linkShare = hn::Set(d, run.link);
  double* const signalL = b.signal[0];
  double* const signalR = b.signal[1];
  for (size_t j = 0; j < padded; j += kLanes)
  {
    V left, right;
    hn::LoadInterleaved2(d, b.smoothed + 2 * j, left, right);
    hn::Store(left, d, b.gains[0] + j);
    hn::Store(right, d, b.gains[1] + j);
    // The smaller gain, as std::min(left, right) picks it.
    const V linked = hn::IfThenElse(hn::Lt(right, left), right, left);
    const V shared = hn::Mul(linkShare, linked);
    hn::Store(hn::Mul(hn::Add(hn::Mul(keep, left), shared), hn::Load(d, b.delayed[slot][0] + j)), d, signalL + j);
    hn::Store(hn::Mul(hn::Add(hn::Mul(keep, right), shared), hn::Load(d, b.delayed[slot][1] + j)), d, signalR + j);
  }
  if (run.saturate)
  {
    for (int32_t j = 0; j < n; ++j)
    {
      signalL[j] = run.saturators[0]->Process(signalL[j]);
      signalR[j] = run.saturators[1]->Process(signalR[j]);
    }
  }

  // Most chunks stay below the clippers' knee and pass unchanged with ratios of 1.
  bool bends = false;
  for (int c = 0; c < 2; ++c)
  {
    const V drive = hn::Set(d, run.driveGain[c]);
    const V knee = hn::Set(d, run.kneeStart[c]);
    double* const signal = b.signal[c];
    V reached = hn::Zero(d);
    for (size_t j = 0; j < padded; j += kLanes)
    {
      const V driven = hn::Mul(hn::Load(d, signal + j), drive);
      reached = hn::Or(reached, hn::VecFromMask(d, hn::Not(hn::Lt(hn::Abs(driven), knee))));
      hn::Store(driven, d, signal + j);
    }
    bends = bends || !hn::AllFalse(d, hn::MaskFromVec(reached));
  }
  if (bends)
  {
    for (int c = 0; c < 2; ++c)
    {
      CeilingClipper::Running clip{run.driveGain[c], run.kneeStart[c], run.kneeHeight[c], run.inverseKneeHeight[c],
                                   run.gainRatio[c]};
      double* const signal = b.signal[c];
      for (int32_t j = 0; j < n; ++j)
      {
        const double magnitude = std::fabs(signal[j]);
        if (!(magnitude < clip.kneeStart))
          signal[j] = clip.Bend(signal[j], magnitude);
        else
          clip.gainRatio = 1.0;
        b.ratios[c][j] = clip.gainRatio;
      }
      for (size_t j = static_cast<size_t>(n); j < padded; ++j)
        b.ratios[c][j] = 1.0;
      run.gainRatio[c] = clip.gainRatio;
    }
    // The meters show each channel's own reduction, not the linked one.
    for (size_t j = 0; j < padded; j += kLanes)
      hn::StoreInterleaved2(hn::Mul(hn::Load(d, b.gains[0] + j), hn::Load(d, b.ratios[0] + j)),
                            hn::Mul(hn::Load(d, b.gains[1] + j), hn::Load(d, b.ratios[1] + j)), d,
                            b.reductions + 2 * j);
  }
  else
  {
    run.gainRatio[0] = run.gainRatio[1] = 1.0;
    std::copy_n(b.smoothed, 2 * padded, b.reductions);
  }

  const V volume = hn::Set(d, run.volume);
  for (int c = 0; c < 2; ++c)
  {
    double* const signal = b.signal[c];
    if (run.volumeMode)
      for (size_t j = 0; j < padded; j += kLanes)
        hn::Store(hn::Mul(hn::Load(d, signal + j), volume), d, signal + j);
    std::copy_n(signal, n, out[c]);
  }
}

// The serial stages over samples [from, to) of their chunks, side by side.
template <bool kHard, bool kAuto, bool kA, bool kB, bool kD>
HWY_INLINE void SerialSteps(SerialState& state, ChunkBuffers& b, int32_t from, int32_t to)
{
  const D2 d2;
  const V2 zero = hn::Zero(d2);
  const V2 one = hn::Set(d2, 1.0);
  const V2 snap = hn::Set(d2, EnvelopeFollower::kSnapToZero);
  const V2 infinity = hn::Set(d2, std::numeric_limits<double>::infinity());
  SerialState s = state;
  for (int32_t j = from; j < to; ++j)
  {
    const size_t at = 2 * static_cast<size_t>(j);
    if constexpr (kA)
    {
      // Level detector, then the segment's peak (a new segment starts from 0).
      const V2 level = hn::Load(d2, b.magnitudes + at);
      const auto rise = hn::Gt(level, s.detector.envelope);
      const V2 release = kAuto ? hn::Load(d2, b.releases + at) : s.detector.release;
      const V2 detected = SteadyStep(s.detector.envelope, level, hn::IfThenElse(rise, s.detector.attack, release));
      s.detector.NoteRise(rise);
      s.segmentPeak = Higher(detected, hn::And(hn::Load(d2, b.sameSegment + at), s.segmentPeak));
      hn::Store(s.segmentPeak, d2, b.peaks + at);
    }
    if constexpr (kB)
    {
      // An entry with a gain starts a segment at the output: its gain is held from there on,
      // and in the Hard mode the smoother glides to it over about twice its length.
      const V2 entry = hn::Load(d2, b.entryGains + at);
      const auto starts = hn::Ge(entry, zero);
      s.held = hn::IfThenElse(starts, entry, s.held);
      V2 smoothed = s.held;
      if constexpr (kHard)
      {
        s.smoother.attack = hn::IfThenElse(starts, hn::Load(d2, b.glides + at), s.smoother.attack);
        s.glided = hn::Or(s.glided, hn::VecFromMask(d2, starts));
        const V2 level = hn::Abs(s.held);
        const auto rise = hn::Gt(level, s.smoother.envelope);
        smoothed = SteadyStep(s.smoother.envelope, level, s.smoother.attack);
        s.smoother.NoteRise(rise);
      }
      hn::Store(smoothed, d2, b.smoothed + at);
    }
    if constexpr (kD)
    {
      // Gain-reduction needles and peak holds; a gain above 1 is no reduction.
      const V2 level = hn::Sub(one, Lower(hn::Abs(hn::Load(d2, b.reductions + at)), one));
      const auto rise = hn::Gt(level, s.needles.envelope);
      SteadyStep(s.needles.envelope, level, hn::IfThenElse(rise, s.needles.attack, s.needles.release));
      s.needles.NoteRise(rise);

      const auto peakRise = hn::Gt(level, s.peak);
      // A rise moves by (envelope - level) x 0 + level, which is the level itself unless the
      // level is infinite (then it is NaN); both cases are rare enough for a branch.
      V2 next = Higher(level, s.peak);
      const auto unusual = hn::Or(hn::Eq(level, infinity), hn::Lt(next, snap));
      if (HWY_UNLIKELY(!hn::AllFalse(d2, hn::And(peakRise, unusual))))
      {
        const V2 moved = hn::Add(hn::Mul(hn::Sub(s.peak, level), zero), level);
        next = hn::IfThenElse(peakRise, moved, s.peak);
        next = hn::IfThenZeroElse(hn::Lt(next, snap), next);
      }
      s.peak = next;
      s.peakCounter = hn::IfThenZeroElse(peakRise, hn::Add(s.peakCounter, one));
    }
  }
  state = s;
}

// Runs the active stages over their chunks: side by side while all have samples, then each
// alone.
template <bool kHard, bool kAuto>
void StepStages(SerialState& state, ChunkBuffers& b, int32_t nA, int32_t nB, int32_t nD)
{
  const int32_t common = std::min({nA > 0 ? nA : kChunk, nB > 0 ? nB : kChunk, nD > 0 ? nD : kChunk});
  const int32_t together = (nA > 0 || nB > 0 || nD > 0) ? common : 0;
#define VELQUIN_STEPS(a, b_, d_) SerialSteps<kHard, kAuto, a, b_, d_>(state, b, 0, together)
  if (nA > 0 && nB > 0 && nD > 0)
    VELQUIN_STEPS(true, true, true);
  else if (nA > 0 && nB > 0)
    VELQUIN_STEPS(true, true, false);
  else if (nB > 0 && nD > 0)
    VELQUIN_STEPS(false, true, true);
  else if (nA > 0 && nD > 0)
    VELQUIN_STEPS(true, false, true);
  else if (nA > 0)
    VELQUIN_STEPS(true, false, false);
  else if (nB > 0)
    VELQUIN_STEPS(false, true, false);
  else if (nD > 0)
    VELQUIN_STEPS(false, false, true);
#undef VELQUIN_STEPS
  if (nA > together)
    SerialSteps<kHard, kAuto, true, false, false>(state, b, together, nA);
  if (nB > together)
    SerialSteps<kHard, kAuto, false, true, false>(state, b, together, nB);
  if (nD > together)
    SerialSteps<kHard, kAuto, false, false, true>(state, b, together, nD);
}

template <bool kHard, bool kAuto>
void RunChunks(StereoChainRun& run, const double* inL, const double* inR, double* outL, double* outR, int32_t count)
{
  const D2 d2;
  ChunkBuffers b;
  SerialState state;
  state.detector.Load(run.detector);
  state.segmentPeak = hn::LoadU(d2, run.segmentPeak);
  state.held = hn::LoadU(d2, run.heldGain);
  state.smoother.Load(run.smoother);
  state.glided = hn::Zero(d2);
  state.needles.Load(run.reductionNeedles);
  state.peak = hn::LoadU(d2, run.reductionPeak);
  const double counters[2] = {static_cast<double>(run.reductionPeakCounter[0]),
                              static_cast<double>(run.reductionPeakCounter[1])};
  state.peakCounter = hn::LoadU(d2, counters);
  // The first segment peaks read the carried one through the "same segment" mask.

  const int32_t chunks = (count + kChunk - 1) / kChunk;
  auto size = [&](int32_t k) { return k < 0 || k >= chunks ? 0 : std::min(kChunk, count - k * kChunk); };
  for (int32_t k = 0; k < chunks + 2; ++k)
  {
    const int32_t nA = size(k), nB = size(k - 1), nD = size(k - 2);
    if (nA > 0)
    {
      const double* const in[2] = {inL + k * kChunk, inR + k * kChunk};
      PrepareChunk(run, b, in, nA);
      CycleRings(run, b, k & 1, nA);
    }
    StepStages<kHard, kAuto>(state, b, nA, nB, nD);
    if (nA > 0)
    {
      EndSegments(run, b, nA);
      PrepareHeldGains(run, b, nA);
    }
    if (nB > 0)
    {
      double* const out[2] = {outL + (k - 1) * kChunk, outR + (k - 1) * kChunk};
      FinishChunk(run, b, (k - 1) & 1, out, nB);
    }
  }

  HWY_ALIGN double lanes[2];
  state.detector.Store(run.detector);
  hn::Store(state.segmentPeak, d2, lanes);
  state.smoother.release = state.smoother.attack;
  state.smoother.Store(run.smoother);
  hn::StoreU(state.held, d2, run.heldGain);
  hn::Store(state.glided, d2, lanes);
  run.glided[0] = run.glided[0] || lanes[0] != 0.0;
  run.glided[1] = run.glided[1] || lanes[1] != 0.0;
  state.needles.Store(run.reductionNeedles);
  hn::StoreU(state.peak, d2, run.reductionPeak);
  hn::Store(state.peakCounter, d2, lanes);
  run.reductionPeakCounter[0] = static_cast<int32_t>(lanes[0]);
  run.reductionPeakCounter[1] = static_cast<int32_t>(lanes[1]);
  const int32_t last = count - 1;
  run.smoothedGain[0] = b.smoothed[2 * (last % kChunk)];
  run.smoothedGain[1] = b.smoothed[2 * (last % kChunk) + 1];
}

bool RunStereoChainImpl(StereoChainRun& run, const double* inL, const double* inR, double* outL, double* outR,
                        int32_t count)
{
  if (count <= 0)
    return true;
  if (run.lookAheadLength < kChunk + 2)
    return false;
  if (run.autoRelease)
  {
    // The instant detector's levels are the magnitudes themselves only while they are finite.
    const D d;
    const V largest = hn::Set(d, std::numeric_limits<double>::max());
    V finite = hn::VecFromMask(d, hn::Le(hn::Set(d, std::fabs(run.autoReleaseLevel[0])), largest));
    finite = hn::And(finite, hn::VecFromMask(d, hn::Le(hn::Set(d, std::fabs(run.autoReleaseLevel[1])), largest)));
    for (int c = 0; c < 2; ++c)
    {
      const double* in = c == 0 ? inL : inR;
      const V gain = hn::Set(d, run.inputGain[c]);
      int32_t j = 0;
      for (; j + static_cast<int32_t>(kLanes) <= count; j += static_cast<int32_t>(kLanes))
        finite = hn::And(finite, hn::VecFromMask(d, hn::Le(hn::Abs(hn::Mul(hn::LoadU(d, in + j), gain)), largest)));
      for (; j < count; ++j)
        if (!(std::fabs(in[j] * run.inputGain[c]) <= std::numeric_limits<double>::max()))
          return false;
    }
    if (!hn::AllTrue(d, hn::MaskFromVec(finite)))
      return false;
  }
  const bool hard = run.segmentMode == 2;
  if (hard && run.autoRelease)
    RunChunks<true, true>(run, inL, inR, outL, outR, count);
  else if (hard)
    RunChunks<true, false>(run, inL, inR, outL, outR, count);
  else if (run.autoRelease)
    RunChunks<false, true>(run, inL, inR, outL, outR, count);
  else
    RunChunks<false, false>(run, inL, inR, outL, outR, count);
  return true;
}
#endif

} // namespace velquin::block::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velquin::block {

HWY_EXPORT(RunStereoChainImpl);

bool RunStereoChain(StereoChainRun& run, const double* inL, const double* inR, double* outL, double* outR,
                    int32_t count) noexcept
{
  return HWY_DYNAMIC_DISPATCH(RunStereoChainImpl)(run, inL, inR, outL, outR, count);
}

} // namespace velquin::block
#endif
