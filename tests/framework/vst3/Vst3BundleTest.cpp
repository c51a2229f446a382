// The deliverable as a host meets it: loaded through its module entry, instances made by its
// factory, driven through the VST3 interfaces only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>

#include "tests/support/ScopedDataHome.h"
#include "Vst3TestHost.h"
#include "framework/core/IPlugConstants.h"
#include "framework/vst3/IPlugVST3.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "pslextensions/ipslgainreduction.h"

namespace velquin {
namespace {

using namespace Steinberg;
using namespace velquin::testhost;

constexpr Vst::ParamID kBypassId = 0x10000;
// Parameter indices of the plug-in (the VST3 parameter IDs).
constexpr Vst::ParamID kOsModeId = 2;
constexpr Vst::ParamID kGainId = 3;
constexpr Vst::ParamID kLookAheadId = 7;
constexpr Vst::ParamID kCeilingId = 8;
constexpr Vst::ParamID kChannelLinkId = 10;
constexpr int kNumPluginParams = 16;

// Points the plug-in's data folder at the test area, never at the user's.
void UseTestDataFolder()
{
  const std::filesystem::path folder = std::filesystem::path(VELQUIN_TEST_TMP) / "vst3-bundle-xdg";
  std::filesystem::create_directories(folder);
  velquin::test::PointDataHomeAt(folder.string());
}

// One plug-in instance with the three interfaces a host uses.
struct Instance
{
  explicit Instance(FUnknown* context)
  {
    component = Bundle::Get().CreateComponent();
    if (!component)
      return;
    processor = Query<Vst::IAudioProcessor>(component);
    controller = Query<Vst::IEditController>(component);
    initialized = component->initialize(context) == kResultOk;
    if (controller)
      controller->setComponentHandler(&handler);
  }

  ~Instance()
  {
    if (!component)
      return;
    if (controller)
      controller->setComponentHandler(nullptr);
    component->terminate();
    if (controller)
      controller->release();
    if (processor)
      processor->release();
    component->release();
  }

  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool Ready() const { return component && processor && controller && initialized; }

  // The bundle's component is the framework's wrapper object, built from the same headers: the
  // test host looks inside it to check what the plug-in made of the host's calls.
  IPlugVST3& Wrapper() const { return *static_cast<IPlugVST3*>(component); }

  void Setup(double sampleRate, int maxBlock, int32 sampleSize = Vst::kSample32)
  {
    Vst::ProcessSetup setup{Vst::kRealtime, sampleSize, maxBlock, sampleRate};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
  }

  void Start(double sampleRate = 48000.0, int maxBlock = 512, int32 sampleSize = Vst::kSample32)
  {
    Setup(sampleRate, maxBlock, sampleSize);
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);
  }

  void Stop()
  {
    processor->setProcessing(false);
    component->setActive(false);
  }

  // One block of silence that carries the given parameter changes.
  void Deliver(ParameterChanges& changes, int32 sampleSize = Vst::kSample32)
  {
    if (sampleSize == Vst::kSample64)
    {
      AudioBlock<double> block(2, 64, false);
      ASSERT_EQ(processor->process(block.Data(&changes)), kResultOk);
    }
    else
    {
      AudioBlock<float> block(2, 64, false);
      ASSERT_EQ(processor->process(block.Data(&changes)), kResultOk);
    }
  }

  std::vector<uint8_t> SaveState()
  {
    MemoryStream stream;
    EXPECT_EQ(component->getState(&stream), kResultOk);
    return stream.Bytes();
  }

  uint32 RefCount()
  {
    component->addRef();
    return component->release();
  }

  Vst::IComponent* component = nullptr;
  Vst::IAudioProcessor* processor = nullptr;
  Vst::IEditController* controller = nullptr;
  ComponentHandler handler;
  bool initialized = false;
};

class Vst3BundleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    UseTestDataFolder();
    ASSERT_TRUE(Bundle::Get().Loaded()) << Bundle::Get().Error();
  }

  HostApplication reaper{u"REAPER"};
  BareContext bareContext;
};

std::string Narrow(const Vst::TChar* text)
{
  std::string result;
  for (; *text; ++text)
    result.push_back(static_cast<char>(*text));
  return result;
}

int32_t LastWord(const std::vector<uint8_t>& bytes)
{
  int32_t value = 0;
  std::memcpy(&value, bytes.data() + bytes.size() - 4, 4);
  return value;
}

//--- module and factory -----------------------------------------------------------------------

TEST_F(Vst3BundleTest, ExportsTheModuleEntryPoints)
{
  for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit", "InitDll", "ExitDll"})
    EXPECT_NE(Bundle::Get().Symbol(name), nullptr) << name;
}

TEST_F(Vst3BundleTest, FactoryDescribesOneDynamicsEffectClass)
{
  IPluginFactory* factory = Bundle::Get().Factory();
  ASSERT_EQ(factory->countClasses(), 1);

  PFactoryInfo factoryInfo{};
  ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
  EXPECT_STREQ(factoryInfo.vendor, "Corvanthe");

  auto* factory2 = Query<IPluginFactory2>(factory);
  ASSERT_NE(factory2, nullptr);
  PClassInfo2 info{};
  ASSERT_EQ(factory2->getClassInfo2(0, &info), kResultOk);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.subCategories, "Fx|Dynamics");
  EXPECT_STREQ(info.name, "Velquin");
  EXPECT_STREQ(info.vendor, "Corvanthe");
  EXPECT_STREQ(info.version, "2.1.15");
  EXPECT_STREQ(info.sdkVersion, "VST 3.6.13");
  EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
  // From the manufacturer code "CRVN" and the plug-in code "ZK57".
  EXPECT_TRUE(FUID::fromTUID(info.cid) == FUID(0x4352564E, 0x5A4B3537, 0x56535433, 0x436F6D70));
  factory2->release();

  auto* factory3 = Query<IPluginFactory3>(factory);
  ASSERT_NE(factory3, nullptr);
  PClassInfoW wide{};
  ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
  EXPECT_EQ(ToU16(wide.name), u"Velquin");
  EXPECT_EQ(ToU16(wide.version), u"2.1.15");
  factory3->release();

  PClassInfo beyond{};
  EXPECT_NE(factory->getClassInfo(1, &beyond), kResultOk);
}

