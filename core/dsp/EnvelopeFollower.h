#pragma once

#include <cmath>
#include <cstdint>

#include "framework/core/Relaxed.h"

namespace velquin {

// Peak follower with attack, hold and release: the ballistics of the meters and of the
// limiter's detectors.
//
// Threads: Process, Reset and the setters run on the audio thread (or, while no block runs,
// under the DSP lock). Envelope() and Mode() may be read from any thread (meter display, host
// queries): those fields are read and written whole.
// Nothing here allocates.
class EnvelopeFollower
{
public:
  enum State : int32_t { kIdle = 0, kAttackHold = 1, kReleasing = 4 };
  enum Mode : int32_t { kLevelMode = 0, kGainReductionMode = 1 };

  // Envelope values below this snap to exactly zero, so meters come to rest.
  static constexpr double kSnapToZero = 1e-8;

  // A time of T seconds at R samples per second closes nine tenths of the distance to a
  // constant input in R*T samples: 10^(-1/(R*T)). T = 0 gives 0 (the follower jumps).
  static double CoefficientFor(double seconds, double samplesPerSecond) noexcept
  {
    const double samples = samplesPerSecond * seconds;
    return samples == 0.0 ? 0.0 : std::pow(10.0, -1.0 / samples);
  }
  // H seconds of hold at R samples per second, truncated toward zero.
  static int32_t HoldLengthFor(double seconds, double samplesPerSecond) noexcept
  {
    const double samples = samplesPerSecond * seconds;
    if (!(samples > 0.0))
      return 0;
    return samples < 2147483647.0 ? static_cast<int32_t>(samples) : INT32_MAX;
  }

  // Sets mode, coefficients and hold for the given times at the given rate, then resets.
  void Configure(int32_t mode, double samplesPerSecond, double attackSeconds, double releaseSeconds,
                 double holdSeconds) noexcept;

  void SetAttackCoefficient(double coefficient) noexcept { mAttackCoefficient.store(coefficient); }
  void SetReleaseCoefficient(double coefficient) noexcept { mReleaseCoefficient.store(coefficient); }
  void SetHoldLength(int32_t samples) noexcept { mHoldLength.store(samples); }
  void SetMode(int32_t mode) noexcept { mMode.store(mode); }

  // Envelope 0, state Idle. The hold counter is left alone: the next rise sets it.
  void Reset() noexcept
  {
    mEnvelope.store(0.0);
    mState = kIdle;
  }

  // The follower's running state and settings as plain values, for hot loops: Load() once,
  // Process per sample, Store() once. The settings are read once at Load(); Store() writes
  // back only what Process changes (envelope, state, hold counter).
  struct Running
  {
    double envelope;           // last output before the gain-reduction flip
    double attackCoefficient;
    double releaseCoefficient;
    int32_t state;             // Idle, AttackHold or Releasing
    int32_t holdCounter;       // samples since the last rise
    int32_t holdLength;
    int32_t mode;              // level or gain reduction

    double Process(double input) noexcept
    {
      return Process(input, [this]() noexcept { return releaseCoefficient; });
    }

    // As Process, with the release coefficient asked for only when a release step needs it
    // (the limiter's automatic release computes it from the level, which costs exponentials).
    template <typename ReleaseCoefficientFn>
    double Process(double input, ReleaseCoefficientFn&& release) noexcept
    {
      double level = std::fabs(input);
      if (mode == kGainReductionMode)
        level = 1.0 - (level < 1.0 ? level : 1.0); // a gain above 1 is no reduction

      double value = envelope;
      if (level > value)
      {
        holdCounter = 0;
        state = kAttackHold;
        value = (value - level) * attackCoefficient + level;
      }
      else if (state == kAttackHold)
      {
        // Counting "counter + 1 > hold" as "counter >= hold" keeps the counter from ever
        // overflowing, whatever the hold length.
        if (holdCounter >= holdLength)
        {
          state = kReleasing;
          value = (value - level) * release() + level;
        }
        else
        {
          ++holdCounter;
        }
      }
      else if (state == kReleasing)
      {
        value = (value - level) * release() + level;
      }
      // Idle: a freshly reset follower stays at rest until the first rise.

      if (value < kSnapToZero)
        value = 0.0;
      envelope = value;
      return mode == kGainReductionMode ? 1.0 - value : value;
    }
  };

  Running Load() const noexcept
  {
    return Running{mEnvelope.load(), mAttackCoefficient.load(), mReleaseCoefficient.load(), mState, mHoldCounter,
                   mHoldLength.load(), mMode.load()};
  }
  void Store(const Running& running) noexcept
  {
    mEnvelope.store(running.envelope);
    mState = running.state;
    mHoldCounter = running.holdCounter;
  }

  // One step; returns the follower's value (see Value()).
  double Process(double input) noexcept
  {
    Running running = Load();
    const double value = running.Process(input);
    Store(running);
    return value;
  }

  // The envelope in level mode, 1 - envelope (a smoothed gain factor) in gain-reduction mode.
  double Value() const noexcept
  {
    const double envelope = mEnvelope.load();
    return mMode.load() == kGainReductionMode ? 1.0 - envelope : envelope;
  }

  double Envelope() const noexcept { return mEnvelope.load(); }
  int32_t Mode() const noexcept { return mMode.load(); }
  int32_t State() const noexcept { return mState; }
  double AttackCoefficient() const noexcept { return mAttackCoefficient.load(); }
  double ReleaseCoefficient() const noexcept { return mReleaseCoefficient.load(); }
  int32_t HoldLength() const noexcept { return mHoldLength.load(); }

private:
  Relaxed<double> mAttackCoefficient{0.0};
  Relaxed<double> mReleaseCoefficient{0.0};
  Relaxed<int32_t> mHoldLength{0};
  int32_t mHoldCounter = 0; // samples since the last rise (audio thread only)
  Relaxed<double> mEnvelope{0.0};
  int32_t mState = kIdle; // audio thread only
  Relaxed<int32_t> mMode{kLevelMode};
};

} // namespace velquin
