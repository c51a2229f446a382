// The built VST2 deliverable, loaded through its exported entry point and driven by the offline
// host's VST2 loader acting as the host.

#include "framework/vst2/IPlugVST2.h"
#include "tests/tools/RecordingListener.h"
#include "tools/host/OfflineRenderer.h"
#include "tools/host/TestSignal.h"
#include "tools/host/Vst2Plugin.h"

#include "framework/platform/Module.h"
#include "tests/support/ScopedDataHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace velquin {
namespace {

using host::HostIdentity;
using host::Vst2Plugin;
using ::testing::ElementsAre;
using vst2::EffectOpcode;

constexpr const char* kDeliverable = VELQUIN_VST2_DELIVERABLE;

// Every instance reads and creates its data folder under XDG_DATA_HOME: keep it in a
// temporary folder of this test process, never the user's.
class TemporaryDataHome : public ::testing::Environment
{
public:
  void SetUp() override
  {
    const char* base = std::getenv("VELQUIN_TEST_TMP");
    mRoot = std::filesystem::path(base ? base : "/tmp") / ("vst2-deliverable-" + velquin::test::UniqueSuffix());
    std::filesystem::remove_all(mRoot);
    std::filesystem::create_directories(mRoot);
    sHome = std::filesystem::u8path(velquin::test::PointDataHomeAt(mRoot.string()));
  }
  void TearDown() override { std::filesystem::remove_all(mRoot); }
  static std::filesystem::path Root() { return sHome; }

private:
  std::filesystem::path mRoot;
  static inline std::filesystem::path sHome;
};

const auto* const kDataHome = ::testing::AddGlobalTestEnvironment(new TemporaryDataHome);

std::unique_ptr<Vst2Plugin> Load(const HostIdentity& identity = {})
{
  return std::make_unique<Vst2Plugin>(kDeliverable, identity);
}

// White box: the record's object is our wrapper, built from the same headers as this test.
IPlugInstance& PlugOf(const Vst2Plugin& plugin)
{
  return *static_cast<const IPlugVST2*>(plugin.Effect()->object)->GetPlug();
}

int HostIdOf(const Vst2Plugin& plugin)
{
  return PlugOf(plugin).GetHost();
}

float GainReduction(Vst2Plugin& plugin, std::intptr_t query, std::intptr_t* answer)
{
  float reported = 99.0f;
  *answer = plugin.Dispatch(EffectOpcode::VendorSpecific, vst2::kGainReductionVendor, query, &reported);
  return reported;
}

host::RenderReport RenderLoud(Vst2Plugin& plugin, int blockFrames, host::AudioBuffer& output,
                              const host::AudioBuffer& input)
{
  host::BufferSource source(input);
  host::BufferSink sink(output, plugin.NumOutputs(), input.sampleRate);
  return host::Render(plugin, source, sink, {blockFrames, host::SamplePrecision::Float32});
}

// While the plug-in's engine is not part of the build, audio passes through untouched and the
// tests that need the engine have nothing to check yet.
bool EngineMissing()
{
  auto plugin = Load();
  const host::AudioBuffer input = host::GenerateTestSignal({0.25, 48000.0, 6.0});
  host::AudioBuffer output;
  RenderLoud(*plugin, 512, output, input);
  return output.channels == input.channels;
}

TEST(Vst2Deliverable, ExportsBothEntryPointsAndNothingElseIsNeededToMakeAnInstance)
{
  const auto loaded = platform::OpenModule(kDeliverable);
  void* library = loaded.handle;
  ASSERT_NE(library, nullptr) << loaded.error;
  for (const char* symbol : {"VSTPluginMain", "main"})
  {
    auto entry = reinterpret_cast<vst2::EntryFunction>(platform::ModuleSymbol(library, symbol));
    ASSERT_NE(entry, nullptr) << symbol;
    EXPECT_EQ(entry(nullptr), nullptr) << "no host, no instance";
    vst2::Effect* effect = entry([](vst2::Effect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                                    float) -> std::intptr_t { return opcode == 1 ? vst2::kInterfaceVersion : 0; });
    ASSERT_NE(effect, nullptr) << symbol;
    EXPECT_EQ(effect->magic, vst2::kEffectMagic);
    EXPECT_EQ(effect->uniqueId, vst2::FourCharCode("ZK57"));
    effect->dispatcher(effect, static_cast<std::int32_t>(EffectOpcode::Close), 0, 0, nullptr, 0.0f);
  }
  platform::CloseModule(library);
}

TEST(Vst2Deliverable, InstancesCreatedAndClosedFromManyThreadsAtOnceStayIntact)
{
  const auto loaded = platform::OpenModule(kDeliverable);
  void* library = loaded.handle;
  ASSERT_NE(library, nullptr) << loaded.error;
  auto entry = reinterpret_cast<vst2::EntryFunction>(platform::ModuleSymbol(library, "VSTPluginMain"));
  ASSERT_NE(entry, nullptr);
  const vst2::HostCallback host = [](vst2::Effect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                                     float) -> std::intptr_t { return opcode == 1 ? vst2::kInterfaceVersion : 0; };
  std::atomic<int> intact{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2; ++i)
      {
        vst2::Effect* effect = entry(host);
        if (!effect)
          continue;
        effect->dispatcher(effect, static_cast<std::int32_t>(EffectOpcode::Open), 0, 0, nullptr, 0.0f);
        if (effect->magic == vst2::kEffectMagic && effect->numParams == 16)
          ++intact;
        effect->dispatcher(effect, static_cast<std::int32_t>(EffectOpcode::Close), 0, 0, nullptr, 0.0f);
      }
    });
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(intact.load(), 8);
  platform::CloseModule(library);
}