TEST_F(Vst3BundleTest, FactoryRefusesAnUnknownClass)
{
  TUID unknown = {1, 2, 3};
  void* object = &unknown;
  EXPECT_NE(Bundle::Get().Factory()->createInstance(unknown, Vst::IComponent::iid.toTUID(), &object), kResultOk);
  EXPECT_EQ(object, nullptr);
}

//--- host identification ----------------------------------------------------------------------

TEST_F(Vst3BundleTest, HostNamedReaperIsIdentifiedAsOne)
{
  Instance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  EXPECT_EQ(instance.Wrapper().GetPlug().GetHost(), 1);
  EXPECT_EQ(instance.Wrapper().GetPlug().GetHostVersion(), 0u);
}

TEST_F(Vst3BundleTest, ContextWithoutHostApplicationLeavesHostUnidentified)
{
  Instance instance(&bareContext);
  ASSERT_TRUE(instance.Ready());
  EXPECT_EQ(instance.Wrapper().GetPlug().GetHost(), kHostUninit);
}

TEST_F(Vst3BundleTest, InstanceHoldsTheHostContextUntilTerminate)
{
  const uint32 before = reaper.RefCount();
  {
    Instance instance(&reaper);
    ASSERT_TRUE(instance.Ready());
    EXPECT_GT(reaper.RefCount(), before);
  }
  EXPECT_EQ(reaper.RefCount(), before);
}

//--- busses -----------------------------------------------------------------------------------

struct BusView
{
  std::u16string name;
  int32 channels;
  Vst::BusType type;
  uint32 flags;
  Vst::SpeakerArrangement arrangement;
};

BusView ReadBus(Instance& instance, Vst::BusDirection direction)
{
  Vst::BusInfo info{};
  EXPECT_EQ(instance.component->getBusInfo(Vst::kAudio, direction, 0, info), kResultOk);
  Vst::SpeakerArrangement arrangement = 0;
  EXPECT_EQ(instance.processor->getBusArrangement(direction, 0, arrangement), kResultOk);
  return {ToU16(info.name), info.channelCount, info.busType, info.flags, arrangement};
}

TEST_F(Vst3BundleTest, InitialisedComponentHasOneStereoBusEachWay)
{
  Instance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  EXPECT_EQ(instance.component->getBusCount(Vst::kAudio, Vst::kInput), 1);
  EXPECT_EQ(instance.component->getBusCount(Vst::kAudio, Vst::kOutput), 1);
  EXPECT_EQ(instance.component->getBusCount(Vst::kEvent, Vst::kInput), 0);
  EXPECT_EQ(instance.component->getBusCount(Vst::kEvent, Vst::kOutput), 0);

  const BusView in = ReadBus(instance, Vst::kInput);
  EXPECT_EQ(in.name, u"Input 1 (1-2)");
  EXPECT_EQ(in.channels, 2);
  EXPECT_EQ(in.type, Vst::kMain);
  EXPECT_EQ(in.flags, static_cast<uint32>(Vst::BusInfo::kDefaultActive));
  EXPECT_EQ(in.arrangement, Vst::SpeakerArr::kStereo);

  const BusView out = ReadBus(instance, Vst::kOutput);
  EXPECT_EQ(out.name, u"Output 1 (1-2)");
  EXPECT_EQ(out.channels, 2);
  EXPECT_EQ(out.type, Vst::kMain);
  EXPECT_EQ(out.flags, static_cast<uint32>(Vst::BusInfo::kDefaultActive));
  EXPECT_EQ(out.arrangement, Vst::SpeakerArr::kStereo);

  Vst::BusInfo info{};
  EXPECT_NE(instance.component->getBusInfo(Vst::kAudio, Vst::kInput, 1, info), kResultOk);
}

struct ArrangementRequest
{
  const char* what;
  std::vector<Vst::SpeakerArrangement> inputs;
  std::vector<Vst::SpeakerArrangement> outputs;
  tresult answer;
  // Busses afterwards (the request refused: the earlier stereo busses).
  std::u16string inputName;
  std::u16string outputName;
  Vst::SpeakerArrangement inputArrangement;
  Vst::SpeakerArrangement outputArrangement;
};

const Vst::SpeakerArrangement kLeftCentre = Vst::kSpeakerL | Vst::kSpeakerC;

std::vector<ArrangementRequest> RequestCases()
{
  using namespace Vst::SpeakerArr;
  return {
    {"stereo in, stereo out", {kStereo}, {kStereo}, kResultOk, u"Input 1 (1-2)", u"Output 1 (1-2)", kStereo, kStereo},
    {"mono in, mono out", {kMono}, {kMono}, kResultOk, u"Input 1 (1-1)", u"Output 1 (1-1)", kMono, kMono},
    {"left and centre count as two speakers", {kLeftCentre}, {kLeftCentre}, kResultOk, u"Input 1 (1-2)",
     u"Output 1 (1-2)", kLeftCentre, kLeftCentre},
    {"mono in, stereo out", {kMono}, {kStereo}, kResultFalse, u"Input 1 (1-2)", u"Output 1 (1-2)", kStereo, kStereo},
    {"two input busses", {kStereo, kStereo}, {kStereo}, kResultFalse, u"Input 1 (1-2)", u"Output 1 (1-2)", kStereo,
     kStereo},
    {"5.1 in and out", {k51}, {k51}, kResultFalse, u"Input 1 (1-2)", u"Output 1 (1-2)", kStereo, kStereo},
    {"no busses", {}, {}, kResultFalse, u"Input 1 (1-2)", u"Output 1 (1-2)", kStereo, kStereo},
  };
}

