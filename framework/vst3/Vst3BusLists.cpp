/*
 * Looks up the component's bus list for a media type and direction, and counts an arrangement's
 * speakers.
 */
#include "framework/vst3/Vst3BusLists.h"

#include <bit>

namespace velquin::vst3 {

using namespace Steinberg;

std::vector<Bus>* BusLists::Find(Vst::MediaType type, Vst::BusDirection direction)
{
  const bool input = direction == Vst::kInput;
  if (type == Vst::kAudio)
    return input ? &audioInputs : &audioOutputs;
  if (type == Vst::kEvent)
    return input ? &eventInputs : &eventOutputs;
  // Any other media type has no list here, so callers get null.
  return nullptr;
}

const std::vector<Bus>* BusLists::Find(Vst::MediaType type, Vst::BusDirection direction) const
{
  return const_cast<BusLists*>(this)->Find(type, direction);
}

int ChannelCount(SpeakerArrangement arrangement)
{
  // One bit per speaker: 0x3 counts 2.
  return std::popcount(static_cast<uint64_t>(arrangement));
}

} // namespace velquin::vst3
