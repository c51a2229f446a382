#include "formats/vst3/Vst3Busses.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/IPlugInstance.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace velquin::vst3 {
namespace {

using namespace Steinberg;

// These hosts send arrangement requests that they do not expect to change the busses: a
// matching request is accepted and the busses keep what they had.
bool KeepsBussesOnArrangementRequest(int hostId)
{
  constexpr int kArdour = 28;
  constexpr int kMixbus32C = 50;
  return hostId == kArdour || hostId == kMixbus32C;
}

// The names are plain ASCII: widen unit by unit.
std::u16string WidenAscii(const char* text)
{
  std::u16string wide;
  for (const char* c = text; *c; ++c)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
  return wide;
}

Bus MakeAudioBus(const char* pattern, int index, int firstChannel, SpeakerArrangement arrangement)
{
  const int nChannels = ChannelCount(arrangement);
  Bus bus;
  bus.name = MakeBusName(pattern, index + 1, firstChannel, firstChannel + nChannels - 1);
  bus.arrangement = arrangement;
  bus.channelCount = nChannels;
  bus.busType = index == 0 ? Vst::kMain : Vst::kAux;
  bus.flags = index == 0 ? Vst::BusInfo::kDefaultActive : 0;
  bus.active = index == 0;
  return bus;
}

// Appends one bus per arrangement; channel numbers run on from one bus to the next.
void AddAudioBusses(std::vector<Bus>& list, const char* pattern, const SpeakerArrangement* arrangements, int count)
{
  int firstChannel = 1;
  for (int i = 0; i < count; ++i)
  {
    list.push_back(MakeAudioBus(pattern, i, firstChannel, arrangements[i]));
    firstChannel += ChannelCount(arrangements[i]);
  }
}

// The configuration with the most busses on one side; later ones win a tie.
const IOConfig& WidestConfig(const std::vector<IOConfig>& configs, bool inputs)
{
  size_t best = 0;
  for (size_t i = 0; i < configs.size(); ++i)
  {
    const size_t count = inputs ? configs[i].inputBusChannels.size() : configs[i].outputBusChannels.size();
    const size_t bestCount = inputs ? configs[best].inputBusChannels.size() : configs[best].outputBusChannels.size();
    if (count >= bestCount)
      best = i;
  }
  return configs[best];
}

std::vector<SpeakerArrangement> ArrangementsFor(const std::vector<int>& busChannels)
{
  std::vector<SpeakerArrangement> arrangements;
  for (int channels : busChannels)
    arrangements.push_back(ArrangementForChannels(channels));
  return arrangements;
}

Bus MakeEventBus(const char* name)
{
  Bus bus;
  bus.name = WidenAscii(name);
  bus.channelCount = 1;
  bus.busType = Vst::kMain;
  bus.flags = Vst::BusInfo::kDefaultActive;
  bus.active = true;
  return bus;
}

bool SideMatches(const std::vector<int>& busChannels, const SpeakerArrangement* requested, int count)
{
  if (count < 0 || static_cast<size_t>(count) != busChannels.size())
    return false;
  for (int j = 0; j < count; ++j)
    if (ChannelCount(requested[j]) != busChannels[static_cast<size_t>(j)])
      return false;
  return true;
}

} // namespace

SpeakerArrangement ArrangementForChannels(int nChannels)
{
  if (nChannels <= 0)
    return Vst::SpeakerArr::kEmpty;
  if (nChannels == 1)
    return Vst::SpeakerArr::kMono;
  if (nChannels == 2)
    return Vst::SpeakerArr::kStereo;
  if (nChannels >= 64)
    return ~SpeakerArrangement{0};
  return (SpeakerArrangement{1} << nChannels) - 1;
}

std::u16string MakeBusName(const char* pattern, int busNumber, int firstChannel, int lastChannel)
{
  char text[128];
  std::snprintf(text, sizeof(text), pattern, busNumber, firstChannel, lastChannel);
  return WidenAscii(text);
}

void InitializeBusses(const IPlugInstance& plug, BusLists& busses)
{
  busses = BusLists{};
  const std::vector<IOConfig>& configs = plug.GetIOConfigs();
  if (!configs.empty())
  {
    const auto inputs = ArrangementsFor(WidestConfig(configs, true).inputBusChannels);
    const auto outputs = ArrangementsFor(WidestConfig(configs, false).outputBusChannels);
    AddAudioBusses(busses.audioInputs, "Input %d (%d-%d)", inputs.data(), static_cast<int>(inputs.size()));
    AddAudioBusses(busses.audioOutputs, "Output %d (%d-%d)", outputs.data(), static_cast<int>(outputs.size()));
  }

  const bool isMidiEffect = plug.GetConfig().plugType == 2;
  size_t mostOutputBusses = 0;
  for (const IOConfig& config : configs)
    mostOutputBusses = std::max(mostOutputBusses, config.outputBusChannels.size());
  if (isMidiEffect && mostOutputBusses == 0)
  {
    Bus dummy;
    dummy.name = WidenAscii("Dummy Output");
    dummy.arrangement = Vst::SpeakerArr::kEmpty;
    dummy.busType = Vst::kMain;
    dummy.flags = 0;
    busses.audioOutputs.push_back(dummy);
  }

  if (plug.DoesMIDIIn())
    busses.eventInputs.push_back(MakeEventBus("MIDI Input"));
  if (plug.DoesMIDIOut())
    busses.eventOutputs.push_back(MakeEventBus("MIDI Output"));
}

bool SetBusArrangements(IPlugInstance& plug, BusLists& busses, const SpeakerArrangement* inputs, int nInputs,
                        const SpeakerArrangement* outputs, int nOutputs)
{
  plug.SetChannelConnections(0, 0);

  if (FindMatchingIOConfig(plug.GetIOConfigs(), inputs, nInputs, outputs, nOutputs) < 0)
    return false;
  if (KeepsBussesOnArrangementRequest(plug.GetHost()))
    return true;

  busses.audioInputs.clear();
  busses.audioOutputs.clear();
  AddAudioBusses(busses.audioInputs, "Input %d (%d-%d)", inputs, nInputs);
  AddAudioBusses(busses.audioOutputs, "Output %d (%d-%d)", outputs, nOutputs);
  return true;
}

int FindMatchingIOConfig(const std::vector<IOConfig>& configs, const SpeakerArrangement* inputs, int nInputs,
                         const SpeakerArrangement* outputs, int nOutputs)
{
  if ((nInputs > 0 && !inputs) || (nOutputs > 0 && !outputs))
    return -1;
  for (size_t i = 0; i < configs.size(); ++i)
  {
    if (SideMatches(configs[i].inputBusChannels, inputs, nInputs) &&
        SideMatches(configs[i].outputBusChannels, outputs, nOutputs))
      return static_cast<int>(i);
  }
  return -1;
}

} // namespace velquin::vst3
