#pragma once

#include <cstdint>

#include "core/dsp/AutoReleaseCurve.h"

namespace velquin {

// Work over runs of samples that no recursion ties together, in vectors as wide as the
// processor offers (SSSE3/SSE4 128 bits, AVX2 256, AVX-512 512; a portable fallback before
// those). The instruction set is chosen once, at the first call, from what the processor reports.
// Every function reads its inputs before writing its outputs at the same index, so outputs may
// alias inputs; none allocates or calls the system.
namespace block {

// coefficients[i] = the release coefficient for levels[i] (an instantaneous detector's output,
// so never negative). All levels at or below the knee give one value, that of an excess of 0.
void AutoReleaseCoefficients(const double* levels, double* coefficients, int32_t count,
                             const AutoReleaseCurve& curve) noexcept;

// out[i] = ((1 - link) gains[i] + link min(gainsLeft[i], gainsRight[i])) delayed[i] for each
// channel: the limiters' gains, linked, applied to the delayed signal.
void ApplyLinkedGains(const double* gainsLeft, const double* gainsRight, const double* delayedLeft,
                      const double* delayedRight, double link, double* outLeft, double* outRight,
                      int32_t count) noexcept;

// ApplyLinkedGains, then each channel's samples multiplied by its clipper's drive, in one pass
// (the results of the two one after the other); returns, as DriveAndFindKnee, whether any
// driven sample of the left (bit 0) or the right channel (bit 1) reached its knee.
struct LinkAndDrive
{
  double link;
  double drive[2];
  double kneeStart[2];
};
uint32_t ApplyLinkedGainsAndDrive(const double* gainsLeft, const double* gainsRight, const double* delayedLeft,
                                  const double* delayedRight, const LinkAndDrive& settings, double* outLeft,
                                  double* outRight, int32_t count) noexcept;

// samples[i] *= gain.
void Scale(double* samples, int32_t count, double gain) noexcept;

// samples[i] *= drive; returns whether any driven sample reached `kneeStart` in magnitude (or is
// NaN): only those need the clipper's curve.
bool DriveAndFindKnee(double* samples, int32_t count, double drive, double kneeStart) noexcept;

// The largest reduction 1 - min(|gains[i]|, 1) over the run (a gain above 1 or NaN is no
// reduction; `min` as the x86 instruction orders it), and the first index where it occurs: that
// is where a peak hold last rises within the run. An empty run gives 0 and -1.
struct PeakReduction
{
  double peak;
  int32_t firstIndex;
};
PeakReduction FindPeakReduction(const double* gains, int32_t count) noexcept;

// samples[i] = (m > lower ? m : lower) with m = (samples[i] < upper ? samples[i] : upper), the
// order of the x86 min and max instructions: a NaN sample leaves as `upper`.
void Clamp(double* samples, int32_t count, double lower, double upper) noexcept;

// The instruction set the functions run on, for benchmarks and reports ("AVX2", "SSE4", ...).
const char* TargetName() noexcept;

} // namespace block
} // namespace velquin
