#pragma once

#include <emmintrin.h>

#include <cassert>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <type_traits>

#include "core/dsp/Decibels.h"
#include "core/dsp/EnvelopeFollower.h"
#include "core/dsp/PairMath.h"
#include "framework/core/Relaxed.h"

namespace velquin {

// Gain computer of one channel. The signal is cut into segments (half-waves in the Soft mode,
// runs of one slope direction in the Hard mode); each segment's peak, as the level detector
// sees it, gives the one gain that brings it down to the threshold, and that gain is written
// into a delay ring at the segment's first sample. Process returns the delayed sample and
// leaves its gain in SmoothedGain(); the caller applies it (after channel linking).
//
// Threads: Init allocates and replaces the ring: call it before processing or under the DSP
// lock. SetParams may run on another thread while Process runs: it writes settings only, each
// read and written whole. Process runs on the audio thread and never allocates.
class LookAheadLimiter
{
public:
  enum SegmentMode : int32_t { kSoftSegments = 1, kHardSegments = 2 };

  static constexpr int32_t kEntryWidth = 3;          // doubles per ring entry
  static constexpr int32_t kShortLookAheadLength = 513;  // 10 ms, at any rate
  static constexpr int32_t kLongLookAheadLength = 2561;  // 50 ms, at any rate

  LookAheadLimiter() = default;
  LookAheadLimiter(const LookAheadLimiter&) = delete;
  LookAheadLimiter& operator=(const LookAheadLimiter&) = delete;

  // Runs at `samplesPerSecond` (oversampling factor x host rate) with `lookAheadMs` of
  // look-ahead; sizes and resets the ring, the segment state and the three followers (the gain
  // smoother and the automatic-release detector without a glide: coefficients 0).
  // Allocates.
  void Init(double samplesPerSecond, double lookAheadMs);
  // Every ring entry becomes (sample 0, gain 1, length 0).
  void ResetBuffer() noexcept;
  // Levels in dB (2^(dB/6)), times in seconds; keeps the ring, the segment state and the gain
  // smoother's glide, so settings sent again unchanged change nothing and new ones take effect
  // without a jump.
  void SetParams(double thresholdDb, double inputGainDb, double attackSeconds, double releaseSeconds,
                 int32_t autoRelease) noexcept;

  // Takes one sample, returns the one that entered LookAheadLength() - 1 calls earlier.
  double Process(double sample, int32_t segmentMode) noexcept;
  // `count` calls of Process in one: delayed[i] is what Process would return for input[i],
  // gains[i] the SmoothedGain() after it. Settings are read once for the whole run.
  void ProcessBlock(const double* input, double* delayed, double* gains, int32_t count,
                    int32_t segmentMode) noexcept;

  // The gain that belongs to the sample returned by the last Process.
  double SmoothedGain() const noexcept { return mSmoothedGain; }
  double HeldGain() const noexcept { return mHeldGain; }
  int32_t LookAheadLength() const noexcept { return mLookAheadLength; }
  double LookAheadMs() const noexcept { return mLookAheadMs; }
  double Rate() const noexcept { return mRate; }
  int32_t SegmentLength() const noexcept { return mSegmentLength; }
  double Threshold() const noexcept { return mThreshold.load(); }
  double InputGain() const noexcept { return mInputGain.load(); }
  double ThresholdDb() const noexcept { return mThresholdDb.load(); }
  double AttackSeconds() const noexcept { return mAttackSeconds.load(); }
  double ReleaseSeconds() const noexcept { return mReleaseSeconds.load(); }
  int32_t AutoRelease() const noexcept { return mAutoRelease.load(); }
  const EnvelopeFollower& GainSmoother() const noexcept { return mGainSmoother; }
  const EnvelopeFollower& LevelDetector() const noexcept { return mLevelDetector; }
  const EnvelopeFollower& AutoReleaseDetector() const noexcept { return mAutoReleaseDetector; }

  // Release time of the automatic release for a level `overDb` dB above (threshold - 7 dB):
  // 3.5^(over/2.7 - 3.5) seconds, from about 0.0125 s up.
  static double AutoReleaseSeconds(double overDb) noexcept { return std::pow(3.5, overDb / 2.7 - 3.5); }
  // Automatic release starts to lengthen this far below the threshold.
  static constexpr double kAutoReleaseKneeDb = 7.0;

private:
  friend class LimiterPair;