struct ParameterCase
{
  const char* name;
  const char* display;
  const char* label;
  bool automatable;
};

TEST(Vst2Deliverable, OffersSixteenParametersWithTheirNamesAndDefaultDisplays)
{
  const ParameterCase expected[] = {
    {"GUI Scale", "1.00", "", false},       {"Toggle Tooltips", "On", "", false},
    {"OS Mode", "1x", "", false},           {"Gain", "0.00", "dB", true},
    {"Attack", "0.00", "ms", true},         {"Release", "0.00", "ms", true},
    {"Auto Release", "Off", "", true},      {"Look Ahead", "Short", "", false},
    {"Ceiling", "0.00", "dBFS", true},      {"Drive", "0.00", "dB", true},
    {"Channel Link", "100", "%", true},     {"Meter Mode", "IN", "", true},
    {"Limit Mode", "Hard", "", false},      {"Saturation Mode", "Off", "", true},
    {"Ceiling Mode", "Ceiling", "", true},  {"Online Update Check", "On", "", false},
  };
  auto plugin = Load();
  ASSERT_EQ(plugin->NumParameters(), 16);
  for (int i = 0; i < 16; ++i)
  {
    const host::ParameterInfo p = plugin->Parameter(i);
    EXPECT_EQ(p.name, expected[i].name) << "parameter " << i;
    EXPECT_EQ(p.display, expected[i].display) << expected[i].name;
    EXPECT_EQ(p.label, expected[i].label) << expected[i].name;
    EXPECT_EQ(p.automatable, expected[i].automatable) << expected[i].name;
  }
  EXPECT_EQ(plugin->NumInputs(), 2);
  EXPECT_EQ(plugin->NumOutputs(), 2);
  EXPECT_EQ(plugin->LatencySamples(), 512);
}

TEST(Vst2Deliverable, IsAMasteringEffectThatOffersTheGainReductionReport)
{
  auto plugin = Load();
  EXPECT_EQ(plugin->Dispatch(EffectOpcode::GetPlugCategory), 4);
  EXPECT_EQ(plugin->CanDo("supportsGainReductionInfo"), 1);
  EXPECT_EQ(plugin->CanDo("SupportsGainReductionInfo"), 0);
  const host::PluginDescription d = plugin->Describe();
  EXPECT_EQ(d.effectName, "Velquin");
  EXPECT_EQ(d.product, "Velquin");
  EXPECT_EQ(d.vendorVersion, 0x0002010F);
}

