#pragma once

#include <emmintrin.h>

namespace velquin {

// The engine steps the left and right channels together: lane 0 of an SSE2 register holds
// the left channel, lane 1 the right.

inline double Lane0(__m128d v) noexcept { return _mm_cvtsd_f64(v); }
inline double Lane1(__m128d v) noexcept { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

// Per lane: mask ? ifTrue : ifFalse (mask lanes all ones or all zeros), without a branch.
inline __m128d SelectLanes(__m128d mask, __m128d ifTrue, __m128d ifFalse) noexcept
{
  return _mm_or_pd(_mm_and_pd(mask, ifTrue), _mm_andnot_pd(mask, ifFalse));
}

// Writes lane 0 to `left` and lane 1 to `right`, converted to their type.
template <typename T>
void SplitLanes(__m128d v, T& left, T& right) noexcept
{
  left = static_cast<T>(Lane0(v));
  right = static_cast<T>(Lane1(v));
}

} // namespace velquin
