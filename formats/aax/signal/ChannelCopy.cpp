#include "formats/aax/signal/ChannelCopy.h"

#include <cstring>

namespace velquin::aax {

void CopyChannelsAt(const double* const* source, double* const* destination, int frameCount,
                    int channelCount, int frameOffset) noexcept
{
  if (source == nullptr || destination == nullptr || frameCount <= 0)
    return;
  for (int channel = 0; channel < channelCount; ++channel)
  {
    const double* from = source[channel];
    double* to = destination[channel];
    if (from == nullptr || to == nullptr)
      continue;
    to += frameOffset;
    // Hosts may process in place, so source and destination can be the same memory.
    if (to != from)
      std::memmove(to, from, static_cast<std::size_t>(frameCount) * sizeof(double));
  }
}

} // namespace velquin::aax
