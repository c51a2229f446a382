#pragma once

#include <string>
#include <vector>

#include "framework/core/IPlugProcessor.h"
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

// The arrangement the plug-in offers for a bus of n channels: mono and stereo as usual; other
// counts name the first n speakers.
SpeakerArrangement ArrangementForChannels(int nChannels);

// "Input 1 (1-2)": pattern with the bus number, its first and its last channel (all from 1).
std::u16string MakeBusName(const char* pattern, int busNumber, int firstChannel, int lastChannel);

// Builds the busses when the host initialises the component: the configuration with the most
// input busses gives the inputs, the one with the most output busses the outputs (the later
// configuration on a tie).
void InitializeBusses(const IPlugInstance& plug, BusLists& busses);

// The host's speaker-arrangement request. True when one of the plug-in's channel configurations
// fits it; the busses are then rebuilt from the request, except for the hosts that expect them
// to stay as they were.
bool SetBusArrangements(IPlugInstance& plug, BusLists& busses, const SpeakerArrangement* inputs, int nInputs,
                        const SpeakerArrangement* outputs, int nOutputs);

// Index of the first configuration whose busses have the requested speaker counts, or -1.
int FindMatchingIOConfig(const std::vector<IOConfig>& configs, const SpeakerArrangement* inputs, int nInputs,
                         const SpeakerArrangement* outputs, int nOutputs);

} // namespace velquin::vst3