TEST_F(Vst3BundleTest, SpeakerArrangementRequestsRebuildMatchingBussesAndRefuseOthers)
{
  for (ArrangementRequest request : RequestCases())
  {
    SCOPED_TRACE(request.what);
    Instance instance(&reaper);
    ASSERT_TRUE(instance.Ready());
    EXPECT_EQ(instance.processor->setBusArrangements(request.inputs.data(), static_cast<int32>(request.inputs.size()),
                                                     request.outputs.data(), static_cast<int32>(request.outputs.size())),
              request.answer);
    const BusView in = ReadBus(instance, Vst::kInput);
    const BusView out = ReadBus(instance, Vst::kOutput);
    EXPECT_EQ(in.name, request.inputName);
    EXPECT_EQ(out.name, request.outputName);
    EXPECT_EQ(in.arrangement, request.inputArrangement);
    EXPECT_EQ(out.arrangement, request.outputArrangement);
    EXPECT_EQ(in.type, Vst::kMain);
    EXPECT_EQ(in.flags, static_cast<uint32>(Vst::BusInfo::kDefaultActive));
    EXPECT_EQ(instance.component->getBusCount(Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ(instance.component->getBusCount(Vst::kAudio, Vst::kOutput), 1);
  }
}

TEST_F(Vst3BundleTest, ArdourAndMixbusKeepTheirBussesOnAMatchingRequest)
{
  for (const char16_t* hostName : {u"Ardour 8.1", u"Mixbus32C 9"})
  {
    HostApplication host{hostName};
    Instance instance(&host);
    ASSERT_TRUE(instance.Ready());
    ASSERT_TRUE(instance.Wrapper().GetPlug().GetHost() == 28 || instance.Wrapper().GetPlug().GetHost() == 50);

    Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
    EXPECT_EQ(instance.processor->setBusArrangements(&mono, 1, &mono, 1), kResultOk);
    EXPECT_EQ(ReadBus(instance, Vst::kInput).name, u"Input 1 (1-2)");
    EXPECT_EQ(ReadBus(instance, Vst::kInput).arrangement, Vst::SpeakerArr::kStereo);
    EXPECT_EQ(ReadBus(instance, Vst::kOutput).name, u"Output 1 (1-2)");

    Vst::SpeakerArrangement surround = Vst::SpeakerArr::k51;
    EXPECT_EQ(instance.processor->setBusArrangements(&surround, 1, &surround, 1), kResultFalse);
  }
}

//--- parameters -------------------------------------------------------------------------------

TEST_F(Vst3BundleTest, DeclaresThePluginParametersAndTheBypass)
{
  Instance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  ASSERT_EQ(instance.controller->getParameterCount(), kNumPluginParams + 1);

  struct Expected
  {
    int index;
    const char* title;
    const char* units;
    int32 stepCount;
    bool automatable;
  };
  const Expected expected[] = {
    {0, "GUI Scale", "", 0, false},  {2, "OS Mode", "", 4, false},       {3, "Gain", "dB", 0, true},
    {7, "Look Ahead", "", 1, false}, {8, "Ceiling", "dBFS", 0, true},    {10, "Channel Link", "%", 0, true},
    {11, "Meter Mode", "", 2, true}, {15, "Online Update Check", "", 1, false},
  };
  for (const Expected& e : expected)
  {
    SCOPED_TRACE(e.title);
    Vst::ParameterInfo info{};
    ASSERT_EQ(instance.controller->getParameterInfo(e.index, info), kResultOk);
    EXPECT_EQ(info.id, static_cast<Vst::ParamID>(e.index));
    EXPECT_EQ(Narrow(info.title), e.title);
    EXPECT_EQ(Narrow(info.units), e.units);
    EXPECT_EQ(info.stepCount, e.stepCount);
    EXPECT_EQ((info.flags & Vst::ParameterInfo::kCanAutomate) != 0, e.automatable);
    EXPECT_EQ(info.flags & Vst::ParameterInfo::kIsBypass, 0);
  }

  // Ceiling runs from -24 to 0 dB with its default at the top.
  Vst::ParameterInfo ceiling{};
  ASSERT_EQ(instance.controller->getParameterInfo(kCeilingId, ceiling), kResultOk);
  EXPECT_DOUBLE_EQ(ceiling.defaultNormalizedValue, 1.0);

  Vst::ParameterInfo bypass{};
  ASSERT_EQ(instance.controller->getParameterInfo(kNumPluginParams, bypass), kResultOk);
  EXPECT_EQ(bypass.id, kBypassId);
  EXPECT_EQ(bypass.stepCount, 1);
  EXPECT_NE(bypass.flags & Vst::ParameterInfo::kIsBypass, 0);
  EXPECT_NE(bypass.flags & Vst::ParameterInfo::kCanAutomate, 0);

  Vst::ParameterInfo none{};
  EXPECT_NE(instance.controller->getParameterInfo(kNumPluginParams + 1, none), kResultOk);
}

TEST_F(Vst3BundleTest, ConvertsParameterValuesToTextAndBack)
{
  Instance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  Vst::IEditController& controller = *instance.controller;

  Vst::String128 text{};
  // OS Mode: five choices, 0.25 is the second.
  ASSERT_EQ(controller.getParamStringByValue(kOsModeId, 0.25, text), kResultOk);
  EXPECT_EQ(ToU16(text), u"2x");
  // Gain: 0 to 24 dB on a square curve, so half way is 24 * 0.5^2 = 6 dB.
  ASSERT_EQ(controller.getParamStringByValue(kGainId, 0.5, text), kResultOk);
  EXPECT_EQ(ToU16(text), u"6.00");
  EXPECT_DOUBLE_EQ(controller.normalizedParamToPlain(kGainId, 0.5), 6.0);
  EXPECT_DOUBLE_EQ(controller.plainParamToNormalized(kGainId, 6.0), 0.5);
  ASSERT_EQ(controller.getParamStringByValue(kBypassId, 1.0, text), kResultOk);
  EXPECT_EQ(ToU16(text), u"On");

  Vst::ParamValue value = -1.0;
  Vst::TChar fourTimes[] = {u'4', u'x', 0};
  ASSERT_EQ(controller.getParamValueByString(kOsModeId, fourTimes, value), kResultOk);
  EXPECT_DOUBLE_EQ(value, 0.5);
  Vst::TChar sixDb[] = {u'6', u'.', u'0', 0};
  ASSERT_EQ(controller.getParamValueByString(kGainId, sixDb, value), kResultOk);
  EXPECT_DOUBLE_EQ(value, 0.5);
  Vst::TChar nonsense[] = {u'l', u'o', u'u', u'd', 0};
  EXPECT_NE(controller.getParamValueByString(kGainId, nonsense, value), kResultOk);
  EXPECT_NE(controller.getParamStringByValue(12345, 0.5, text), kResultOk);
}

//--- processing -------------------------------------------------------------------------------

TEST_F(Vst3BundleTest, ParameterChangesReachThePluginInsideProcessingInBothSampleSizes)
{
  for (int32 sampleSize : {Vst::kSample32, Vst::kSample64})
  {
    SCOPED_TRACE(sampleSize == Vst::kSample32 ? "32-bit" : "64-bit");
    Instance instance(&reaper);
    ASSERT_TRUE(instance.Ready());
    ASSERT_EQ(instance.processor->canProcessSampleSize(sampleSize), kResultTrue);
    instance.Start(48000.0, 512, sampleSize);

    // Several points: the block takes the last one.
    ParameterChanges changes;
    changes.Add(kGainId, 0, 0.25);
    changes.Add(kGainId, 32, 0.5);
    changes.Add(kChannelLinkId, 10, 0.3);
    instance.Deliver(changes, sampleSize);

    IPlugInstance& plug = instance.Wrapper().GetPlug();
    EXPECT_DOUBLE_EQ(plug.GetParam(kGainId)->Value(), 6.0);
    EXPECT_DOUBLE_EQ(plug.GetParam(kChannelLinkId)->Value(), 30.0);
    EXPECT_DOUBLE_EQ(instance.controller->getParamNormalized(kGainId), 0.5);
    EXPECT_FALSE(plug.GetBypassed());

    ParameterChanges bypassOn;
    bypassOn.Add(kBypassId, 0, 1.0);
    instance.Deliver(bypassOn, sampleSize);
    EXPECT_TRUE(plug.GetBypassed());
    EXPECT_DOUBLE_EQ(instance.controller->getParamNormalized(kBypassId), 1.0);
    instance.Stop();
  }
}

TEST_F(Vst3BundleTest, ProcessingGivesFiniteAudioOnEveryOutputChannel)
{
  Instance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  instance.Start(44100.0, 256);
  AudioBlock<float> block(2, 1000, false); // longer than the announced block: split inside
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 1000; ++i)
      block.inputs[static_cast<size_t>(c)][static_cast<size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(i));
  for (auto& channel : block.outputs)
    std::fill(channel.begin(), channel.end(), std::nanf(""));
  ASSERT_EQ(instance.processor->process(block.Data()), kResultOk);
  for (const auto& channel : block.outputs)
    for (float sample : channel)
      ASSERT_TRUE(std::isfinite(sample));
  instance.Stop();
}

// Some hosts send every parameter they have touched again with every block, at the value they
// read from the plug-in, to the controller and inside processing.
TEST_F(Vst3BundleTest, EveryParameterSentBackWithEveryBlockAtTheValueItReadsLeavesTheSoundBitForBit)
{
  constexpr int kBlock = 256;
  constexpr int kBlocks = 160;
  constexpr Vst::ParamID kAttackId = 4, kReleaseId = 5, kAutoReleaseId = 6, kDriveId = 9, kLimitModeId = 12,
                         kSaturationId = 13;
  // A loud bass with a melody and bursts of noise-like chords, different in each channel.
  auto input = [](int channel, int frame) {
    const double t = frame / 48000.0;
    const double burst = (frame / 3000) % 3 == 0 ? 0.4 * std::sin(2.0 * std::numbers::pi * 1733.0 * t * (1.0 + t)) : 0.0;
    const double bass = 1.1 * std::sin(2.0 * std::numbers::pi * 43.0 * t);
    const double melody = 0.5 * std::sin(2.0 * std::numbers::pi * (channel ? 587.0 : 440.0) * t);
    return (channel ? 0.8 : 1.0) * bass + melody + burst;
  };
  for (double limitMode : {0.0, 1.0})
    for (double autoRelease : {0.0, 1.0})
    {
      SCOPED_TRACE(std::string(limitMode > 0.0 ? "Soft" : "Hard") + (autoRelease > 0.0 ? " auto release" : ""));
      std::vector<double> outputs[2][2];
      for (bool resend : {false, true})
      {
        Instance instance(&reaper);
        ASSERT_TRUE(instance.Ready());
        instance.Start(48000.0, kBlock, Vst::kSample64); // 64 bits hide no rounding step
        // Knob positions a user left in the editor; the limit mode only the editor can set.
        IPlugInstance& plug = instance.Wrapper().GetPlug();
        plug.SendParameterValueFromUI(kLimitModeId, limitMode);
        plug.SendParameterValueFromUI(kGainId, 0.6149);
        plug.SendParameterValueFromUI(kCeilingId, 0.9431);
        plug.SendParameterValueFromUI(kAttackId, 0.0376);
        plug.SendParameterValueFromUI(kReleaseId, 0.2912);

        std::vector<double>* out = outputs[resend ? 1 : 0];
        for (int block = 0; block < kBlocks; ++block)
        {
          ParameterChanges changes;
          if (block == 0)
          {
            changes.Add(kAutoReleaseId, 0, autoRelease);
            changes.Add(kDriveId, 0, 0.3);
            changes.Add(kChannelLinkId, 0, 0.55);
            changes.Add(kSaturationId, 0, 1.0);
          }
          else if (resend)
          {
            for (Vst::ParamID id = 0; id < kNumPluginParams; ++id)
            {
              const double value = instance.controller->getParamNormalized(id);
              instance.controller->setParamNormalized(id, value);
              changes.Add(id, 0, value);
            }
            changes.Add(kBypassId, 0, instance.controller->getParamNormalized(kBypassId));
          }
          AudioBlock<double> audio(2, kBlock, false);
          for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
              audio.inputs[static_cast<size_t>(c)][static_cast<size_t>(i)] = input(c, block * kBlock + i);
          ASSERT_EQ(instance.processor->process(audio.Data(&changes)), kResultOk);
          for (int c = 0; c < 2; ++c)
            out[c].insert(out[c].end(), audio.outputs[static_cast<size_t>(c)].begin(),
                          audio.outputs[static_cast<size_t>(c)].end());
        }
        instance.Stop();
      }
      for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < outputs[0][c].size(); ++i)
          ASSERT_EQ(outputs[1][c][i], outputs[0][c][i]) << "channel " << c << " frame " << i;
      EXPECT_GT(*std::max_element(outputs[0][0].begin(), outputs[0][0].end()), 0.3) << "the signal came through";
    }
}

