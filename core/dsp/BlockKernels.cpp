// Compiled once per instruction set (Highway's foreach_target re-includes this file); the
// functions at the end pick one at run time. The per-set functions are not noexcept only because
// the dispatch tables cannot hold noexcept function types; none of them throws. Built without contraction of multiplies and adds
// (see CMakeLists.txt), so every result is the same with and without FMA except where a
// library function fuses on purpose.

#include "core/dsp/BlockKernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/dsp/BlockKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include "core/dsp/AutoReleaseCurve.h"
#include "core/dsp/PairMath.h"

HWY_BEFORE_NAMESPACE();
namespace velquin::block::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;

// Runs `body(offset, inputs..., outputs...)` on whole vectors; the last, partial one works on
// zero-padded copies, so the body never needs a mask. Pointers are (const double*) inputs and
// (double*) outputs as `Inputs` and `Outputs` counts say.
template <size_t kInputs, size_t kOutputs, typename Body>
void ForEachVector(int32_t count, const double* const (&inputs)[kInputs], double* const (&outputs)[kOutputs],
                   Body&& body) noexcept
{
  const D d;
  const size_t lanes = hn::Lanes(d);
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  size_t i = 0;
  for (; i + lanes <= n; i += lanes)
  {
    const double* in[kInputs];
    double* out[kOutputs];
    for (size_t k = 0; k < kInputs; ++k)
      in[k] = inputs[k] + i;
    for (size_t k = 0; k < kOutputs; ++k)
      out[k] = outputs[k] + i;
    body(in, out);
  }
  if (i == n)
    return;
  const size_t rest = n - i;
  HWY_ALIGN double inCopies[kInputs][hn::MaxLanes(d)] = {};
  HWY_ALIGN double outCopies[kOutputs][hn::MaxLanes(d)] = {};
  const double* in[kInputs];
  double* out[kOutputs];
  for (size_t k = 0; k < kInputs; ++k)
  {
    std::copy_n(inputs[k] + i, rest, inCopies[k]);
    in[k] = inCopies[k];
  }
  for (size_t k = 0; k < kOutputs; ++k)
    out[k] = outCopies[k];
  body(in, out);
  for (size_t k = 0; k < kOutputs; ++k)
    std::copy_n(outCopies[k], rest, outputs[k] + i);
}

// e^x. On the 128-bit x86 sets the hand-written two-lane exponential is almost three times as
// fast as the library's, which lacks the 64-bit integer operations it needs there
// (bench/core/dsp/VectorMathBench); from AVX2 up the library's wins.
HWY_INLINE V Exp(D d, V x)
{
#if HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3
  (void)d;
  return V{ExpPair(x.raw)};
#else
  return hn::Exp(d, x);
#endif
}

// e^x for the small x of a release coefficient: the Taylor series to x^6, whose error is far
// below the last bit there (see AutoReleaseCurve.h), at a fraction of a full exponential.
HWY_INLINE V ExpOfSmall(D d, V x)
{
  V series = hn::Set(d, 1.0 / 720.0);
  series = hn::Add(hn::Mul(series, x), hn::Set(d, 1.0 / 120.0));
  series = hn::Add(hn::Mul(series, x), hn::Set(d, 1.0 / 24.0));
  series = hn::Add(hn::Mul(series, x), hn::Set(d, 1.0 / 6.0));
  series = hn::Add(hn::Mul(series, x), hn::Set(d, 0.5));
  series = hn::Add(hn::Mul(series, x), hn::Set(d, 1.0));
  return hn::Add(hn::Mul(series, x), hn::Set(d, 1.0));
}

