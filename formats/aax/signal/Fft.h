#pragma once

namespace velquin::aax {

// In-place radix-2 transform of n complex values stored interleaved (re, im), 2n doubles.
//   sign = +1: X[k] = sum_m x[m] * e^(+2 pi i m k / n)
//   sign = -1: X[k] = (1/n) * sum_m x[m] * e^(-2 pi i m k / n), so -1 undoes +1.
// Any negative sign counts as -1, anything else as +1. n must be a power of two; for any
// other n the data is left untouched. Never allocates; twiddles come from a recurrence.
void ComplexFft(double* data, int n, int sign) noexcept;

// In-place transform of n real values (n a power of two, at least 2); data holds n + 2
// doubles. sign = +1 leaves the n/2 + 1 bins of the +1 transform above: bin k at [2k],
// [2k + 1]; the 0 Hz bin real at [0] with [1] = 0, the Nyquist bin real at [n] with
// [n + 1] = 0. sign = -1 takes that layout back to the n real values (scaled so that the
// round trip is exact up to rounding) and zeroes [n] and [n + 1].
// For any other n the data is left untouched. Never allocates.
void RealFft(double* data, int n, int sign) noexcept;

} // namespace velquin::aax
