// Compiled once per instruction set (Highway's foreach_target re-includes this file); the
// functions at the end pick one at run time. The per-set functions are not noexcept only because
// the dispatch tables cannot hold noexcept function types; none of them throws. Built without
// contraction of multiplies and adds (see CMakeLists.txt), so every result is the same with and
// without FMA except where a multiply-add is written out on purpose (the automatic release's
// coefficients, and the library functions they use).

#include "core/dsp/BlockKernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/dsp/BlockKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include "core/dsp/AutoReleaseCurve.h"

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

// log2(x) for the positive, normal x of a level: x = 2^k y with y in [sqrt(2)/2, sqrt(2)), and
// ln y = 2 atanh(z) = z (2 + R(z)) with z = (y - 1) / (y + 1), R Highway's polynomial for its own
// logarithm. Exponent and mantissa come out of the bits with whole-register integer adds and
// shifts, which every set has, rather than conversions that the 128-bit sets lack.
HWY_INLINE V Log2OfNormal(D d, V x)
{
  const hn::RebindToUnsigned<D> du;
  using VU = hn::Vec<decltype(du)>;
  // Moves mantissas from sqrt(2)/2 up into the next exponent.
  const VU shifted = hn::Add(hn::BitCast(du, x), hn::Set(du, 0x3FF0000000000000ull - 0x3FE6A09E667F3BCDull));
  // The biased exponent as the low bits of 2^52 + e, then e - 1023 in double.
  const VU biased = hn::ShiftRight<52>(shifted);
  const V k = hn::Sub(hn::BitCast(d, hn::Or(biased, hn::Set(du, 0x4330000000000000ull))),
                      hn::Set(d, 4503599627371519.0)); // 2^52 + 1023
  const V y = hn::BitCast(
    d, hn::Add(hn::And(shifted, hn::Set(du, 0x000FFFFFFFFFFFFFull)), hn::Set(du, 0x3FE6A09E667F3BCDull)));
  const V one = hn::Set(d, 1.0);
  const V z = hn::Div(hn::Sub(y, one), hn::Add(y, one));
  const V lnY = hn::Mul(z, hn::Add(hn::impl::LogImpl<double>().LogPoly(d, z), hn::Set(d, 2.0)));
  return hn::MulAdd(lnY, hn::Set(d, 1.4426950408889634), k); // 1 / ln 2
}

// 2^g for g in [-1000, 1000]: 2^n e^(f ln 2) with n the nearest integer and |f| <= 1/2, Highway's
// polynomial for e^r on |r| <= ln 2 / 2, and n added into the result's exponent field.
HWY_INLINE V Exp2OfModerate(D d, V g)
{
  const hn::RebindToSigned<D> di;
  // Adding 1.5 * 2^52 rounds to an integer and leaves it in the low bits of the mantissa.
  const V shifter = hn::Set(d, 6755399441055744.0);
  const V rounded = hn::Add(g, shifter);
  const V f = hn::Sub(g, hn::Sub(rounded, shifter));
  const V r = hn::Mul(f, hn::Set(d, 0.6931471805599453)); // ln 2
  const V power = hn::Add(hn::impl::ExpImpl<double>().ExpPoly(d, r), hn::Set(d, 1.0));
  const auto n = hn::Sub(hn::BitCast(di, rounded), hn::BitCast(di, shifter));
  return hn::BitCast(d, hn::Add(hn::BitCast(di, power), hn::ShiftLeft<52>(n)));
}

// e^-w for the w = ln 10 / (rate T) of a release coefficient (0 <= w <= ln 10 / (rate 0.0124 s)). At audio
// rates a Taylor series of `kTerms` terms past 1, whose error stays below 2^-60 (a 64th of the
// last bit) there; below them Highway's polynomial on its own, and the whole exponential only
// for rates too low for any host. The series is 1 - w s(w) in Estrin's order, which halves its
// chain of dependent steps and rounds only once at the end.
template <int kTerms>
HWY_INLINE V ReleaseCoefficientOf(D d, V w)
{
  if constexpr (kTerms == 0)
  {
    return hn::Add(hn::impl::ExpImpl<double>().ExpPoly(d, hn::Neg(w)), hn::Set(d, 1.0));
  }
  else if constexpr (kTerms < 0)
  {
    return hn::Exp(d, hn::Neg(w));
  }
  else
  {
    static_assert(kTerms >= 4 && kTerms <= 6);
    // s(w) = 1 - w/2 + w^2/6 - w^3/24 + w^4/120 - w^5/720, to the term of w^(kTerms - 1).
    const V w2 = hn::Mul(w, w);
    const V low = hn::NegMulAdd(w, hn::Set(d, 1.0 / 2.0), hn::Set(d, 1.0));
    V high = hn::NegMulAdd(w, hn::Set(d, 1.0 / 24.0), hn::Set(d, 1.0 / 6.0));
    if constexpr (kTerms == 5)
      high = hn::MulAdd(w2, hn::Set(d, 1.0 / 120.0), high);
    if constexpr (kTerms == 6)
      high = hn::MulAdd(w2, hn::NegMulAdd(w, hn::Set(d, 1.0 / 720.0), hn::Set(d, 1.0 / 120.0)), high);
    return hn::NegMulAdd(w, hn::MulAdd(w2, high, low), hn::Set(d, 1.0));
  }
}

