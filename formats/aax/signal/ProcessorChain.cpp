/*
 * Configure stores the settings and forwards them to each processor. Process copies the input into
 * a scratch block once; each active processor reads the scratch and writes the output, and that
 * output is copied back into the scratch for the next processor. The last active processor's
 * result stays in the output buffers.
 */
#include "formats/aax/signal/ProcessorChain.h"

#include "formats/aax/signal/ChannelCopy.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace velquin::aax {

void ProcessorChain::Configure(int channelCount, int intSetting, double realSetting)
{
  mChannelCount = channelCount;
  mIntSetting = intSetting;
  mRealSetting = realSetting;
  for (int i = 0; i < mProcessors.GetCount(); ++i)
  {
    ChainProcessor* processor = mProcessors.GetProcessor(i);
    if (processor == nullptr)
      continue;
    processor->SetChannelCount(channelCount);
    processor->SetIntSetting(intSetting);
    processor->SetRealSetting(realSetting);
  }
}

void ProcessorChain::Process(const double* const* input, double* const* output, int frameCount)
{
  // Negative counts clamp to zero, so the vector sizes below are never negative.
  const int channels = std::max(mChannelCount, 0);
  const int frames = std::max(frameCount, 0);

  // Each channel occupies frames doubles in one block. For example, 2 channels of 64 frames make
  // 128 doubles, with channel 1 starting at offset 64.
  std::vector<double> scratchSamples(static_cast<std::size_t>(channels) * frames);
  std::vector<double*> scratch(static_cast<std::size_t>(channels));
  for (int channel = 0; channel < channels; ++channel)
    scratch[channel] = scratchSamples.data() + static_cast<std::size_t>(channel) * frames;

  bool anyProcessorRan = false;
  if (mProcessors.GetCount() > 0)
  {
    CopyChannelsAt(input, scratch.data(), frames, channels, 0);
    for (int i = 0; i < mProcessors.GetCount(); ++i)
    {
      ChainProcessor* processor = mProcessors.GetProcessor(i);
      // Only an answer of exactly 1 runs the processor; any other value skips it.
      if (processor == nullptr || processor->IsActive() != 1)
        continue;
      // Reading from the scratch means the processor never reads the output buffers it is writing.
      processor->Process(scratch.data(), output, frames);
      // Copying back hands this result to the next processor as its input.
      CopyChannelsAt(output, scratch.data(), frames, channels, 0);
      anyProcessorRan = true;
    }
  }
  // With every processor switched off the block passes through unchanged rather than
  // leaving whatever the output buffers held before.
  if (!anyProcessorRan)
    CopyChannelsAt(input, output, frames, channels, 0);
}

} // namespace velquin::aax
