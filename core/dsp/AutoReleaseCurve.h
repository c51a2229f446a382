#pragma once

#include <cmath>
#include <cstdint>

#include "core/dsp/Decibels.h"

namespace velquin {

// The automatic release's curve rewritten for a run of samples, in powers of two. With
// u = level / (the level 7 dB below the threshold, where the excess starts; over = 20 log10 u)
// and w = ln 10 / (rate T),
//   10^(-1/(rate T)) = e^-w,  w = 2^G,  G = restingExponent - perOctave log2 u,
// restingExponent = log2(3.5^3.5 ln 10 / rate) (no excess) and perOctave =
// 20 log10(2) log2(3.5) / 2.7. Working from u, at least 1, keeps every term small near the knee,
// where the coefficient is most sensitive to G. Per sample that leaves one logarithm, one power
// of two and, at audio rates, a short series for e^-w; no power of 10 or 3.5.
struct AutoReleaseConstants
{
  static constexpr double kKneeDb = 7.0; // excess counts from 7 dB below the threshold
  // To the last bit: 3.5^3.5 (T = 3.5^-3.5 s without excess) and log2(3.5) / 2.7 (T grows 3.5
  // times every 2.7 dB) times 20 log10 2 dB per octave of level.
  static constexpr double kShortestReleasePerSecond = 80.21178022896636;
  static constexpr double kExponentPerOctave = 4.030133661853894;
  // Levels at or below kSilenceLevel read as kSilenceDb, which is this level: 10^(-144/20).
  static constexpr double kSilenceDbLevel = 6.309573444801932e-8;
  // 2^200 times the knee level: the coefficient has been 1 to the last bit long before, and 2^G
  // stays a normal double.
  static constexpr double kLargestExcess = 0x1p200;
  // w <= ln 10 / (rate 0.0124 s), as T >= 3.5^-3.5 s > 0.0124 s. The series for e^-w to w^n leaves
  // out less than w^(n+1) / (n+1)!, kept below 2^-60: n = 6 up to w = 0.0085 (rates from about
  // 22 kHz), 5 up to 0.0028 (66 kHz), 4 up to 0.00062 (300 kHz). Below those rates Highway's
  // polynomial for e^r holds alone up to |r| = 0.34 (ln 2 / 2 = 0.3466, rates from 546 Hz).
  static constexpr double kShortestReleaseSeconds = 0.0124;
};

// The automatic release's curve for one channel: release time T = 3.5^(over/2.7 - 3.5) s for a
// level `over` dB above (threshold - 7 dB), applied per sample as the coefficient
// 10^(-1/(rate T)). At() works out what the kernel needs once per threshold and rate.
struct AutoReleaseCurve
{
  double kneeLevel;        // levels at or below it have no excess; -1: every level is measured
  double thresholdDb;
  double minusLn10PerRate; // -ln 10 / samples per second
  double perKneeLevel;     // 1 / the level 7 dB below the threshold, knee or not
  double restingExponent;
  int32_t seriesTerms;     // the series' terms past 1 (4 to 6); 0: Highway's polynomial; -1: exp

  static AutoReleaseCurve At(double thresholdDb, double minusLn10PerRate) noexcept
  {
    using C = AutoReleaseConstants;
    AutoReleaseCurve curve;
    const double kneeDb = thresholdDb - C::kKneeDb;
    // Silence reads as -144 dB, which is no excess only while the knee is above it.
    curve.kneeLevel = kneeDb >= kSilenceDb ? std::pow(10.0, kneeDb / 20.0) : -1.0;
    curve.thresholdDb = thresholdDb;
    curve.minusLn10PerRate = minusLn10PerRate;
    curve.perKneeLevel = curve.kneeLevel > 0.0 ? 1.0 / curve.kneeLevel : std::pow(10.0, -kneeDb / 20.0);
    const double ln10PerRate = -minusLn10PerRate;
    // One logarithm of the product rather than a sum of two, which would cancel at low rates.
    curve.restingExponent = std::log2(C::kShortestReleasePerSecond * ln10PerRate);
    const double largestArgument = ln10PerRate / C::kShortestReleaseSeconds;
    curve.seriesTerms = largestArgument <= 0.00062 ? 4
                        : largestArgument <= 0.0028 ? 5
                        : largestArgument <= 0.0085 ? 6
                        : largestArgument <= 0.34   ? 0
                                                    : -1;
    return curve;
  }

  // The same curve with every level measured, the knee left to the curve's own floor.
  AutoReleaseCurve MeasuringEveryLevel() const noexcept
  {
    AutoReleaseCurve curve = *this;
    curve.kneeLevel = -1.0;
    return curve;
  }
};

} // namespace velquin
