// Compiled once per instruction set (Highway's foreach_target re-includes this file); the
// functions at the end pick one at run time.

#include "framework/core/SampleConversion.h"

#include <cstddef>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "framework/core/SampleConversion.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace velquin::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void FloatToDoubleImpl(const float* in, double* out, int count)
{
  const hn::ScalableTag<double> dd;
  const hn::Rebind<float, decltype(dd)> df;
  const size_t lanes = hn::Lanes(dd);
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  size_t i = 0;
  for (; i + lanes <= n; i += lanes)
    hn::StoreU(hn::PromoteTo(dd, hn::LoadU(df, in + i)), dd, out + i);
  for (; i < n; ++i)
    out[i] = static_cast<double>(in[i]);
}

void DoubleToFloatImpl(const double* in, float* out, int count)
{
  const hn::ScalableTag<double> dd;
  const hn::Rebind<float, decltype(dd)> df;
  const size_t lanes = hn::Lanes(dd);
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  size_t i = 0;
  for (; i + lanes <= n; i += lanes)
    hn::StoreU(hn::DemoteTo(df, hn::LoadU(dd, in + i)), df, out + i);
  for (; i < n; ++i)
    out[i] = static_cast<float>(in[i]);
}

} // namespace velquin::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velquin {

HWY_EXPORT(FloatToDoubleImpl);
HWY_EXPORT(DoubleToFloatImpl);

void ConvertSamples(const float* in, double* out, int count) noexcept
{
  HWY_DYNAMIC_DISPATCH(FloatToDoubleImpl)(in, out, count);
}

void ConvertSamples(const double* in, float* out, int count) noexcept
{
  HWY_DYNAMIC_DISPATCH(DoubleToFloatImpl)(in, out, count);
}

} // namespace velquin
#endif