  // Everything a sample step reads or changes, as plain values that a loop keeps in
  // registers: settings read once per run, the segment state, the ring cursor and the three
  // followers. Load() fills it, Store() writes back what the run changed.
  struct Running
  {
    double inputGain;
    double threshold;
    double thresholdDb;
    int32_t autoRelease;
    int32_t lookAheadLength;
    int32_t ringSize;
    int32_t writePosition;
    double* ring;
    const double* glideCoefficients;
    int32_t segmentSign;
    int32_t segmentLength;
    double segmentPeak;
    double heldGain;
    double previousSample;
    double smoothedGain;
    double autoReleaseLevel;          // the automatic-release detector's last output
    double autoReleaseKneeLevel;      // levels at or below it are no excess; -1: always ask
    bool glideChanged;                // a Hard-mode segment set the smoother's coefficients
    bool autoReleaseFollowed;         // the run fed the automatic-release detector
    double lastOverDb;
    double lastAutoReleaseCoefficient;
    double minusLn10PerRate;
    EnvelopeFollower::Running levelDetector;
    EnvelopeFollower::Running autoReleaseDetector;
    EnvelopeFollower::Running gainSmoother;
  };
  Running Load() noexcept;
  void Store(Running& running) noexcept;
  // ModeT and AutoT are int32_t and bool, or std::integral_constant of them so that a run's
  // loop is compiled once per segment mode and automatic-release setting.
  template <typename ModeT, typename AutoT>
  static double Step(Running& r, double sample, ModeT segmentMode, AutoT autoRelease) noexcept;
  template <typename ModeT, typename AutoT>
  static void Run(Running& r, const double* input, double* delayed, double* gains, int32_t count, ModeT segmentMode,
                  AutoT autoRelease) noexcept;
  // All steps that touch Running inline, so its fields can stay in registers; only the pure
  // exponential lives out of line.
  static void StartSegment(Running& r) noexcept;
  static double AutoReleaseCoefficient(Running& r) noexcept;
  static void TakeSegmentGain(Running& r, const double* entry, int32_t segmentMode) noexcept;
  static __m128d AutoReleaseCoefficients(__m128d level, __m128d kneeLevel, __m128d thresholdDb,
                                         __m128d minusLn10PerRate) noexcept;
  static __m128d AutoReleaseCoefficientFor(__m128d overDb, __m128d minusLn10PerRate) noexcept;
  // 20 log10 |x| as (20 / ln 10) ln |x|: one logarithm, equal to rounding.
  static constexpr double kDbPerNeper = 20.0 / std::numbers::ln10;
  // Automatic release starts to lengthen 7 dB below the threshold, by a factor of 3.5 every
  // 2.7 dB, from 3.5^-3.5 s.
  static constexpr double kAutoReleaseDbPerStep = 2.7;
  static constexpr double kAutoReleaseOffset = 3.5;
  static constexpr double kLn3Point5 = 1.252762968495368; // ln 3.5, to the last bit