template <int kTerms>
HWY_FLATTEN void AutoReleaseCoefficientsFor(const double* levels, double* coefficients, int32_t count,
                                            const AutoReleaseCurve& curve)
{
  const D d;
  const V silence = hn::Set(d, kSilenceLevel);
  const V silenceDbLevel = hn::Set(d, AutoReleaseConstants::kSilenceDbLevel);
  const V perKneeLevel = hn::Set(d, curve.perKneeLevel);
  const V one = hn::Set(d, 1.0);
  const V largestExcess = hn::Set(d, AutoReleaseConstants::kLargestExcess);
  const V kneeLevel = hn::Set(d, curve.kneeLevel);
  const V restingExponent = hn::Set(d, curve.restingExponent);
  const V exponentPerOctave = hn::Set(d, AutoReleaseConstants::kExponentPerOctave);

  // Most levels of music sit below the knee, where every coefficient is this one.
  const V resting = ReleaseCoefficientOf<kTerms>(d, Exp2OfModerate(d, restingExponent));

  // Two passes over a piece of the run, each with half the chain of dependent steps: so many
  // more vectors are under way at once that the processor, not the chain, sets the pace.
  constexpr int32_t kPiece = 256;
  HWY_ALIGN double exponents[kPiece];
  for (int32_t start = 0; start < count; start += kPiece)
  {
    const int32_t length = std::min(kPiece, count - start);
    const double* const levelsIn[1] = {levels + start};
    double* const exponentsOut[1] = {exponents};
    ForEachVector(length, levelsIn, exponentsOut, [&](const double* const (&in)[1], double* const (&out)[1])
                                                    HWY_ATTR __attribute__((always_inline)) {
      const V level = hn::LoadU(d, in[0]);
      if (hn::AllFalse(d, hn::Gt(level, kneeLevel)))
        return;
      // Silence reads as -144 dB. Below the knee there is no excess, so the ratio to the knee
      // level counts from 1 up; far above it the coefficient is 1 to the last bit long before
      // 2^G could leave the doubles.
      const V heard = hn::IfThenElse(hn::Gt(level, silence), level, silenceDbLevel);
      const V excess = hn::Min(hn::Max(hn::Mul(heard, perKneeLevel), one), largestExcess);
      hn::StoreU(hn::NegMulAdd(exponentPerOctave, Log2OfNormal(d, excess), restingExponent), d, out[0]);
    });
    const double* const bothIn[2] = {levels + start, exponents};
    double* const coefficientsOut[1] = {coefficients + start};
    ForEachVector(length, bothIn, coefficientsOut, [&](const double* const (&in)[2], double* const (&out)[1])
                                                     HWY_ATTR __attribute__((always_inline)) {
      const auto measured = hn::Gt(hn::LoadU(d, in[0]), kneeLevel);
      if (hn::AllFalse(d, measured))
      {
        hn::StoreU(resting, d, out[0]);
        return;
      }
      const V w = Exp2OfModerate(d, hn::LoadU(d, in[1]));
      // Levels at or below the knee, and NaN, which has no excess either, all rest.
      hn::StoreU(hn::IfThenElse(measured, ReleaseCoefficientOf<kTerms>(d, w), resting), d, out[0]);
    });
  }
}

void AutoReleaseCoefficientsImpl(const double* levels, double* coefficients, int32_t count,
                                 const AutoReleaseCurve& curve)
{
  switch (curve.seriesTerms)
  {
  case 4: return AutoReleaseCoefficientsFor<4>(levels, coefficients, count, curve);
  case 5: return AutoReleaseCoefficientsFor<5>(levels, coefficients, count, curve);
  case 6: return AutoReleaseCoefficientsFor<6>(levels, coefficients, count, curve);
  case 0: return AutoReleaseCoefficientsFor<0>(levels, coefficients, count, curve);
  default: return AutoReleaseCoefficientsFor<-1>(levels, coefficients, count, curve);
  }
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
