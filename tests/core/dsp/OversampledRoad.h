#pragma once

// The oversampled road of the engine's block processing, with a chain that passes samples
// through unchanged: both channels carry the same input; channel 0's output is returned.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/dsp/Oversampler.h"

namespace velquin::testing_road {

// The chain that changes nothing: the oversampled input becomes the road's output buffers.
inline void PassChain(double** inputs, double** outputs, int count)
{
  for (int c = 0; c < Oversampler::kChannels; ++c)
    std::copy_n(inputs[c], count, outputs[c]);
}

// Runs `input` through in blocks of the given sizes, cycled.
inline std::vector<double> RunRoad(Oversampler& oversampler, const std::vector<double>& input,
                                   const std::vector<int>& blockSizes)
{
  std::vector<double> output(input.size(), 0.0);
  std::vector<double> right(input.size(), 0.0);
  size_t position = 0;
  size_t block = 0;
  while (position < input.size())
  {
    const int n = static_cast<int>(std::min<size_t>(blockSizes[block++ % blockSizes.size()], input.size() - position));
    double* inputs[] = {const_cast<double*>(input.data()) + position, const_cast<double*>(input.data()) + position};
    double* outputs[] = {output.data() + position, right.data() + position};
    if (oversampler.Factor() == 1)
    {
      std::copy_n(inputs[0], n, outputs[0]);
    }
    else
    {
      oversampler.Process(inputs, outputs, n, Oversampler::kChannels, Oversampler::kChannels, PassChain);
    }
    position += static_cast<size_t>(n);
  }
  return output;
}

} // namespace velquin::testing_road