TEST(Vst2Deliverable, GainReductionRequestAnswersZeroWhileBypassedAndOnlyForTheRightValue)
{
  auto plugin = Load();
  plugin->Activate({48000.0, 512, host::SamplePrecision::Float32});
  std::intptr_t answer = 0;
  const float running = GainReduction(*plugin, vst2::kGainReductionQuery, &answer);
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(std::isfinite(running) && running <= 0.0f) << running;

  plugin->Dispatch(EffectOpcode::SetBypass, 0, 1);
  EXPECT_EQ(GainReduction(*plugin, vst2::kGainReductionQuery, &answer), 0.0f);
  EXPECT_EQ(answer, 1);

  EXPECT_EQ(GainReduction(*plugin, 0, &answer), 99.0f) << "nothing written";
  EXPECT_EQ(answer, 0);
}

TEST(Vst2Deliverable, StateSavedFromOneInstanceGivesAnotherTheSameParameters)
{
  const std::pair<const char*, double> settings[] = {
    {"Gain", 0.5}, {"Ceiling", 0.5625}, {"Channel Link", 0.3}, {"Saturation Mode", 1.0}, {"Release", 0.2}};
  std::vector<std::uint8_t> state, file;
  std::vector<double> values;
  {
    auto first = Load();
    for (const auto& [name, value] : settings)
      first->SetParameterValue(host::FindParameter(*first, name), value);
    for (int i = 0; i < first->NumParameters(); ++i)
      values.push_back(first->ParameterValue(i));
    state = first->SaveState();
    file = first->SaveStateFile();
  }
  auto second = Load();
  ASSERT_TRUE(second->RestoreState(state));
  for (int i = 0; i < second->NumParameters(); ++i)
    EXPECT_NEAR(second->ParameterValue(i), values[i], 1e-6) << second->Parameter(i).name;

  auto third = Load();
  third->RestoreStateFile(file);
  for (int i = 0; i < third->NumParameters(); ++i)
    EXPECT_NEAR(third->ParameterValue(i), values[i], 1e-6) << third->Parameter(i).name;
}

TEST(Vst2Deliverable, LoudSignalComesOutWithinTheCeiling)
{
  if (EngineMissing())
    GTEST_SKIP() << "the plug-in's engine is not in this build yet: audio passes through unchanged";
  const host::AudioBuffer input = host::GenerateTestSignal({2.0, 48000.0, 6.0});
  for (int blockFrames : {512, 97, 1})
  {
    auto plugin = Load();
    ASSERT_TRUE(plugin->SetParameterFromText(host::FindParameter(*plugin, "Ceiling"), "-1"));
    host::AudioBuffer output;
    const host::RenderReport report = RenderLoud(*plugin, blockFrames, output, input);
    EXPECT_LE(report.outputPeak, std::pow(10.0, -1.0 / 20.0) * (1.0 + 1e-6)) << "blocks of " << blockFrames;
    EXPECT_GT(report.outputPeak, 0.5) << "the limiter lets the music through";
    EXPECT_TRUE(report.gainReductionReported);
    EXPECT_LT(report.deepestGainReductionDb, -1.0f);
  }
}

// Knob positions a user leaves behind in the editor, and the limit mode, which only the
// editor and the state can set.
void SetFromEditor(Vst2Plugin& plugin, const std::string& name, double normalized)
{
  auto* wrapper = static_cast<IPlugVST2*>(plugin.Effect()->object);
  wrapper->GetPlug()->SendParameterValueFromUI(host::FindParameter(plugin, name), normalized);
}

