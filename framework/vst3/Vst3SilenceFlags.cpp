#include "framework/vst3/Vst3SilenceFlags.h"

#include <algorithm>

namespace velquin::vst3 {

using namespace Steinberg;

namespace {

// A missing channel array or channel holds nothing to hear. Stops at the first sound, so a
// playing bus costs a sample or two per channel.
template <typename Sample>
bool AllSilent(Sample* const* channels, int32 nChannels, int32 nFrames)
{
  if (!channels)
    return true;
  for (int32 c = 0; c < nChannels; ++c)
  {
    const Sample* samples = channels[c];
    if (samples && std::any_of(samples, samples + nFrames, [](Sample x) { return x != Sample(0); }))
      return false;
  }
  return true;
}

} // namespace

uint64 SilenceFlagsOf(const Vst::AudioBusBuffers& bus, int32 nFrames, bool is64)
{
  const int32 nChannels = std::max<int32>(bus.numChannels, 0);
  if (nChannels == 0 || nFrames <= 0)
    return 0;
  const bool silent = is64 ? AllSilent(bus.channelBuffers64, nChannels, nFrames)
                           : AllSilent(bus.channelBuffers32, nChannels, nFrames);
  if (!silent)
    return 0;
  return nChannels >= 64 ? ~uint64{0} : (uint64{1} << nChannels) - 1;
}

} // namespace velquin::vst3
