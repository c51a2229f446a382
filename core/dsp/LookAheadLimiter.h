#pragma once

#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>

#include "core/dsp/Decibels.h"
#include "core/dsp/EnvelopeFollower.h"
#include "core/dsp/AutoReleaseCurve.h"
#include "core/dsp/BlockKernels.h"

namespace velquin {

// Gain computer of one channel. The signal is cut into segments (half-waves in the Soft mode,
// runs of one slope direction in the Hard mode); each segment's peak, as the level detector
// sees it, gives the one gain that brings it down to the threshold, and that gain is written
// into a delay ring at the segment's first sample. Process returns the delayed sample and
// leaves its gain in SmoothedGain(); the caller applies it (after channel linking).
//
// Threads: Init allocates: call it before the limiter processes (the plug-in initialises a new
// one aside and swaps it in). SetParams runs where Process does, on the audio thread (or while
// no block runs, under the DSP lock). Process never allocates.
class LookAheadLimiter
{
public:
  enum SegmentMode : int32_t { kSoftSegments = 1, kHardSegments = 2 };

  static constexpr int32_t kEntryWidth = 2;          // doubles per ring entry: gain, length
  // The rings hold this many entries beyond the look-ahead (and one), so that a run of up to
  // that many samples can take its inputs and delayed samples in vector passes before its sample
  // steps start: none of the entries it reads is overwritten before it is read.
  static constexpr int32_t kRunRoom = 128;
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
  double Threshold() const noexcept { return mThreshold; }
  double InputGain() const noexcept { return mInputGain; }
  double ThresholdDb() const noexcept { return mThresholdDb; }
  double AttackSeconds() const noexcept { return mAttackSeconds; }
  double ReleaseSeconds() const noexcept { return mReleaseSeconds; }
  int32_t AutoRelease() const noexcept { return mAutoRelease; }
  const EnvelopeFollower& GainSmoother() const noexcept { return mGainSmoother; }
  const EnvelopeFollower& LevelDetector() const noexcept { return mLevelDetector; }
  const EnvelopeFollower& AutoReleaseDetector() const noexcept { return mAutoReleaseDetector; }

  // Release time of the automatic release for a level `overDb` dB above (threshold - 7 dB):
  // 3.5^(over/2.7 - 3.5) seconds, from about 0.0125 s up.
  static double AutoReleaseSeconds(double overDb) noexcept { return std::pow(3.5, overDb / 2.7 - 3.5); }
  // Automatic release starts to lengthen this far below the threshold.
  static constexpr double kAutoReleaseKneeDb = AutoReleaseConstants::kKneeDb;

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
    int32_t ringEntries;
    int32_t writePosition;            // entry of the sample that comes next
    double* ring;                     // kEntryWidth doubles per entry
    double* samples;                  // one per entry
    const double* glideCoefficients;
    int32_t segmentSign;
    int32_t segmentLength;
    double segmentPeak;
    double heldGain;
    double previousSample;
    double smoothedGain;
    double autoReleaseLevel;          // the automatic-release detector's last output
    bool glideChanged;                // a Hard-mode segment set the smoother's coefficients
    bool autoReleaseFollowed;         // the run fed the automatic-release detector
    double lastAutoReleaseKey;        // the level whose coefficient is cached (below the knee: -1)
    double lastAutoReleaseCoefficient;
    AutoReleaseCurve autoReleaseCurve;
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
  // The entry that takes the gain of a segment ending with counter `length` before the sample
  // at `writePosition`.
  static int32_t SegmentGainEntry(int32_t writePosition, int32_t length, int32_t lookAheadLength,
                                  int32_t ringEntries) noexcept;
  static double AutoReleaseCoefficient(Running& r) noexcept;
  static void TakeSegmentGain(Running& r, const double* entry, int32_t segmentMode) noexcept;