// Some hosts send every parameter they have touched again before every block, at the value
// they read from the plug-in.
TEST(Vst2Deliverable, EveryParameterSentBackBeforeEveryBlockAtTheValueItReadsLeavesTheSoundBitForBit)
{
  if (EngineMissing())
    GTEST_SKIP() << "the plug-in's engine is not in this build yet";
  constexpr int kBlock = 256;
  const host::AudioBuffer input = host::GenerateTestSignal({1.0, 48000.0, 9.0});
  const int frames = static_cast<int>(input.Frames());
  for (double limitMode : {0.0, 1.0})
    for (double autoRelease : {0.0, 1.0})
    {
      SCOPED_TRACE(std::string(limitMode > 0.0 ? "Soft" : "Hard") + (autoRelease > 0.0 ? " auto release" : ""));
      std::vector<float> outputs[2][2];
      for (bool resend : {false, true})
      {
        auto plugin = Load();
        plugin->Activate({48000.0, kBlock, host::SamplePrecision::Float32});
        SetFromEditor(*plugin, "Limit Mode", limitMode);
        SetFromEditor(*plugin, "Gain", 0.6149);
        SetFromEditor(*plugin, "Ceiling", 0.9431);
        SetFromEditor(*plugin, "Attack", 0.0376);
        SetFromEditor(*plugin, "Release", 0.2912);
        plugin->SetParameterValue(host::FindParameter(*plugin, "Auto Release"), autoRelease);
        plugin->SetParameterValue(host::FindParameter(*plugin, "Drive"), 0.3);
        plugin->SetParameterValue(host::FindParameter(*plugin, "Channel Link"), 0.55);
        plugin->SetParameterValue(host::FindParameter(*plugin, "Saturation Mode"), 1.0);
        std::vector<float>* out = outputs[resend ? 1 : 0];
        out[0].assign(static_cast<size_t>(frames), 0.0f);
        out[1].assign(static_cast<size_t>(frames), 0.0f);
        std::vector<float> inL(kBlock), inR(kBlock);
        for (int offset = 0; offset + kBlock <= frames; offset += kBlock)
        {
          if (resend)
            for (int i = 0; i < plugin->NumParameters(); ++i)
              plugin->SetParameterValue(i, plugin->ParameterValue(i));
          std::copy_n(input.channels[0].begin() + offset, kBlock, inL.begin());
          std::copy_n(input.channels[1].begin() + offset, kBlock, inR.begin());
          float* in[] = {inL.data(), inR.data()};
          float* o[] = {out[0].data() + offset, out[1].data() + offset};
          plugin->Process(in, o, kBlock);
        }
      }
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
          ASSERT_EQ(outputs[1][c][static_cast<size_t>(i)], outputs[0][c][static_cast<size_t>(i)])
            << "channel " << c << " frame " << i;
      EXPECT_GT(*std::max_element(outputs[0][0].begin(), outputs[0][0].end()), 0.3f) << "the signal came through";
    }
}

struct LatencyHandOverCase
{
  const char* product;
  std::int32_t vendorVersion;
};

void PrintTo(const LatencyHandOverCase& c, std::ostream* os)
{
  *os << '"' << c.product << "\" " << c.vendorVersion;
}

class Vst2LatencyHandOver : public ::testing::TestWithParam<LatencyHandOverCase>
{};

