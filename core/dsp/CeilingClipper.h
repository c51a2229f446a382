#pragma once

#include <cmath>

#include "core/dsp/Decibels.h"

namespace velquin {

// Drive gain followed by a tanh soft knee into the ceiling. The curve converts dB as
// 2^(dB/6) while the final clamp that the block code applies uses 10^(dB/20): at a ceiling
// of -0.1 dB the curve approaches 0.988514 and the clamp is 0.988553. The two stay different
// on purpose: the clamp only catches what the curve cannot.
//
// Threads: the audio thread's, like Process (or, while no block runs, the thread that holds the
// DSP lock). Nothing allocates.
class CeilingClipper
{
public:
  // A new clipper is neutral: no drive, ceiling at 0 dB.
  CeilingClipper() noexcept { SetParams(0.0, 0.0, 0.0); }

  // dB divisor 6 / ln 2, so exp(dB / divisor) = 2^(dB/6).
  void Reset() noexcept { mDbDivisor = kSixDbPerDoublingDivisor; }

  // The knee starts 0.01 dB below the lower of the ceiling and the knee reference (the
  // plug-in passes minus the drive), so the driven signal bends before it reaches the ceiling.
  void SetParams(double driveDb, double ceilingDb, double kneeReferenceDb) noexcept;

  // The settings of a run of samples and the last gain ratio, as plain values for hot loops:
  // Load() once, Process per sample, Store() once (it writes back only the gain ratio).
  struct Running
  {
    double driveGain;
    double kneeStart;
    double kneeHeight;
    double inverseKneeHeight;
    double gainRatio;

    double Process(double x) noexcept
    {
      const double y = x * driveGain;
      const double magnitude = std::fabs(y);
      // Below the knee the sample passes unchanged, so its ratio is exactly 1: no division.
      if (magnitude < kneeStart)
      {
        gainRatio = 1.0;
        return y;
      }
      return Bend(y, magnitude);
    }

    // The part of Process for a driven sample `y` (magnitude |y|) at or above the knee.
    double Bend(double y, double magnitude) noexcept
    {
      // tanh(u) for u >= 0 as 1 - 2 / (e^2u + 1): one exponential, half the cost of tanh,
      // the same to rounding, and exactly 1 once e^2u overflows.
      const double u = (magnitude - kneeStart) * inverseKneeHeight;
      const double bent = kneeStart + kneeHeight * (1.0 - 2.0 / (std::exp(2.0 * u) + 1.0));
      const double output = y < 0.0 ? -bent : bent;
      gainRatio = magnitude > 0.0 ? output / y : 1.0;
      return output;
    }
  };

  Running Load() const noexcept
  {
    return Running{mDriveGain, mKneeStart, mKneeHeight, mInverseKneeHeight, mGainRatio};
  }
  void Store(const Running& running) noexcept { mGainRatio = running.gainRatio; }

  double Process(double x) noexcept
  {
    Running running = Load();
    const double output = running.Process(x);
    Store(running);
    return output;
  }

  // Gain applied to the last sample after the drive: output / (input x drive gain), 1 for 0.
  double GainRatio() const noexcept { return mGainRatio; }
  // Final clamp bounds: +-10^(ceiling dB / 20), 0 at or below -144 dB.
  double UpperClamp() const noexcept { return mUpperClamp; }
  double LowerClamp() const noexcept { return mLowerClamp; }

  double DbDivisor() const noexcept { return mDbDivisor; }
  double DriveGain() const noexcept { return mDriveGain; }
  double KneeStart() const noexcept { return mKneeStart; }
  double KneeHeight() const noexcept { return mKneeHeight; }
  double CeilingLevel() const noexcept { return mCeilingLevel; }

private:
  double mDbDivisor = kSixDbPerDoublingDivisor;
  double mDriveGain = 1.0;
  double mKneeStart = 1.0;
  double mKneeHeight = 1.0;
  double mInverseKneeHeight = 1.0;
  double mCeilingLevel = 1.0;
  double mUpperClamp = 1.0;
  double mLowerClamp = -1.0;
  double mGainRatio = 1.0; // audio thread only
};

} // namespace velquin
