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

// The vectors hold as many lanes of either type as of doubles.
template <typename From, typename To>
void Convert(const From* in, To* out, int count)
{
  const hn::ScalableTag<double> dd;
  const hn::Rebind<From, decltype(dd)> from;
  const hn::Rebind<To, decltype(dd)> to;
  const size_t lanes = hn::Lanes(dd);
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  size_t i = 0;
  // Highway's portable sets narrow a double beyond the float range to the largest float; a cast,
  // like the x86 instructions, gives infinity. They keep to the cast.
  constexpr bool kNarrowsLikeACast =
    sizeof(To) > sizeof(From) || (HWY_TARGET != HWY_EMU128 && HWY_TARGET != HWY_SCALAR);
  for (; kNarrowsLikeACast && i + lanes <= n; i += lanes)
  {
    if constexpr (sizeof(To) > sizeof(From))
      hn::StoreU(hn::PromoteTo(to, hn::LoadU(from, in + i)), to, out + i);
    else
      hn::StoreU(hn::DemoteTo(to, hn::LoadU(from, in + i)), to, out + i);
  }
  for (; i < n; ++i)
    out[i] = static_cast<To>(in[i]);
}

void FloatToDoubleImpl(const float* in, double* out, int count) { Convert(in, out, count); }
void DoubleToFloatImpl(const double* in, float* out, int count) { Convert(in, out, count); }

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
