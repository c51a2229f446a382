#include <gtest/gtest.h>

#include <vector>

#include "formats/vst3/Vst3Busses.h"
#include "framework/core/IPlugInstance.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace velquin::vst3 {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst::SpeakerArr;

IPlugConfig ConfigWith(const char* channelIO, int plugType = 0, bool midiIn = false, bool midiOut = false)
{
  IPlugConfig config;
  config.channelIOStr = channelIO;
  config.plugType = plugType;
  config.plugDoesMidiIn = midiIn;
  config.plugDoesMidiOut = midiOut;
  return config;
}

class BusPlug final : public IPlugInstance
{
public:
  explicit BusPlug(const IPlugConfig& config) : IPlugInstance(config, InstanceInfo{kAPIVST3, nullptr}) {}
  void IdentifyHost(const char* name) { SetHost(name, 0); }
};

struct ExpectedBus
{
  std::u16string name;
  Vst::SpeakerArrangement arrangement;
  Vst::BusType type;
  int32_t flags;
};

void ExpectBusses(const std::vector<Bus>& actual, const std::vector<ExpectedBus>& expected)
{
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
  {
    SCOPED_TRACE(testing::Message() << "bus " << i);
    EXPECT_EQ(actual[i].name, expected[i].name);
    EXPECT_EQ(actual[i].arrangement, expected[i].arrangement);
    EXPECT_EQ(actual[i].busType, expected[i].type);
    EXPECT_EQ(actual[i].flags, expected[i].flags);
  }
}

constexpr int32_t kActive = Vst::BusInfo::kDefaultActive;

TEST(Vst3Busses, MonoAndStereoConfigurationsGiveOneStereoBusEachWay)
{
  BusPlug plug(ConfigWith("1-1 2-2"));
  BusLists busses;
  InitializeBusses(plug, busses);
  ExpectBusses(busses.audioInputs, {{u"Input 1 (1-2)", kStereo, Vst::kMain, kActive}});
  ExpectBusses(busses.audioOutputs, {{u"Output 1 (1-2)", kStereo, Vst::kMain, kActive}});
  EXPECT_TRUE(busses.eventInputs.empty());
  EXPECT_TRUE(busses.eventOutputs.empty());
}

TEST(Vst3Busses, ChannelNumbersRunOnFromBusToBusAndLaterConfigurationsWinTies)
{
  // Inputs from the first configuration (two busses); outputs tie at one bus, so the second.
  BusPlug plug(ConfigWith("2.2-2 1-1"));
  BusLists busses;
  InitializeBusses(plug, busses);
  ExpectBusses(busses.audioInputs, {{u"Input 1 (1-2)", kStereo, Vst::kMain, kActive},
                                    {u"Input 2 (3-4)", kStereo, Vst::kAux, 0}});
  ExpectBusses(busses.audioOutputs, {{u"Output 1 (1-1)", kMono, Vst::kMain, kActive}});
}

TEST(Vst3Busses, MidiEffectWithoutAudioOutputsGetsADummyOutputAndEventBusses)
{
  // One mono input and no output bus in any configuration.
  BusPlug plug(ConfigWith("1-", 2, true, true));
  BusLists busses;
  InitializeBusses(plug, busses);
  ExpectBusses(busses.audioOutputs, {{u"Dummy Output", kEmpty, Vst::kMain, 0}});
  ASSERT_EQ(busses.eventInputs.size(), 1u);
  EXPECT_EQ(busses.eventInputs[0].name, u"MIDI Input");
  EXPECT_EQ(busses.eventInputs[0].channelCount, 1);
  EXPECT_EQ(busses.eventInputs[0].flags, kActive);
  ASSERT_EQ(busses.eventOutputs.size(), 1u);
  EXPECT_EQ(busses.eventOutputs[0].name, u"MIDI Output");
}

TEST(Vst3Busses, MatchingComparesSpeakerCountsOnly)
{
  const std::vector<IOConfig> configs = ParseChannelIO("1-1 2-2");
  const Vst::SpeakerArrangement leftCentre = Vst::kSpeakerL | Vst::kSpeakerC;
  struct Case
  {
    std::vector<Vst::SpeakerArrangement> inputs;
    std::vector<Vst::SpeakerArrangement> outputs;
    int expected;
  };
  const Case cases[] = {
    {{kMono}, {kMono}, 0},          {{kStereo}, {kStereo}, 1},  {{leftCentre}, {kStereo}, 1},
    {{kMono}, {kStereo}, -1},       {{kStereo, kStereo}, {kStereo}, -1},
    {{k51}, {k51}, -1},             {{}, {}, -1},               {{kStereo}, {}, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindMatchingIOConfig(configs, c.inputs.data(), static_cast<int>(c.inputs.size()), c.outputs.data(),
                                   static_cast<int>(c.outputs.size())),
              c.expected);
}

TEST(Vst3Busses, AcceptedRequestRebuildsTheBussesFromTheRequest)
{
  BusPlug plug(ConfigWith("2-2.2 1-1"));
  BusLists busses;
  InitializeBusses(plug, busses);
  const Vst::SpeakerArrangement in[] = {kStereo};
  const Vst::SpeakerArrangement out[] = {kStereo, Vst::kSpeakerL | Vst::kSpeakerR};
  ASSERT_TRUE(SetBusArrangements(plug, busses, in, 1, out, 2));
  ExpectBusses(busses.audioInputs, {{u"Input 1 (1-2)", kStereo, Vst::kMain, kActive}});
  ExpectBusses(busses.audioOutputs, {{u"Output 1 (1-2)", kStereo, Vst::kMain, kActive},
                                     {u"Output 2 (3-4)", kStereo, Vst::kAux, 0}});
}

TEST(Vst3Busses, RefusedRequestKeepsTheBussesButDisconnectsTheChannels)
{
  BusPlug plug(ConfigWith("1-1 2-2"));
  BusLists busses;
  InitializeBusses(plug, busses);
  plug.SetChannelConnections(2, 2);
  const Vst::SpeakerArrangement in[] = {kMono};
  const Vst::SpeakerArrangement out[] = {kStereo};
  EXPECT_FALSE(SetBusArrangements(plug, busses, in, 1, out, 1));
  ExpectBusses(busses.audioInputs, {{u"Input 1 (1-2)", kStereo, Vst::kMain, kActive}});
  EXPECT_EQ(plug.NInChansConnected(), 0);
  EXPECT_EQ(plug.NOutChansConnected(), 0);
}

TEST(Vst3Busses, ArdourAndMixbusAcceptMatchingRequestsWithoutRebuilding)
{
  for (const char* host : {"Ardour", "Mixbus32C"})
  {
    SCOPED_TRACE(host);
    BusPlug plug(ConfigWith("1-1 2-2"));
    plug.IdentifyHost(host);
    BusLists busses;
    InitializeBusses(plug, busses);
    const Vst::SpeakerArrangement mono[] = {kMono};
    EXPECT_TRUE(SetBusArrangements(plug, busses, mono, 1, mono, 1));
    ExpectBusses(busses.audioInputs, {{u"Input 1 (1-2)", kStereo, Vst::kMain, kActive}});
    const Vst::SpeakerArrangement surround[] = {k51};
    EXPECT_FALSE(SetBusArrangements(plug, busses, surround, 1, surround, 1));
  }
}

} // namespace
} // namespace velquin::vst3