//--- state ------------------------------------------------------------------------------------

TEST_F(Vst3BundleTest, StateRoundTripRestoresParametersAndBypass)
{
  for (bool bypassed : {false, true})
  {
    SCOPED_TRACE(bypassed ? "bypassed" : "active");
    std::vector<uint8_t> state;
    double gainNormalized = 0.0;
    {
      Instance source(&reaper);
      ASSERT_TRUE(source.Ready());
      source.Start();
      ParameterChanges changes;
      changes.Add(kGainId, 0, 0.75);
      changes.Add(kChannelLinkId, 0, 0.42);
      changes.Add(kBypassId, 0, bypassed ? 1.0 : 0.0);
      source.Deliver(changes);
      gainNormalized = source.controller->getParamNormalized(kGainId);
      state = source.SaveState();
      source.Stop();
    }
    ASSERT_GE(state.size(), 4u);
    // The bypass value closes the stream, right after the plug-in's chunk.
    EXPECT_EQ(LastWord(state), bypassed ? 1 : 0);

    Instance restored(&reaper);
    ASSERT_TRUE(restored.Ready());
    MemoryStream stream(state);
    ASSERT_EQ(restored.component->setState(&stream), kResultOk);
    stream.Rewind();
    EXPECT_EQ(restored.controller->setComponentState(&stream), kResultOk);
    EXPECT_DOUBLE_EQ(restored.controller->getParamNormalized(kGainId), gainNormalized);
    EXPECT_DOUBLE_EQ(restored.Wrapper().GetPlug().GetParam(kChannelLinkId)->Value(), 42.0);
    EXPECT_EQ(restored.Wrapper().GetPlug().GetBypassed(), bypassed);
    EXPECT_DOUBLE_EQ(restored.controller->getParamNormalized(kBypassId), bypassed ? 1.0 : 0.0);
  }
}

