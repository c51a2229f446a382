#pragma once

#include <emmintrin.h>

#include <cmath>

namespace velquin {

inline __m128d ExpPair(__m128d x) noexcept
{
  return _mm_setr_pd(std::exp(_mm_cvtsd_f64(x)), std::exp(_mm_cvtsd_f64(_mm_unpackhi_pd(x, x))));
}

inline __m128d LogPair(__m128d x) noexcept
{
  return _mm_setr_pd(std::log(_mm_cvtsd_f64(x)), std::log(_mm_cvtsd_f64(_mm_unpackhi_pd(x, x))));
}

} // namespace velquin
