// Compiled once per instruction set (Highway's foreach_target re-includes this file); the
// functions at the end pick one at run time, as the block kernels do.

#include "core/dsp/LimiterPairKernels.h"

#include <cstddef>
#include <cstdint>

#undef HWY_TARGET_INCLUDE
// Naming this file lets foreach_target compile it again for each instruction set Highway targets.
#define HWY_TARGET_INCLUDE "core/dsp/LimiterPairKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace velquin::pair_kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void ScaleAndPairImpl(const double* left, const double* right, double gainLeft, double gainRight,
                      double* scaledLeft, double* scaledRight, double* pairs, int32_t count)
{
  const hn::ScalableTag<double> d;
  const size_t lanes = hn::Lanes(d);
  // A count of zero or less becomes 0, so neither loop runs and nothing is written.
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  const auto gainL = hn::Set(d, gainLeft);
  const auto gainR = hn::Set(d, gainRight);
  size_t i = 0;
  // Whole vectors first: with 4 lanes and a count of 10, this loop covers samples 0 to 7 and the
  // scalar loop covers 8 and 9.
  for (; i + lanes <= n; i += lanes)
  {
    const auto l = hn::Mul(hn::LoadU(d, left + i), gainL);
    const auto r = hn::Mul(hn::LoadU(d, right + i), gainR);
    hn::StoreU(l, d, scaledLeft + i);
    hn::StoreU(r, d, scaledRight + i);
    // Interleaving stores l[k] and r[k] alternately from pairs + 2i, which gives the same (left,
    // right) layout as the tail.
    hn::StoreInterleaved2(l, r, d, pairs + 2 * i);
  }
  for (; i < n; ++i)
  {
    const double l = left[i] * gainLeft;
    const double r = right[i] * gainRight;
    scaledLeft[i] = l;
    scaledRight[i] = r;
    pairs[2 * i] = l;
    pairs[2 * i + 1] = r;
  }
}

} // namespace velquin::pair_kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velquin::pair_kernels {

// Builds the table of per-target versions that HWY_DYNAMIC_DISPATCH chooses from at run time.
HWY_EXPORT(ScaleAndPairImpl);

void ScaleAndPair(const double* left, const double* right, double gainLeft, double gainRight, double* scaledLeft,
                  double* scaledRight, double* pairs, int32_t count) noexcept
{
  HWY_DYNAMIC_DISPATCH(ScaleAndPairImpl)(left, right, gainLeft, gainRight, scaledLeft, scaledRight, pairs, count);
}

} // namespace velquin::pair_kernels
#endif