TEST_F(Vst3BundleTest, BypassValueIsFoundAfterStateChunksOfOddAndEvenLength)
{
  // Gain values of one and of two digits before the point make parameter texts of both
  // parities, so the chunk sometimes carries a padding byte and sometimes not.
  bool sawOdd = false;
  bool sawEven = false;
  for (double gainNormalized : {0.1, 0.3, 0.5, 0.7, 0.9, 1.0})
  {
    for (bool bypassed : {false, true})
    {
      SCOPED_TRACE(testing::Message() << "gain " << gainNormalized << (bypassed ? ", bypassed" : ""));
      std::vector<uint8_t> state;
      {
        Instance source(&reaper);
        ASSERT_TRUE(source.Ready());
        source.Start();
        ParameterChanges changes;
        changes.Add(kGainId, 0, gainNormalized);
        changes.Add(kBypassId, 0, bypassed ? 1.0 : 0.0);
        source.Deliver(changes);
        state = source.SaveState();
        source.Stop();
      }
      ASSERT_GE(state.size(), 12u);
      ASSERT_EQ(std::memcmp(state.data(), "RIFF", 4), 0);
      // Outer size from offset 8, padded to even: the chunk ends there and the bypass follows.
      uint32_t outerSize = 0;
      std::memcpy(&outerSize, state.data() + 4, 4);
      int32_t textLength = 0;
      std::memcpy(&textLength, state.data() + 28, 4);
      (textLength % 2 ? sawOdd : sawEven) = true;
      ASSERT_EQ(state.size(), 8u + outerSize + (outerSize % 2) + 4u);
      EXPECT_EQ(LastWord(state), bypassed ? 1 : 0);

      Instance restored(&reaper);
      ASSERT_TRUE(restored.Ready());
      MemoryStream stream(state);
      ASSERT_EQ(restored.component->setState(&stream), kResultOk);
      EXPECT_EQ(restored.Wrapper().GetPlug().GetBypassed(), bypassed);
      EXPECT_NEAR(restored.controller->getParamNormalized(kGainId), gainNormalized, 1e-3);
    }
  }
  EXPECT_TRUE(sawOdd);
  EXPECT_TRUE(sawEven);
}

TEST_F(Vst3BundleTest, StateWithoutItsBypassValueIsRefused)
{
  Instance source(&reaper);
  ASSERT_TRUE(source.Ready());
  std::vector<uint8_t> state = source.SaveState();
  state.resize(state.size() - 4);

  Instance restored(&reaper);
  ASSERT_TRUE(restored.Ready());
  MemoryStream cut(state);
  EXPECT_NE(restored.component->setState(&cut), kResultOk);
  MemoryStream empty;
  EXPECT_NE(restored.component->setState(&empty), kResultOk);
  MemoryStream garbage(std::vector<uint8_t>{'n', 'o', 'p', 'e', 0, 0, 0, 0});
  EXPECT_NE(restored.component->setState(&garbage), kResultOk);
  EXPECT_FALSE(restored.Wrapper().GetPlug().GetBypassed());
}

