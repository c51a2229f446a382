#pragma once

#include <string>
#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

namespace velquin {
class IPlugInstance;
}

namespace velquin::vst3 {

using Steinberg::Vst::SpeakerArrangement;

// One bus as the host sees it through getBusInfo.
struct Bus
{
  std::u16string name;
  SpeakerArrangement arrangement = 0; // audio busses only
  int32_t channelCount = 0;           // event busses; audio busses count the arrangement's bits
  Steinberg::Vst::BusType busType = Steinberg::Vst::kMain;
  int32_t flags = 0;
  bool active = false;
};

// The component's bus lists.
struct BusLists
{
  std::vector<Bus> audioInputs;
  std::vector<Bus> audioOutputs;
  std::vector<Bus> eventInputs;
  std::vector<Bus> eventOutputs;

  std::vector<Bus>* Find(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction);
  const std::vector<Bus>* Find(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction) const;
};

// Number of speakers an arrangement names.
int ChannelCount(SpeakerArrangement arrangement);

// How the plug-in names and arranges its busses. Supplied by the plug-in beside MakePlug: the
// wrapper keeps the lists and answers the host from them.

// Builds the busses when the host initialises the component.
void InitializeBusses(const IPlugInstance& plug, BusLists& busses);

// The host's speaker-arrangement request; true when the plug-in accepts it (the busses may be
// rebuilt from it).
bool SetBusArrangements(IPlugInstance& plug, BusLists& busses, const SpeakerArrangement* inputs, int nInputs,
                        const SpeakerArrangement* outputs, int nOutputs);

} // namespace velquin::vst3