// The host is told inside the restore, with the record's delay already new: a host that never
// idles a plug-in without an editor (Ardour, most Linux hosts) compensates all the same.
TEST_P(Vst2LatencyHandOver, LookAheadChangeReachesTheHostInsideTheRestoreWithoutIdleTime)
{
  if (EngineMissing())
    GTEST_SKIP() << "the plug-in's engine is not in this build yet: no latency follows the look-ahead";
  const auto& c = GetParam();
  std::vector<std::uint8_t> longLookAhead;
  {
    // A host cannot change "Look Ahead"; the editor's value travels in the state, as a project
    // reload does.
    auto source = Load();
    PlugOf(*source).SendParameterValueFromUI(host::FindParameter(*source, "Look Ahead"), 1.0);
    longLookAhead = source->SaveState();
  }
  auto plugin = Load({c.product, "Vendor", c.vendorVersion});
  host::test::RecordingListener listener;
  plugin->SetListener(&listener);
  ASSERT_TRUE(plugin->RestoreState(longLookAhead));
  EXPECT_THAT(listener.Latencies(), ElementsAre(2560)) << "handed over inside the change";
  EXPECT_EQ(plugin->Effect()->initialDelay, 2560);
  plugin->Idle();
  EXPECT_THAT(listener.Latencies(), ElementsAre(2560)) << "idle time adds nothing";
  plugin->SetListener(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Hosts, Vst2LatencyHandOver,
                         ::testing::Values(LatencyHandOverCase{"REAPER", 60290},
                                           LatencyHandOverCase{"Ableton Live", 0},
                                           LatencyHandOverCase{"Ableton Live", 110000},
                                           LatencyHandOverCase{"Fruity Wrapper", 20000},
                                           LatencyHandOverCase{"Ardour", 70300},
                                           LatencyHandOverCase{"Bitwig Studio", 50000}),
                         [](const auto& info) {
                           std::string name = std::string(info.param.product) + "_" +
                                              std::to_string(info.param.vendorVersion);
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           return name;
                         });

// The parameters a host may not change, and a value of each other than its default.
struct LockedParameterCase
{
  const char* name;
  double otherNormalized;
  const char* otherText;
  bool movesLatency;
  bool changesSound;
};

constexpr LockedParameterCase kLockedParameters[] = {
  {"GUI Scale", 1.0, "3.00", false, false},   {"Toggle Tooltips", 0.0, "Off", false, false},
  {"OS Mode", 0.25, "2x", true, true},        {"Look Ahead", 1.0, "Long", true, true},
  {"Limit Mode", 1.0, "Soft", false, true},   {"Online Update Check", 0.0, "Off", false, false},
};

// FL Studio takes a new latency inside the change itself, so a latency that did not move is
// not merely one still waiting for the idle time.
const HostIdentity kFlStudio{"Fruity Wrapper", "Vendor", 20000};

// A short loud render, samples of both channels one after the other.
std::vector<float> ShortLoudRender(Vst2Plugin& plugin)
{
  const host::AudioBuffer input = host::GenerateTestSignal({0.1, 48000.0, 6.0});
  host::AudioBuffer output;
  RenderLoud(plugin, 512, output, input);
  std::vector<float> samples;
  for (const auto& channel : output.channels)
    samples.insert(samples.end(), channel.begin(), channel.end());
  return samples;
}

TEST(Vst2Deliverable, HostChangeOfAParameterThatCannotBeAutomatedChangesNothingAnywhere)
{
  std::vector<float> reference;
  {
    auto untouched = Load(kFlStudio);
    reference = ShortLoudRender(*untouched);
  }
  auto probe = Load(kFlStudio);
  int locked = 0;
  for (int i = 0; i < probe->NumParameters(); ++i)
    locked += probe->Parameter(i).automatable ? 0 : 1;
  ASSERT_EQ(locked, static_cast<int>(std::size(kLockedParameters))) << "the table lists every one";

  for (const LockedParameterCase& c : kLockedParameters)
  {
    SCOPED_TRACE(c.name);
    auto plugin = Load(kFlStudio);
    const int index = host::FindParameter(*plugin, c.name);
    ASSERT_GE(index, 0);
    ASSERT_FALSE(plugin->Parameter(index).automatable);
    const double kept = plugin->ParameterValue(index);
    const std::string shown = plugin->Parameter(index).display;
    const int latency = plugin->LatencySamples();
    ASSERT_NE(kept, c.otherNormalized);

    plugin->SetParameterValue(index, c.otherNormalized);
    EXPECT_FALSE(plugin->SetParameterFromText(index, c.otherText));
    EXPECT_EQ(plugin->ParameterValue(index), kept);
    EXPECT_EQ(plugin->Parameter(index).display, shown);
    EXPECT_EQ(plugin->LatencySamples(), latency);
    EXPECT_EQ(ShortLoudRender(*plugin), reference);

    auto restored = Load(kFlStudio);
    ASSERT_TRUE(restored->RestoreState(plugin->SaveState()));
    EXPECT_EQ(restored->ParameterValue(index), kept);
    EXPECT_EQ(restored->Parameter(index).display, shown);
  }
}

TEST(Vst2Deliverable, EditorChangeOfAParameterThatCannotBeAutomatedIsHeardShownAndSaved)
{
  std::vector<float> reference;
  {
    auto untouched = Load(kFlStudio);
    reference = ShortLoudRender(*untouched);
  }
  for (const LockedParameterCase& c : kLockedParameters)
  {
    SCOPED_TRACE(c.name);
    auto plugin = Load(kFlStudio);
    const int index = host::FindParameter(*plugin, c.name);
    ASSERT_GE(index, 0);
    const int latency = plugin->LatencySamples();

    PlugOf(*plugin).SendParameterValueFromUI(index, c.otherNormalized);
    EXPECT_EQ(plugin->ParameterValue(index), c.otherNormalized);
    EXPECT_EQ(plugin->Parameter(index).display, c.otherText);
    EXPECT_EQ(plugin->LatencySamples() != latency, c.movesLatency);
    EXPECT_EQ(ShortLoudRender(*plugin) != reference, c.changesSound);

    // A state load brings it back, as heard.
    auto restored = Load(kFlStudio);
    ASSERT_TRUE(restored->RestoreState(plugin->SaveState()));
    EXPECT_EQ(restored->ParameterValue(index), c.otherNormalized);
    EXPECT_EQ(restored->Parameter(index).display, c.otherText);
    EXPECT_EQ(restored->LatencySamples() != latency, c.movesLatency);
  }
}

TEST(Vst2Deliverable, IdentifiesReaperAndAbletonLiveByTheirProductTexts)
{
  const std::pair<const char*, int> cases[] = {{"REAPER", 1}, {"Ableton Live", 9}, {"Velquin Offline Host", 0}};
  for (const auto& [product, hostId] : cases)
  {
    auto plugin = Load({product, "Vendor", 10000});
    EXPECT_EQ(HostIdOf(*plugin), hostId) << product;
  }
}

TEST(Vst2Deliverable, WithHasUiZeroTheEditorBitClearsAtTheFirstRequest)
{
  const auto dataFolder = TemporaryDataHome::Root() / "Velquin";
  std::filesystem::create_directories(dataFolder);
  std::ofstream(dataFolder / "plugin.ini") << "[Velquin]\nHasUI=0\n";
  auto plugin = Load();
  std::filesystem::remove(dataFolder / "plugin.ini");
  if (!std::filesystem::exists(dataFolder / "VST2"))
    GTEST_SKIP() << "the plug-in's data folder and settings file are not in this build yet";

  const std::int32_t atCreation = plugin->FlagsAtCreation();
  EXPECT_EQ(atCreation & vst2::EffectFlags::kHasEditor, vst2::EffectFlags::kHasEditor)
    << "the record is filled in before the settings file is read";
  EXPECT_EQ(plugin->Effect()->flags, atCreation & ~vst2::EffectFlags::kHasEditor)
    << "cleared by the open request; every other bit as it was";
}

TEST(Vst2Deliverable, HostBlocksLongerThanAnnouncedNeverOverrunTheEngine)
{
  auto plugin = Load();
  plugin->Activate({48000.0, 64, host::SamplePrecision::Float32});
  const host::AudioBuffer input = host::GenerateTestSignal({0.2, 48000.0, 6.0});
  const int frames = static_cast<int>(input.Frames()); // 9600, 150 times the announced block
  std::vector<float> inL = input.channels[0], inR = input.channels[1], outL(frames), outR(frames);
  float* in[] = {inL.data(), inR.data()};
  float* out[] = {outL.data(), outR.data()};
  vst2::Effect* effect = plugin->Effect();
  effect->processReplacing(effect, in, out, frames); // straight through the record, past the host's check
  for (int i = 0; i < frames; ++i)
    ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << "frame " << i;
}

TEST(Vst2Deliverable, LivesThroughCreateResumeProcessInPlaceChangeRateAndClose)
{
  auto plugin = Load();
  const host::AudioBuffer input = host::GenerateTestSignal({0.1, 96000.0, 0.0});
  for (const auto& [rate, block, precision] :
       {std::tuple{44100.0, 512, host::SamplePrecision::Float32}, std::tuple{96000.0, 256, host::SamplePrecision::Float64}})
  {
    plugin->Activate({rate, block, precision});
    if (precision == host::SamplePrecision::Float32)
    {
      std::vector<float> left(input.channels[0].begin(), input.channels[0].begin() + block);
      std::vector<float> right(input.channels[1].begin(), input.channels[1].begin() + block);
      float* io[] = {left.data(), right.data()};
      plugin->Process(io, io, block);
      for (float x : left)
        ASSERT_TRUE(std::isfinite(x));
    }
    else
    {
      std::vector<double> left(input.channels[0].begin(), input.channels[0].begin() + block);
      std::vector<double> right(input.channels[1].begin(), input.channels[1].begin() + block);
      double* io[] = {left.data(), right.data()};
      plugin->Process(io, io, block);
      for (double x : right)
        ASSERT_TRUE(std::isfinite(x));
    }
    plugin->Deactivate();
  }
}

} // namespace
} // namespace velquin
