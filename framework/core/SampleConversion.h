#pragma once

namespace velquin {

// Host samples into the engine's doubles and back, in vectors as wide as the processor has.
// Float to double is exact; double to float gives what a cast gives (nearest, infinity beyond
// the float range), on every instruction set. `out` must not overlap `in` (the types differ:
// they are the host's buffers and the processor's own). Audio thread; no allocation.
void ConvertSamples(const float* in, double* out, int count) noexcept;
void ConvertSamples(const double* in, float* out, int count) noexcept;

} // namespace velquin
