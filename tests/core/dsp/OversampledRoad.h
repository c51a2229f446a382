#pragma once

// The oversampled road of the engine's block processing, with a chain that passes samples
// through unchanged: copy the host block, up-sample each channel, run the chain, down-sample,
// and leave the block silent unless the down-sampled count equals the block length.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/dsp/Oversampler.h"

namespace velquin::testing_road {

struct RoadRun
{
  std::vector<double> output;
  int64_t firstAudibleSample = -1; // start of the first block that was not left silent
};

inline RoadRun RunRoad(Oversampler& oversampler, const std::vector<double>& input, const std::vector<int>& blockSizes)
{
  RoadRun run;
  run.output.assign(input.size(), 0.0);
  size_t position = 0;
  size_t block = 0;
  while (position < input.size())
  {
    const int n = static_cast<int>(std::min<size_t>(blockSizes[block++ % blockSizes.size()], input.size() - position));
    if (oversampler.Factor() == 1)
    {
      std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(position), n, run.output.begin() + static_cast<std::ptrdiff_t>(position));
      if (run.firstAudibleSample < 0)
        run.firstAudibleSample = static_cast<int64_t>(position);
      position += static_cast<size_t>(n);
      continue;
    }
    int m = 0;
    for (int c = 0; c < Oversampler::kChannels; ++c)
    {
      std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(position), n, oversampler.InputCopy(c));
      m = oversampler.UpSample(c, n);
    }
    for (int c = 0; c < Oversampler::kChannels; ++c)
      std::copy_n(oversampler.UpOutputs()[c], m, oversampler.OutputPointers()[c]);
    int count = 0;
    for (int c = 0; c < Oversampler::kChannels; ++c)
      count = oversampler.DownSample(c, m);
    if (count == n)
    {
      std::copy_n(oversampler.DownOutputs()[0], n, run.output.begin() + static_cast<std::ptrdiff_t>(position));
      if (run.firstAudibleSample < 0)
        run.firstAudibleSample = static_cast<int64_t>(position);
    }
    position += static_cast<size_t>(n);
  }
  return run;
}

} // namespace velquin::testing_road