void AutoReleaseCoefficientsImpl(const double* levels, double* coefficients, int32_t count,
                                 const AutoReleaseCurve& curve)
{
  const D d;
  const AutoReleaseConstants c = AutoReleaseConstants::For(curve);
  const V restingExponent = hn::Set(d, c.restingExponent);
  const V exponentAtZero = hn::Set(d, c.exponentAtLevelOne);
  const V exponentPerNeper = hn::Set(d, c.exponentPerNeper);
  const V silentExponent = hn::Set(d, c.silentExponent);
  const V silence = hn::Set(d, c.silenceLevel);
  const V kneeLevel = hn::Set(d, curve.kneeLevel);
  const V minusLn10PerRate = hn::Set(d, curve.minusLn10PerRate);
  const bool series = c.seriesSuffices;

  auto coefficientFor = [&](V exponent) HWY_ATTR __attribute__((always_inline)) {
    const V x = hn::Mul(minusLn10PerRate, Exp(d, exponent));
    return series ? ExpOfSmall(d, x) : Exp(d, x);
  };
  // Most levels of music sit below the knee, where every coefficient is this one.
  const V resting = coefficientFor(restingExponent);

  const double* const inputs[1] = {levels};
  double* const outputs[1] = {coefficients};
  ForEachVector(count, inputs, outputs, [&](const double* const (&in)[1], double* const (&out)[1])
                                          HWY_ATTR __attribute__((always_inline)) {
    const V level = hn::LoadU(d, in[0]);
    const auto measured = hn::Gt(level, kneeLevel);
    if (hn::AllFalse(d, measured))
    {
      hn::StoreU(resting, d, out[0]);
      return;
    }
    // The exponent falls with the level's excess over the knee; no excess keeps the resting
    // one. A NaN level, which has no excess either, fails the comparison and rests too.
    V exponent = hn::Sub(exponentAtZero, hn::Mul(exponentPerNeper, hn::Log(d, level)));
    exponent = hn::IfThenElse(hn::Gt(level, silence), exponent, silentExponent);
    exponent = hn::IfThenElse(hn::Lt(exponent, restingExponent), exponent, restingExponent);
    exponent = hn::IfThenElse(measured, exponent, restingExponent);
    hn::StoreU(coefficientFor(exponent), d, out[0]);
  });
}

void ApplyLinkedGainsImpl(const double* gainsLeft, const double* gainsRight, const double* delayedLeft,
                          const double* delayedRight, double link, double* outLeft, double* outRight,
                          int32_t count)
{
  const D d;
  const V keep = hn::Set(d, 1.0 - link);
  const V linkShare = hn::Set(d, link);
  const double* const inputs[4] = {gainsLeft, gainsRight, delayedLeft, delayedRight};
  double* const outputs[2] = {outLeft, outRight};
  ForEachVector(count, inputs, outputs, [&](const double* const (&in)[4], double* const (&out)[2]) {
    const V left = hn::LoadU(d, in[0]);
    const V right = hn::LoadU(d, in[1]);
    // The smaller gain, as std::min(left, right) picks it.
    const V linked = hn::IfThenElse(hn::Lt(right, left), right, left);
    const V shared = hn::Mul(linkShare, linked);
    const V outL = hn::Mul(hn::Add(hn::Mul(keep, left), shared), hn::LoadU(d, in[2]));
    const V outR = hn::Mul(hn::Add(hn::Mul(keep, right), shared), hn::LoadU(d, in[3]));
    hn::StoreU(outL, d, out[0]);
    hn::StoreU(outR, d, out[1]);
  });
}

uint32_t ApplyLinkedGainsAndDriveImpl(const double* gainsLeft, const double* gainsRight, const double* delayedLeft,
                                      const double* delayedRight, const LinkAndDrive& settings, double* outLeft,
                                      double* outRight, int32_t count)
{
  const D d;
  const double keepShare = 1.0 - settings.link;
  const V keep = hn::Set(d, keepShare);
  const V linkShare = hn::Set(d, settings.link);
  const V driveL = hn::Set(d, settings.drive[0]);
  const V driveR = hn::Set(d, settings.drive[1]);
  const V kneeL = hn::Set(d, settings.kneeStart[0]);
  const V kneeR = hn::Set(d, settings.kneeStart[1]);
  // Plain indices (not ForEachVector's arrays of pointers), which the compiler keeps in one
  // register: this pass is short enough per chunk for the pointer work to show.
  auto reached = hn::FirstN(d, 0);
  auto reachedR = hn::FirstN(d, 0);
  const size_t lanes = hn::Lanes(d);
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  size_t i = 0;
  for (; i + lanes <= n; i += lanes)
  {
    const V left = hn::LoadU(d, gainsLeft + i);
    const V right = hn::LoadU(d, gainsRight + i);
    // The smaller gain, as std::min(left, right) picks it.
    const V shared = hn::Mul(linkShare, hn::IfThenElse(hn::Lt(right, left), right, left));
    const V outL = hn::Mul(hn::Mul(hn::Add(hn::Mul(keep, left), shared), hn::LoadU(d, delayedLeft + i)), driveL);
    const V outR = hn::Mul(hn::Mul(hn::Add(hn::Mul(keep, right), shared), hn::LoadU(d, delayedRight + i)), driveR);
    reached = hn::Or(reached, hn::Not(hn::Lt(hn::Abs(outL), kneeL)));
    reachedR = hn::Or(reachedR, hn::Not(hn::Lt(hn::Abs(outR), kneeR)));
    hn::StoreU(outL, d, outLeft + i);
    hn::StoreU(outR, d, outRight + i);
  }
  uint32_t bits = (hn::AllFalse(d, reached) ? 0u : 1u) | (hn::AllFalse(d, reachedR) ? 0u : 2u);
  for (; i < n; ++i)
  {
    const double left = gainsLeft[i];
    const double right = gainsRight[i];
    const double shared = settings.link * (right < left ? right : left);
    const double outL = ((keepShare * left + shared) * delayedLeft[i]) * settings.drive[0];
    const double outR = ((keepShare * right + shared) * delayedRight[i]) * settings.drive[1];
    bits |= !(std::abs(outL) < settings.kneeStart[0]) ? 1u : 0u;
    bits |= !(std::abs(outR) < settings.kneeStart[1]) ? 2u : 0u;
    outLeft[i] = outL;
    outRight[i] = outR;
  }
  return bits;
}