TEST_F(Vst3BundleTest, ControllerStateIsEmptyBecauseTheComponentStateHoldsEverything)
{
  Instance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  MemoryStream stream;
  EXPECT_EQ(instance.controller->getState(&stream), kResultOk);
  EXPECT_TRUE(stream.Bytes().empty());
  EXPECT_EQ(instance.controller->setState(&stream), kResultOk);
}

//--- interfaces and gain reduction --------------------------------------------------------------

TEST_F(Vst3BundleTest, AllInterfacesShareOneReferenceCount)
{
  Instance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  const uint32 before = instance.RefCount();

  auto* gainReduction = Query<Presonus::IGainReductionInfo>(instance.component);
  ASSERT_NE(gainReduction, nullptr);
  EXPECT_EQ(instance.RefCount(), before + 1);
  auto* midiMapping = Query<Vst::IMidiMapping>(instance.component);
  ASSERT_NE(midiMapping, nullptr);
  auto* infoListener = Query<Vst::ChannelContext::IInfoListener>(instance.controller);
  ASSERT_NE(infoListener, nullptr);
  EXPECT_EQ(instance.RefCount(), before + 3);

  EXPECT_EQ(gainReduction->release(), before + 2);
  midiMapping->release();
  infoListener->release();
  EXPECT_EQ(instance.RefCount(), before);
}

