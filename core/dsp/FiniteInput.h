#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace velquin {

// The host's input as the engine may take it. One NaN or infinite sample (from a broken plug-in
// earlier in the chain or a glitching host) would stay in the limiters' and followers' running
// state for good; every such sample becomes 0, a sample that carries no level, so the engine goes
// on exactly as if that sample had been silent.
class FiniteInput
{
public:
  static constexpr int kChannels = 2;

  // Room for blocks of up to `maxFrames` frames. Allocates; call it where the engine is built.
  void Reserve(int maxFrames);

  // The input channels to read: `inputs` itself when all of the first nFrames samples of both
  // channels are finite (the common case costs one vectorised pass), otherwise copies in which
  // each non-finite sample is 0. The host's buffers stay as they were: a block longer than the
  // reserved room (a new block size whose engine is still being built) is cleaned into
  // `outputs`, which the engine then processes in place, or, where the outputs cannot hold both
  // channels apart, where it lies. Audio thread; no allocation.
  double** Clean(double** inputs, double** outputs, int nFrames) noexcept;

private:
  std::array<std::vector<double>, kChannels> mCopies;
  std::array<double*, kChannels> mChannels{};
};

namespace block {

// Whether all `count` samples are finite.
bool AllFinite(const double* samples, int32_t count) noexcept;

// out[i] = samples[i] when it is finite, else 0. `out` may be `samples`.
void ZeroNonFinite(const double* samples, double* out, int32_t count) noexcept;

} // namespace block
} // namespace velquin
