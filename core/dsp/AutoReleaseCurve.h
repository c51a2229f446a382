#pragma once

#include <numbers>

#include "core/dsp/Decibels.h"

namespace velquin {

// The automatic release's curve for one channel: release time T = 3.5^(over/2.7 - 3.5) s for a
// level `over` dB above (threshold - 7 dB), applied per sample as the coefficient
// 10^(-1/(rate T)).
struct AutoReleaseCurve
{
  double kneeLevel;        // levels at or below it have no excess; -1: every level is measured
  double thresholdDb;
  double minusLn10PerRate; // -ln 10 / samples per second
};

// The curve rewritten for a run of samples. With over = (20 / ln 10) ln(level) - thresholdDb + 7,
//   10^(-1/(rate T)) = e^(m e^E),  m = -ln 10 / rate,  E = ln 3.5 (3.5 - over / 2.7),
// and E is linear in ln(level): E = exponentAtLevelOne - exponentPerNeper ln(level), at most
// restingExponent (no excess). Per sample that leaves one logarithm, one exponential, one
// multiply-subtract and, at audio rates, a short series for the outer exponential; no division
// and no power.
struct AutoReleaseConstants
{
  static constexpr double kLn3Point5 = 1.252762968495368; // ln 3.5, to the last bit
  static constexpr double kOffset = 3.5;                  // T = 3.5^-3.5 s without excess
  static constexpr double kDbPerStep = 2.7;               // T grows 3.5 times every 2.7 dB
  static constexpr double kKneeDb = 7.0;                  // excess counts from 7 dB below threshold
  static constexpr double kDbPerNeper = 20.0 / std::numbers::ln10;
  // The series for e^x (to x^6) is used while |x| stays below 0.0045 (x^7 / 7! < 2^-66): with
  // T >= 3.5^-3.5 s > 0.0124 s, from about 41.3 kHz up.
  static constexpr double kShortestReleaseSeconds = 0.0124;
  static constexpr double kSeriesLimit = 0.0045;

  double restingExponent;
  double exponentAtLevelOne;
  double exponentPerNeper;
  double silentExponent; // levels at or below kSilenceLevel read as kSilenceDb
  double silenceLevel;
  bool seriesSuffices;

  static AutoReleaseConstants For(const AutoReleaseCurve& curve) noexcept
  {
    constexpr double exponentPerDb = kLn3Point5 / kDbPerStep;
    AutoReleaseConstants c;
    c.restingExponent = kLn3Point5 * kOffset;
    c.exponentAtLevelOne = c.restingExponent - exponentPerDb * (kKneeDb - curve.thresholdDb);
    c.exponentPerNeper = exponentPerDb * kDbPerNeper;
    c.silentExponent = c.restingExponent - exponentPerDb * (kSilenceDb - curve.thresholdDb + kKneeDb);
    c.silenceLevel = kSilenceLevel;
    c.seriesSuffices = -curve.minusLn10PerRate / kShortestReleaseSeconds <= kSeriesLimit;
    return c;
  }
};

} // namespace velquin
