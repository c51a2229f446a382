#pragma once

#include <cstdint>

namespace velquin {

// The limiter pair's work on a run of samples that no recursion ties together, in vectors as
// wide as the processor offers (chosen as for the block kernels). None allocates or calls the
// system.
namespace pair_kernels {

// scaledLeft[i] = left[i] x gainLeft and scaledRight[i] = right[i] x gainRight, and both again
// as pairs: pairs[2i] the left, pairs[2i + 1] the right. Inputs are read before any output is
// written, so the scaled outputs may be the inputs.
void ScaleAndPair(const double* left, const double* right, double gainLeft, double gainRight, double* scaledLeft,
                  double* scaledRight, double* pairs, int32_t count) noexcept;

} // namespace pair_kernels
} // namespace velquin