void ScaleImpl(double* samples, int32_t count, double gain)
{
  const D d;
  const V g = hn::Set(d, gain);
  const double* const inputs[1] = {samples};
  double* const outputs[1] = {samples};
  ForEachVector(count, inputs, outputs, [&](const double* const (&in)[1], double* const (&out)[1]) {
    hn::StoreU(hn::Mul(hn::LoadU(d, in[0]), g), d, out[0]);
  });
}

bool DriveAndFindKneeImpl(double* samples, int32_t count, double drive, double kneeStart)
{
  const D d;
  const V g = hn::Set(d, drive);
  const V knee = hn::Set(d, kneeStart);
  V reached = hn::Zero(d);
  const double* const inputs[1] = {samples};
  double* const outputs[1] = {samples};
  ForEachVector(count, inputs, outputs, [&](const double* const (&in)[1], double* const (&out)[1]) {
    const V driven = hn::Mul(hn::LoadU(d, in[0]), g);
    reached = hn::Or(reached, hn::VecFromMask(d, hn::Not(hn::Lt(hn::Abs(driven), knee))));
    hn::StoreU(driven, d, out[0]);
  });
  return !hn::AllFalse(d, hn::MaskFromVec(reached));
}

void ClampImpl(double* samples, int32_t count, double lower, double upper)
{
  const D d;
  const V low = hn::Set(d, lower);
  const V high = hn::Set(d, upper);
  const double* const inputs[1] = {samples};
  double* const outputs[1] = {samples};
  ForEachVector(count, inputs, outputs, [&](const double* const (&in)[1], double* const (&out)[1]) {
    const V x = hn::LoadU(d, in[0]);
    const V below = hn::IfThenElse(hn::Lt(x, high), x, high);
    hn::StoreU(hn::IfThenElse(hn::Gt(below, low), below, low), d, out[0]);
  });
}