  EnvelopeFollower mGainSmoother;         // Hard mode: glides the held gain over the segment
  EnvelopeFollower mLevelDetector;        // attack/release level of the input after input gain
  EnvelopeFollower mAutoReleaseDetector;  // all times 0: instantaneous level
  Relaxed<double> mRate{0.0};             // set by Init, read by SetParams on any thread
  int32_t mSegmentSign = 0;               // -1, 0, +1: what defines the current segment
  int32_t mSegmentLength = 0;             // samples after the first; stops above the look-ahead
  double mSegmentPeak = 0.0;              // largest detector value in the segment
  double mHeldGain = 1.0;                 // last gain taken out of the ring
  double mPreviousSample = 0.0;           // previous input after input gain (Hard mode slope)
  Relaxed<double> mDbDivisor{kSixDbPerDoublingDivisor};
  double mLookAheadMs = 0.0;
  int32_t mLookAheadLength = 0;           // ring entries
  int32_t mRingSize = 0;                  // doubles
  std::unique_ptr<double[]> mRing;        // entries of (sample, gain or -1, segment length)
  std::unique_ptr<double[]> mGlideCoefficients; // Hard-mode smoother coefficient per length slot
  int32_t mWritePosition = 0;             // index in doubles; a multiple of kEntryWidth
  Relaxed<double> mThreshold{1.0};
  Relaxed<double> mInputGain{1.0};
  Relaxed<double> mThresholdDb{0.0};
  Relaxed<double> mReleaseSeconds{0.0};
  Relaxed<double> mAttackSeconds{0.0};
  Relaxed<int32_t> mAutoRelease{0};
  double mSmoothedGain = 1.0;
  // Automatic release: the last level excess and its coefficient, so a steady excess (most
  // often 0, well below the threshold) costs no power.
  double mLastOverDb = -1.0;
  double mLastAutoReleaseCoefficient = 0.0;
  double mMinusLn10PerRate = 0.0;
};

inline void LookAheadLimiter::StartSegment(Running& r) noexcept
{
  if (r.segmentSign != 0)
  {
    // The segment has ended. A counter above the look-ahead length would reach back past the
    // ring: its gain is dropped.
    const int32_t length = r.segmentLength;
    if (length <= r.lookAheadLength)
    {
      const double threshold = r.threshold;
      const double gain = r.segmentPeak > threshold ? threshold / r.segmentPeak : 1.0;
      // The entry of the segment's first sample, length + 1 entries back: at most one ring
      // plus one entry behind the write position, so two wraps at most.
      int32_t index = r.writePosition - kEntryWidth * (length + 1);
      if (index < 0)
        index += r.ringSize;
      if (index < 0)
        index += r.ringSize;
      double* entry = &r.ring[index];
      entry[1] = gain;
      entry[2] = static_cast<double>(length);
    }
  }
  r.segmentLength = 0;
  r.segmentPeak = 0.0;
}

inline void LookAheadLimiter::TakeSegmentGain(Running& r, const double* entry, int32_t segmentMode) noexcept
{
  r.heldGain = entry[1];
  if (segmentMode == kHardSegments)
  {
    // Glide over about twice the segment's length.
    const double coefficient = r.glideCoefficients[static_cast<int32_t>(entry[2])];
    r.gainSmoother.attackCoefficient = coefficient;
    r.gainSmoother.releaseCoefficient = coefficient;
    r.gainSmoother.holdLength = 0;
    r.glideChanged = true;
  }
}

inline double LookAheadLimiter::AutoReleaseCoefficient(Running& r) noexcept
{
  const double level = r.autoReleaseLevel;
  double overDb = 0.0; // at or below the knee level: no logarithm needed
  if (!(level <= r.autoReleaseKneeLevel))
  {
    const double levelDb = level > kSilenceLevel ? kDbPerNeper * std::log(level) : kSilenceDb;
    overDb = levelDb - r.thresholdDb + kAutoReleaseKneeDb;
    if (!(overDb > 0.0))
      overDb = 0.0;
  }
  if (overDb != r.lastOverDb)
  {
    r.lastOverDb = overDb;
    r.lastAutoReleaseCoefficient = _mm_cvtsd_f64(AutoReleaseCoefficientFor(_mm_set_sd(overDb), _mm_set_sd(r.minusLn10PerRate)));
  }
  return r.lastAutoReleaseCoefficient;
}

inline __m128d LookAheadLimiter::AutoReleaseCoefficients(__m128d level, __m128d kneeLevel, __m128d thresholdDb,
                                                         __m128d minusLn10PerRate) noexcept
{
  // Lane by lane what AutoReleaseCoefficient works out, without its branches.
  const __m128d zero = _mm_setzero_pd();
  // The logarithm stays the library's: it is no cheaper in lanes.
  const __m128d logLevel =
    _mm_setr_pd(std::log(_mm_cvtsd_f64(level)), std::log(_mm_cvtsd_f64(_mm_unpackhi_pd(level, level))));
  const __m128d levelDb = _mm_or_pd(
    _mm_and_pd(_mm_cmpgt_pd(level, _mm_set1_pd(kSilenceLevel)), _mm_mul_pd(_mm_set1_pd(kDbPerNeper), logLevel)),
    _mm_andnot_pd(_mm_cmpgt_pd(level, _mm_set1_pd(kSilenceLevel)), _mm_set1_pd(kSilenceDb)));
  __m128d overDb = _mm_add_pd(_mm_sub_pd(levelDb, thresholdDb), _mm_set1_pd(kAutoReleaseKneeDb));
  overDb = _mm_and_pd(_mm_cmpgt_pd(overDb, zero), overDb);
  overDb = _mm_and_pd(_mm_cmpnle_pd(level, kneeLevel), overDb);
  return AutoReleaseCoefficientFor(overDb, minusLn10PerRate);
}

inline __m128d LookAheadLimiter::AutoReleaseCoefficientFor(__m128d overDb, __m128d minusLn10PerRate) noexcept
{
  // 10^(-1/(rate T)) with T = 3.5^(over/2.7 - 3.5), written with two exponentials, which
  // cost far less than the two powers and differ from them only in rounding.
  const __m128d exponent = _mm_mul_pd(
    _mm_set1_pd(kLn3Point5),
    _mm_sub_pd(_mm_set1_pd(kAutoReleaseOffset), _mm_div_pd(overDb, _mm_set1_pd(kAutoReleaseDbPerStep))));
  const __m128d x = _mm_mul_pd(minusLn10PerRate, ExpPair(exponent));
  // At the engine's rates x is tiny (T >= 3.5^-3.5 s, so |x| <= ln 10 / (0.0124 s x rate)): a
  // Taylor series to the sixth power then leaves an error far below the last bit, at a
  // fraction of the cost of a full exponential.
  constexpr double kShortestReleaseSeconds = 0.0124;
  constexpr double kSeriesLimit = 0.0045; // x^7 / 7! < 2^-66 below it
  if (-_mm_cvtsd_f64(minusLn10PerRate) / kShortestReleaseSeconds > kSeriesLimit)
    return ExpPair(x);
  __m128d series = _mm_set1_pd(1.0 / 720.0);
  series = _mm_add_pd(_mm_mul_pd(series, x), _mm_set1_pd(1.0 / 120.0));
  series = _mm_add_pd(_mm_mul_pd(series, x), _mm_set1_pd(1.0 / 24.0));
  series = _mm_add_pd(_mm_mul_pd(series, x), _mm_set1_pd(1.0 / 6.0));
  series = _mm_add_pd(_mm_mul_pd(series, x), _mm_set1_pd(0.5));
  series = _mm_add_pd(_mm_mul_pd(series, x), _mm_set1_pd(1.0));
  return _mm_add_pd(_mm_mul_pd(series, x), _mm_set1_pd(1.0));
}

template <typename ModeT, typename AutoT>
inline double LookAheadLimiter::Step(Running& r, double sample, ModeT segmentMode, AutoT autoRelease) noexcept
{
  const double x = sample * r.inputGain;

  int32_t sign = 0;
  if (segmentMode == kSoftSegments)
    sign = (x > 0.0) - (x < 0.0);
  else if (segmentMode == kHardSegments)
  {
    const double slope = x - r.previousSample;
    sign = (slope > 0.0) - (slope < 0.0);
  }

  if (sign == r.segmentSign)
  {
    // Lengths above the look-ahead change nothing, so the counter stops there instead of
    // overflowing on an endless segment (a constant input in the Soft mode).
    if (r.segmentLength <= r.lookAheadLength)
      ++r.segmentLength;
  }
  else
  {
    StartSegment(r);
  }
  r.previousSample = x;
  r.segmentSign = sign;

  const double magnitude = std::fabs(x);
  double detected;
  if (autoRelease)
  {
    r.autoReleaseLevel = r.autoReleaseDetector.Process(magnitude);
    r.autoReleaseFollowed = true;
    // The release coefficient follows the level; it costs exponentials, so it is only worked
    // out on the samples whose step releases.
    detected = r.levelDetector.Process(magnitude, [&r]() noexcept { return AutoReleaseCoefficient(r); });
  }
  else
  {
    detected = r.levelDetector.Process(magnitude);
  }
  if (detected > r.segmentPeak)
    r.segmentPeak = detected;

  double* ring = r.ring;
  int32_t position = r.writePosition;
  ring[position] = x;
  ring[position + 1] = -1.0;
  ring[position + 2] = 0.0;
  position += kEntryWidth;
  if (position == r.ringSize)
    position = 0;
  r.writePosition = position;

  const double* out = &ring[position];
  if (out[1] >= 0.0)
    TakeSegmentGain(r, out, segmentMode);

  r.smoothedGain = segmentMode == kHardSegments ? r.gainSmoother.Process(r.heldGain) : r.heldGain;
  return out[0];
}

inline double LookAheadLimiter::Process(double sample, int32_t segmentMode) noexcept
{
  assert(mRingSize > 0 && "Init before Process");
  Running running = Load();
  const double out = Step(running, sample, segmentMode, running.autoRelease != 0);
  Store(running);
  return out;
}

template <typename ModeT, typename AutoT>
inline void LookAheadLimiter::Run(Running& r, const double* input, double* delayed, double* gains, int32_t count,
                                  ModeT segmentMode, AutoT autoRelease) noexcept
{
  for (int32_t i = 0; i < count; ++i)
  {
    delayed[i] = Step(r, input[i], segmentMode, autoRelease);
    gains[i] = r.smoothedGain;
  }
}

inline void LookAheadLimiter::ProcessBlock(const double* input, double* delayed, double* gains, int32_t count,
                                           int32_t segmentMode) noexcept
{
  assert(mRingSize > 0 && "Init before Process");
  using Hard = std::integral_constant<int32_t, kHardSegments>;
  using Soft = std::integral_constant<int32_t, kSoftSegments>;
  using Auto = std::true_type;
  using Fixed = std::false_type;
  Running running = Load();
  const bool autoRelease = running.autoRelease != 0;
  if (segmentMode == kHardSegments)
  {
    if (autoRelease)
      Run(running, input, delayed, gains, count, Hard{}, Auto{});
    else
      Run(running, input, delayed, gains, count, Hard{}, Fixed{});
  }
  else if (segmentMode == kSoftSegments)
  {
    if (autoRelease)
      Run(running, input, delayed, gains, count, Soft{}, Auto{});
    else
      Run(running, input, delayed, gains, count, Soft{}, Fixed{});
  }
  else
  {
    Run(running, input, delayed, gains, count, segmentMode, autoRelease);
  }
  Store(running);
}

} // namespace velquin