TEST_F(Vst3BundleTest, AnIdOffByOneByteIsNotTheGainReductionInterface)
{
  Instance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  const uint32 before = instance.RefCount();
  for (int byte = 0; byte < 16; ++byte)
  {
    TUID id;
    std::memcpy(id, Presonus::IGainReductionInfo::iid.toTUID(), sizeof(TUID));
    id[byte] = static_cast<char>(id[byte] ^ 0x01);
    void* object = &id;
    EXPECT_EQ(instance.component->queryInterface(id, &object), kNoInterface) << "byte " << byte;
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(instance.RefCount(), before);
}

TEST_F(Vst3BundleTest, GainReductionIsZeroWhileBypassedAndThePluginsFigureOtherwise)
{
  Instance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  instance.Start();
  AudioBlock<float> loud(2, 512, false);
  for (auto& channel : loud.inputs)
    std::fill(channel.begin(), channel.end(), 0.99f);
  ASSERT_EQ(instance.processor->process(loud.Data()), kResultOk);

  auto* gainReduction = Query<Presonus::IGainReductionInfo>(instance.component);
  ASSERT_NE(gainReduction, nullptr);
  EXPECT_EQ(gainReduction->getGainReductionValueInDb(), instance.Wrapper().GetPlug().GetGainReductionDb());

  ParameterChanges bypassOn;
  bypassOn.Add(kBypassId, 0, 0.75); // above one half counts as on
  instance.Deliver(bypassOn);
  EXPECT_EQ(gainReduction->getGainReductionValueInDb(), 0.0);
  gainReduction->release();
  instance.Stop();
}

//--- latency and lifecycle ----------------------------------------------------------------------

TEST_F(Vst3BundleTest, LatencyChangeIsReportedThroughTheRestartCall)
{
  Instance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  instance.Start();
  const uint32 before = instance.processor->getLatencySamples();
  instance.handler.restarts.clear();

  instance.Wrapper().GetPlug().SetLatency(static_cast<int>(before) + 100);

  ASSERT_EQ(instance.handler.restarts.size(), 1u);
  EXPECT_NE(instance.handler.restarts[0] & Vst::kLatencyChanged, 0);
  EXPECT_EQ(instance.processor->getLatencySamples(), before + 100);
  instance.Stop();
}

TEST_F(Vst3BundleTest, LookAheadChangeFromTheEditorReachesTheHostAtOnceWithoutIdleTime)
{
  Instance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  instance.Start(48000.0, 512);
  ASSERT_EQ(instance.processor->getLatencySamples(), 512u);
  instance.handler.restarts.clear();

  // Short to long look-ahead at 1x: 512 to 2560 samples, told on the editor's (UI) thread.
  instance.Wrapper().GetPlug().SendParameterValueFromUI(kLookAheadId, 1.0);
  ASSERT_EQ(instance.handler.restarts.size(), 1u);
  EXPECT_EQ(instance.handler.restarts[0], Vst::kLatencyChanged);
  EXPECT_EQ(instance.processor->getLatencySamples(), 2560u);
  instance.Wrapper().OnIdleTick();
  EXPECT_EQ(instance.handler.restarts.size(), 1u) << "idle time adds nothing";
  instance.Stop();
}

TEST_F(Vst3BundleTest, StudioOneHearsOfALookAheadChangeAtOnce)
{
  HostApplication studioOne{u"PreSonus Studio One"};
  Instance instance(&studioOne);
  ASSERT_TRUE(instance.Ready());
  instance.Start(48000.0, 512);
  instance.handler.restarts.clear();
  instance.Wrapper().GetPlug().SendParameterValueFromUI(kLookAheadId, 1.0);
  ASSERT_EQ(instance.handler.restarts.size(), 1u);
  EXPECT_EQ(instance.handler.restarts[0], Vst::kLatencyChanged);
  EXPECT_EQ(instance.processor->getLatencySamples(), 2560u);
  instance.Stop();
}

TEST_F(Vst3BundleTest, StateWithTheLongLookAheadChangesTheLatencyReported)
{
  std::vector<uint8_t> state;
  {
    Instance source(&reaper);
    ASSERT_TRUE(source.Ready());
    source.Wrapper().GetPlug().SendParameterValueFromUI(kLookAheadId, 1.0);
    state = source.SaveState();
  }
  Instance restored(&reaper);
  ASSERT_TRUE(restored.Ready());
  restored.Start(48000.0, 512);
  restored.handler.restarts.clear();
  MemoryStream stream(state);
  ASSERT_EQ(restored.component->setState(&stream), kResultOk);
  ASSERT_EQ(restored.handler.restarts.size(), 1u) << "told inside the restore";
  EXPECT_EQ(restored.handler.restarts[0], Vst::kLatencyChanged);
  EXPECT_EQ(restored.processor->getLatencySamples(), 2560u);
  restored.Stop();
}

//--- parameters the host may not change -----------------------------------------------------------

// The parameters that cannot be automated, and a value of each other than its default.
struct LockedParameterCase
{
  Vst::ParamID id;
  double otherNormalized;
  const char16_t* otherText;
  bool movesLatency;
  bool changesSound;
};

constexpr LockedParameterCase kLockedParameters[] = {
  {0, 1.0, u"3.00", false, false}, {1, 0.0, u"Off", false, false},  {2, 0.25, u"2x", true, true},
  {7, 1.0, u"Long", true, true},   {12, 1.0, u"Soft", false, true}, {15, 0.0, u"Off", false, false},
};

std::u16string Shown(Instance& instance, Vst::ParamID id)
{
  Vst::String128 text{};
  EXPECT_EQ(instance.controller->getParamStringByValue(id, instance.controller->getParamNormalized(id), text),
            kResultOk);
  return ToU16(text);
}

// Eight blocks of a stereo sine at twice full scale, so that the limiter works throughout: the
// outputs of both channels one after the other.
std::vector<float> LoudRender(Instance& instance)
{
  constexpr int kFrames = 512;
  std::vector<float> samples;
  for (int b = 0; b < 8; ++b)
  {
    AudioBlock<float> block(2, kFrames, false);
    for (size_t c = 0; c < 2; ++c)
      for (int i = 0; i < kFrames; ++i)
        block.inputs[c][static_cast<size_t>(i)] =
          2.0f * std::sin(0.03f * static_cast<float>(b * kFrames + i) + static_cast<float>(c));
    EXPECT_EQ(instance.processor->process(block.Data()), kResultOk);
    for (const auto& channel : block.outputs)
      samples.insert(samples.end(), channel.begin(), channel.end());
  }
  return samples;
}

// What an instance that nobody changed plays, after one block that carries no change.
std::vector<float> UntouchedRender(FUnknown* context)
{
  Instance untouched(context);
  EXPECT_TRUE(untouched.Ready());
  untouched.Start();
  ParameterChanges none;
  untouched.Deliver(none);
  untouched.Wrapper().OnIdleTick();
  std::vector<float> samples = LoudRender(untouched);
  untouched.Stop();
  return samples;
}

TEST_F(Vst3BundleTest, HostChangeOfAParameterThatCannotBeAutomatedChangesNothingAnywhere)
{
  const std::vector<float> reference = UntouchedRender(&reaper);
  for (const LockedParameterCase& c : kLockedParameters)
  {
    SCOPED_TRACE(c.id);
    Instance instance(&reaper);
    ASSERT_TRUE(instance.Ready());
    Vst::ParameterInfo info{};
    ASSERT_EQ(instance.controller->getParameterInfo(static_cast<int32>(c.id), info), kResultOk);
    ASSERT_EQ(info.flags & Vst::ParameterInfo::kCanAutomate, 0);
    instance.Start();
    const double kept = instance.controller->getParamNormalized(c.id);
    const std::u16string shown = Shown(instance, c.id);
    const uint32 latency = instance.processor->getLatencySamples();
    ASSERT_NE(kept, c.otherNormalized);
    instance.handler.restarts.clear();

    // As a host's generic control does it: the controller first, then the processor.
    EXPECT_EQ(instance.controller->setParamNormalized(c.id, c.otherNormalized), kResultFalse);
    ParameterChanges changes;
    changes.Add(c.id, 0, c.otherNormalized);
    instance.Deliver(changes);
    instance.Wrapper().OnIdleTick();

    // Each refusal sends the host back to the values, and nothing else happened.
    EXPECT_EQ(instance.handler.restarts, (std::vector<int32>{Vst::kParamValuesChanged, Vst::kParamValuesChanged}));
    EXPECT_EQ(instance.controller->getParamNormalized(c.id), kept);
    EXPECT_EQ(Shown(instance, c.id), shown);
    EXPECT_EQ(instance.processor->getLatencySamples(), latency);
    EXPECT_EQ(LoudRender(instance), reference);

    Instance restored(&reaper);
    ASSERT_TRUE(restored.Ready());
    MemoryStream stream(instance.SaveState());
    ASSERT_EQ(restored.component->setState(&stream), kResultOk);
    EXPECT_EQ(restored.controller->getParamNormalized(c.id), kept);
    EXPECT_EQ(Shown(restored, c.id), shown);
    instance.Stop();
  }
}

TEST_F(Vst3BundleTest, EditorChangeOfAParameterThatCannotBeAutomatedIsHeardShownAndSaved)
{
  const std::vector<float> reference = UntouchedRender(&reaper);
  for (const LockedParameterCase& c : kLockedParameters)
  {
    SCOPED_TRACE(c.id);
    Instance instance(&reaper);
    ASSERT_TRUE(instance.Ready());
    instance.Start();
    const uint32 latency = instance.processor->getLatencySamples();
    instance.handler.restarts.clear();

    instance.Wrapper().GetPlug().SendParameterValueFromUI(static_cast<int>(c.id), c.otherNormalized);
    // The host hands the editor's edit on to the processor, where it changes nothing more.
    ParameterChanges echo;
    echo.Add(c.id, 0, c.otherNormalized);
    instance.Deliver(echo);
    instance.Wrapper().OnIdleTick();

    EXPECT_EQ(instance.controller->getParamNormalized(c.id), c.otherNormalized);
    EXPECT_EQ(Shown(instance, c.id), c.otherText);
    for (int32 flags : instance.handler.restarts)
      EXPECT_EQ(flags, Vst::kLatencyChanged);
    EXPECT_EQ(instance.processor->getLatencySamples() != latency, c.movesLatency);
    EXPECT_EQ(LoudRender(instance) != reference, c.changesSound);

    // A state load brings it back, as heard.
    Instance restored(&reaper);
    ASSERT_TRUE(restored.Ready());
    MemoryStream stream(instance.SaveState());
    ASSERT_EQ(restored.component->setState(&stream), kResultOk);
    EXPECT_EQ(restored.controller->getParamNormalized(c.id), c.otherNormalized);
    EXPECT_EQ(Shown(restored, c.id), c.otherText);
    restored.Start();
    restored.Wrapper().OnIdleTick();
    EXPECT_EQ(restored.processor->getLatencySamples() != latency, c.movesLatency);
    restored.Stop();
    instance.Stop();
  }
}

TEST_F(Vst3BundleTest, UnidentifiedHostHearsOfNoLatencyChange)
{
  Instance instance(&bareContext);
  ASSERT_TRUE(instance.Ready());
  instance.Start(48000.0, 512);
  instance.handler.restarts.clear();
  instance.Wrapper().GetPlug().SendParameterValueFromUI(kLookAheadId, 1.0);
  instance.Wrapper().OnIdleTick();
  EXPECT_TRUE(instance.handler.restarts.empty());
  EXPECT_EQ(instance.processor->getLatencySamples(), 512u);
  instance.Stop();
}

TEST_F(Vst3BundleTest, LifecycleFromCreationToDestructionWithInPlaceProcessing)
{
  Instance instance(&reaper);
  ASSERT_TRUE(instance.Ready());

  instance.Start(44100.0, 512, Vst::kSample32);
  AudioBlock<float> first(2, 512, true);
  for (auto& channel : first.inputs)
    for (size_t i = 0; i < channel.size(); ++i)
      channel[i] = 0.25f * std::sin(0.01f * static_cast<float>(i));
  ASSERT_EQ(instance.processor->process(first.Data()), kResultOk);
  for (const auto& channel : first.inputs)
    for (float sample : channel)
      ASSERT_TRUE(std::isfinite(sample));
  instance.Stop();

  // A new rate and block size, now in 64-bit.
  instance.Start(96000.0, 128, Vst::kSample64);
  AudioBlock<double> second(2, 300, true);
  for (auto& channel : second.inputs)
    std::fill(channel.begin(), channel.end(), 0.1);
  ASSERT_EQ(instance.processor->process(second.Data()), kResultOk);
  for (const auto& channel : second.inputs)
    for (double sample : channel)
      ASSERT_TRUE(std::isfinite(sample));
  EXPECT_DOUBLE_EQ(instance.Wrapper().GetPlug().GetSampleRate(), 96000.0);
  EXPECT_EQ(instance.Wrapper().GetPlug().GetBlockSize(), 128);
  instance.Stop();
}

TEST_F(Vst3BundleTest, OddRequestsAreAnsweredWithoutHarm)
{
  Instance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  Vst::IComponent& component = *instance.component;
  Vst::IAudioProcessor& processor = *instance.processor;

  // Busses that do not exist, and kinds the plug-in has none of.
  Vst::BusInfo info{};
  EXPECT_NE(component.getBusInfo(Vst::kAudio, Vst::kOutput, -1, info), kResultOk);
  EXPECT_NE(component.getBusInfo(Vst::kEvent, Vst::kInput, 0, info), kResultOk);
  EXPECT_NE(component.activateBus(Vst::kAudio, Vst::kInput, 3, true), kResultOk);
  EXPECT_EQ(component.activateBus(Vst::kAudio, Vst::kInput, 0, false), kResultOk);
  EXPECT_EQ(component.activateBus(Vst::kAudio, Vst::kInput, 0, true), kResultOk);
  Vst::SpeakerArrangement arrangement = 0;
  EXPECT_NE(processor.getBusArrangement(Vst::kOutput, 1, arrangement), kResultOk);
  EXPECT_NE(processor.canProcessSampleSize(7), kResultTrue);
  Vst::ProcessSetup badSetup{Vst::kRealtime, Vst::kSample32, 0, 44100.0};
  EXPECT_NE(processor.setupProcessing(badSetup), kResultOk);

  instance.Start(44100.0, 64);
  // Blocks from one frame to beyond the announced size, unknown parameter IDs, values outside
  // the normalised range and silence flags on the input.
  ParameterChanges strange;
  strange.Add(kGainId, 0, 7.5);
  strange.Add(0xFFFFFFFF, 0, 0.5);
  strange.Add(kNumPluginParams, 0, 0.5);
  for (int frames : {1, 2, 63, 64, 65, 1000})
  {
    AudioBlock<float> block(2, frames, false);
    block.inputBus.silenceFlags = 3;
    ASSERT_EQ(processor.process(block.Data(&strange)), kResultOk);
    for (const auto& channel : block.outputs)
      for (float sample : channel)
        ASSERT_TRUE(std::isfinite(sample));
  }
  EXPECT_DOUBLE_EQ(instance.Wrapper().GetPlug().GetParam(kGainId)->Value(), 24.0);

  // Suspend and resume while the processing switch stays on, as some hosts do.
  EXPECT_EQ(component.setActive(false), kResultOk);
  EXPECT_EQ(component.setActive(true), kResultOk);
  AudioBlock<double> mono(1, 32, true);
  Vst::ProcessData& data = mono.Data();
  data.symbolicSampleSize = Vst::kSample32; // a 32-bit call with the bus as the host set it up
  mono.inputBus.channelBuffers32 = nullptr;
  mono.outputBus.channelBuffers32 = nullptr;
  EXPECT_EQ(processor.process(data), kResultOk);
  instance.Stop();
  EXPECT_EQ(component.terminate(), kResultOk);
  EXPECT_EQ(component.terminate(), kResultOk);
}

TEST_F(Vst3BundleTest, ParameterOnlyProcessCallsNeedNoAudio)
{
  Instance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  instance.Start();
  ParameterChanges changes;
  changes.Add(kGainId, 0, 1.0);
  Vst::ProcessData data{};
  data.symbolicSampleSize = Vst::kSample32;
  data.inputParameterChanges = &changes;
  EXPECT_EQ(instance.processor->process(data), kResultOk);
  EXPECT_DOUBLE_EQ(instance.Wrapper().GetPlug().GetParam(kGainId)->Value(), 24.0);
  instance.Stop();
}

} // namespace
} // namespace velquin