PeakReduction FindPeakReductionImpl(const double* gains, int32_t count)
{
  const D d;
  const V one = hn::Set(d, 1.0);
  auto reductionOf = [&](V gain) HWY_ATTR __attribute__((always_inline)) {
    const V magnitude = hn::Abs(gain);
    // magnitude < 1 ? magnitude : 1, so that a NaN gain gives no reduction.
    return hn::Sub(one, hn::IfThenElse(hn::Lt(magnitude, one), magnitude, one));
  };
  auto scalarReductionOf = [](double gain) {
    const double magnitude = std::abs(gain);
    return 1.0 - (magnitude < 1.0 ? magnitude : 1.0);
  };
  if (count <= 0)
    return {0.0, -1};
  const size_t lanes = hn::Lanes(d);
  const size_t n = static_cast<size_t>(count);
  // Reductions are never negative, NaN or -0, so the maximum instruction picks the largest and 0
  // starts the search. Four running maxima keep four vectors in flight.
  V largest0 = hn::Zero(d), largest1 = hn::Zero(d), largest2 = hn::Zero(d), largest3 = hn::Zero(d);
  size_t i = 0;
  for (; i + 4 * lanes <= n; i += 4 * lanes)
  {
    largest0 = hn::Max(largest0, reductionOf(hn::LoadU(d, gains + i)));
    largest1 = hn::Max(largest1, reductionOf(hn::LoadU(d, gains + i + lanes)));
    largest2 = hn::Max(largest2, reductionOf(hn::LoadU(d, gains + i + 2 * lanes)));
    largest3 = hn::Max(largest3, reductionOf(hn::LoadU(d, gains + i + 3 * lanes)));
  }
  for (; i + lanes <= n; i += lanes)
    largest0 = hn::Max(largest0, reductionOf(hn::LoadU(d, gains + i)));
  const V largest = hn::Max(hn::Max(largest0, largest1), hn::Max(largest2, largest3));
  double peak = hn::GetLane(hn::MaxOfLanes(d, largest));
  for (size_t j = i; j < n; ++j)
    peak = std::max(peak, scalarReductionOf(gains[j]));
  const V target = hn::Set(d, peak);
  for (i = 0; i + lanes <= n; i += lanes)
  {
    const intptr_t found = hn::FindFirstTrue(d, hn::Eq(reductionOf(hn::LoadU(d, gains + i)), target));
    if (found >= 0)
      return {peak, static_cast<int32_t>(i + static_cast<size_t>(found))};
  }
  for (; i < n; ++i)
    if (scalarReductionOf(gains[i]) == peak)
      return {peak, static_cast<int32_t>(i)};
  return {peak, -1}; // not reached: the peak is one of the reductions
}

const char* TargetNameImpl() { return hwy::TargetName(HWY_TARGET); }

} // namespace velquin::block::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velquin::block {

HWY_EXPORT(AutoReleaseCoefficientsImpl);
HWY_EXPORT(ApplyLinkedGainsImpl);
HWY_EXPORT(ApplyLinkedGainsAndDriveImpl);
HWY_EXPORT(ScaleImpl);
HWY_EXPORT(DriveAndFindKneeImpl);
HWY_EXPORT(ClampImpl);
HWY_EXPORT(FindPeakReductionImpl);
HWY_EXPORT(TargetNameImpl);

void AutoReleaseCoefficients(const double* levels, double* coefficients, int32_t count,
                             const AutoReleaseCurve& curve) noexcept
{
  HWY_DYNAMIC_DISPATCH(AutoReleaseCoefficientsImpl)(levels, coefficients, count, curve);
}

void ApplyLinkedGains(const double* gainsLeft, const double* gainsRight, const double* delayedLeft,
                      const double* delayedRight, double link, double* outLeft, double* outRight,
                      int32_t count) noexcept
{
  HWY_DYNAMIC_DISPATCH(ApplyLinkedGainsImpl)(gainsLeft, gainsRight, delayedLeft, delayedRight, link, outLeft,
                                             outRight, count);
}

uint32_t ApplyLinkedGainsAndDrive(const double* gainsLeft, const double* gainsRight, const double* delayedLeft,
                                  const double* delayedRight, const LinkAndDrive& settings, double* outLeft,
                                  double* outRight, int32_t count) noexcept
{
  return HWY_DYNAMIC_DISPATCH(ApplyLinkedGainsAndDriveImpl)(gainsLeft, gainsRight, delayedLeft, delayedRight, settings,
                                                            outLeft, outRight, count);
}

void Scale(double* samples, int32_t count, double gain) noexcept
{
  HWY_DYNAMIC_DISPATCH(ScaleImpl)(samples, count, gain);
}

bool DriveAndFindKnee(double* samples, int32_t count, double drive, double kneeStart) noexcept
{
  return HWY_DYNAMIC_DISPATCH(DriveAndFindKneeImpl)(samples, count, drive, kneeStart);
}

void Clamp(double* samples, int32_t count, double lower, double upper) noexcept
{
  HWY_DYNAMIC_DISPATCH(ClampImpl)(samples, count, lower, upper);
}

PeakReduction FindPeakReduction(const double* gains, int32_t count) noexcept
{
  return HWY_DYNAMIC_DISPATCH(FindPeakReductionImpl)(gains, count);
}

const char* TargetName() noexcept { return HWY_DYNAMIC_DISPATCH(TargetNameImpl)(); }

} // namespace velquin::block
#endif