  EnvelopeFollower mGainSmoother;         // Hard mode: glides the held gain over the segment
  EnvelopeFollower mLevelDetector;        // attack/release level of the input after input gain
  EnvelopeFollower mAutoReleaseDetector;  // all times 0: instantaneous level
  double mRate = 0.0;                     // set by Init, read by SetParams
  int32_t mSegmentSign = 0;               // -1, 0, +1: what defines the current segment
  int32_t mSegmentLength = 0;             // samples after the first; stops above the look-ahead
  double mSegmentPeak = 0.0;              // largest detector value in the segment
  double mHeldGain = 1.0;                 // last gain taken out of the ring
  double mPreviousSample = 0.0;           // previous input after input gain (Hard mode slope)
  double mDbDivisor = kSixDbPerDoublingDivisor;
  double mLookAheadMs = 0.0;
  int32_t mLookAheadLength = 0;           // samples from an entry's write to its read, plus one
  int32_t mRingEntries = 0;               // look-ahead length + kRunRoom + 1
  std::unique_ptr<double[]> mRing;        // entries of (gain or -1, segment length), and a spare
  std::unique_ptr<double[]> mSamples;     // the input after input gain, one per entry
  std::unique_ptr<double[]> mGlideCoefficients; // Hard-mode smoother coefficient per length slot
  int32_t mWritePosition = 0;             // entry index
  double mThreshold = 1.0;
  double mInputGain = 1.0;
  double mThresholdDb = 0.0;
  double mReleaseSeconds = 0.0;
  double mAttackSeconds = 0.0;
  int32_t mAutoRelease = 0;
  double mSmoothedGain = 1.0;
  // Automatic release: the last level measured and its coefficient, so a steady level (most
  // often one below the knee) costs no logarithm or exponential. NaN: nothing cached.
  double mLastAutoReleaseKey = std::numeric_limits<double>::quiet_NaN();
  double mLastAutoReleaseCoefficient = 0.0;
  double mLastAutoReleaseThresholdDb = 0.0; // the curve the cached coefficient belongs to
  double mMinusLn10PerRate = 0.0;
  AutoReleaseCurve mAutoReleaseCurve{}; // for mThresholdDb and mRate: Init works it out, Load renews it
};

inline int32_t LookAheadLimiter::SegmentGainEntry(int32_t writePosition, int32_t length, int32_t lookAheadLength,
                                                  int32_t ringEntries) noexcept
{
  // The segment's first sample is length + 1 entries back. A ring exactly the look-ahead long
  // would put a counter of the look-ahead length onto the entry before the write position (the
  // segment's last sample), so this one does too. A counter one shorter reaches the entry read
  // in the call before, which a ring of the look-ahead length would overwrite now: nothing
  // reads it again here either. Longer counters write nowhere.
  const int32_t back = length == lookAheadLength ? 1 : length + 1;
  const int32_t index = writePosition - back;
  return index < 0 ? index + ringEntries : index;
}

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
      double* entry =
        &r.ring[kEntryWidth * SegmentGainEntry(r.writePosition, length, r.lookAheadLength, r.ringEntries)];
      entry[0] = gain;
      entry[1] = static_cast<double>(length);
    }
  }
  r.segmentLength = 0;
  r.segmentPeak = 0.0;
}

inline void LookAheadLimiter::TakeSegmentGain(Running& r, const double* entry, int32_t segmentMode) noexcept
{
  r.heldGain = entry[0];
  if (segmentMode == kHardSegments)
  {
    // Glide over about twice the segment's length.
    const double coefficient = r.glideCoefficients[static_cast<int32_t>(entry[1])];
    r.gainSmoother.attackCoefficient = coefficient;
    r.gainSmoother.releaseCoefficient = coefficient;
    r.gainSmoother.holdLength = 0;
    r.glideChanged = true;
  }
}

inline double LookAheadLimiter::AutoReleaseCoefficient(Running& r) noexcept
{
  // Levels at or below the knee share one coefficient; the same block kernel as the stereo
  // pair's gives every other, so one limiter alone and a pair agree to the last bit.
  const double level = r.autoReleaseLevel;
  const double key = level > r.autoReleaseCurve.kneeLevel ? level : -1.0;
  if (!(key == r.lastAutoReleaseKey))
  {
    r.lastAutoReleaseKey = key;
    block::AutoReleaseCoefficients(&level, &r.lastAutoReleaseCoefficient, 1, r.autoReleaseCurve);
  }
  return r.lastAutoReleaseCoefficient;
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

  // The entry of this sample has no gain until its segment ends; the sample comes out of the
  // entry written LookAheadLength() - 1 calls earlier.
  const int32_t position = r.writePosition;
  r.ring[kEntryWidth * position] = -1.0;
  r.samples[position] = x;
  const int32_t back = position - (r.lookAheadLength - 1);
  const int32_t read = back < 0 ? back + r.ringEntries : back;
  r.writePosition = position + 1 == r.ringEntries ? 0 : position + 1;

  const double* entry = &r.ring[kEntryWidth * read];
  if (entry[0] >= 0.0)
    TakeSegmentGain(r, entry, segmentMode);

  r.smoothedGain = segmentMode == kHardSegments ? r.gainSmoother.Process(r.heldGain) : r.heldGain;
  return r.samples[read];
}

inline double LookAheadLimiter::Process(double sample, int32_t segmentMode) noexcept
{
  assert(mRingEntries > 0 && "Init before Process");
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
  assert(mRingEntries > 0 && "Init before Process");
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
