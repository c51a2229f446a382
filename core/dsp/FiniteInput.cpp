// Compiled once per instruction set (Highway's foreach_target re-includes this file); the
// functions at the end pick one at run time.

#include "core/dsp/FiniteInput.h"

#include <cmath>
#include <cstddef>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/dsp/FiniteInput.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace velquin::block::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// x * 0 is 0 for every finite x and NaN for an infinite or NaN one.
bool AllFiniteImpl(const double* samples, int32_t count)
{
  const hn::ScalableTag<double> d;
  const size_t lanes = hn::Lanes(d);
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  const auto zero = hn::Zero(d);
  // Two sums of x * 0, so that the additions of neighbouring vectors do not wait on each other.
  auto sumA = zero;
  auto sumB = zero;
  size_t i = 0;
  for (; i + 2 * lanes <= n; i += 2 * lanes)
  {
    sumA = hn::Add(sumA, hn::Mul(hn::LoadU(d, samples + i), zero));
    sumB = hn::Add(sumB, hn::Mul(hn::LoadU(d, samples + i + lanes), zero));
  }
  const auto sum = hn::Add(sumA, sumB);
  if (!hn::AllTrue(d, hn::Eq(sum, zero)))
    return false;
  for (; i < n; ++i)
    if (!std::isfinite(samples[i]))
      return false;
  return true;
}

void ZeroNonFiniteImpl(const double* samples, double* out, int32_t count)
{
  const hn::ScalableTag<double> d;
  const size_t lanes = hn::Lanes(d);
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  const auto zero = hn::Zero(d);
  size_t i = 0;
  for (; i + lanes <= n; i += lanes)
  {
    const auto x = hn::LoadU(d, samples + i);
    hn::StoreU(hn::IfThenElseZero(hn::Eq(hn::Mul(x, zero), zero), x), d, out + i);
  }
  for (; i < n; ++i)
    out[i] = std::isfinite(samples[i]) ? samples[i] : 0.0;
}

} // namespace velquin::block::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velquin {
namespace block {

HWY_EXPORT(AllFiniteImpl);
HWY_EXPORT(ZeroNonFiniteImpl);

bool AllFinite(const double* samples, int32_t count) noexcept
{
  return HWY_DYNAMIC_DISPATCH(AllFiniteImpl)(samples, count);
}

void ZeroNonFinite(const double* samples, double* out, int32_t count) noexcept
{
  HWY_DYNAMIC_DISPATCH(ZeroNonFiniteImpl)(samples, out, count);
}

} // namespace block

void FiniteInput::Reserve(int maxFrames)
{
  for (std::vector<double>& copy : mCopies)
    if (maxFrames > 0 && copy.size() < static_cast<size_t>(maxFrames))
      copy.assign(static_cast<size_t>(maxFrames), 0.0);
}

double** FiniteInput::Clean(double** inputs, double** outputs, int nFrames) noexcept
{
  if (block::AllFinite(inputs[0], nFrames) && block::AllFinite(inputs[1], nFrames))
    return inputs;
  const bool fits = nFrames <= static_cast<int>(mCopies[0].size());
  // Cleaning channel 0 into its output must not overwrite channel 1's input, nor channel 1's
  // output channel 0's copy.
  const bool outputsApart = outputs[0] != outputs[1] && outputs[0] != inputs[1] && outputs[1] != inputs[0];
  for (int c = 0; c < kChannels; ++c)
  {
    double* target = fits ? mCopies[static_cast<size_t>(c)].data() : outputsApart ? outputs[c] : inputs[c];
    block::ZeroNonFinite(inputs[c], target, nFrames);
    mChannels[static_cast<size_t>(c)] = target;
  }
  return mChannels.data();
}

} // namespace velquin
#endif
