#pragma once

#include <string>
#include <vector>

#include "framework/core/IPlugProcessor.h"
#include "framework/vst3/Vst3BusLists.h"

namespace velquin::vst3 {

// The arrangement the plug-in offers for a bus of n channels: mono and stereo as usual; other
// counts name the first n speakers.
SpeakerArrangement ArrangementForChannels(int nChannels);

// "Input 1 (1-2)": pattern with the bus number, its first and its last channel (all from 1).
std::u16string MakeBusName(const char* pattern, int busNumber, int firstChannel, int lastChannel);

// Index of the first configuration whose busses have the requested speaker counts, or -1.
int FindMatchingIOConfig(const std::vector<IOConfig>& configs, const SpeakerArrangement* inputs, int nInputs,
                         const SpeakerArrangement* outputs, int nOutputs);

} // namespace velquin::vst3
