// The offline host with the VST3 deliverable: loading by bundle, parameters, rendering, state
// files and the plug-in's reports, through the same code the command-line program runs.

#include <gtest/gtest.h>

#include "framework/platform/Module.h"
#include "framework/vst3/Vst3Module.h"
#include "tests/support/ScopedDataHome.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "../RecordingListener.h"
#include "core/Parameters.h"
#include "core/Velquin.h"
#include "presets/PresetLists.h"
#include "tools/host/HostedPlugin.h"
#include "tools/host/AudioStream.h"
#include "tools/host/OfflineRenderer.h"
#include "tools/host/Vst3Plugin.h"
#include "tools/host/Vst3PresetFile.h"

namespace velquin::host {
namespace {

class Vst3HostTest : public ::testing::Test
{
protected:
  // The module stays loaded for the whole test process, as in hosts: libraries it brings in
  // keep their one-time allocations reachable instead of unloading with every instance.
  static void SetUpTestSuite()
  {
    const auto loaded = platform::OpenModule(vst3::Vst3BinaryInBundle(VELQUIN_VST3_BUNDLE), true);
    ASSERT_NE(loaded.handle, nullptr) << loaded.error;
  }

  void SetUp() override
  {
    const std::filesystem::path folder = std::filesystem::path(VELQUIN_TEST_TMP) / "vst3-host-xdg";
    std::filesystem::create_directories(folder);
    velquin::test::PointDataHomeAt(folder.string());
  }

  std::unique_ptr<HostedPlugin> Load(const std::string& product = "REAPER")
  {
    HostIdentity identity;
    identity.product = product;
    return LoadPlugin(VELQUIN_VST3_BUNDLE, identity);
  }
};

TEST_F(Vst3HostTest, BundleIsChosenByItsExtensionAndDescribesItself)
{
  auto plugin = Load();
  ASSERT_NE(dynamic_cast<Vst3Plugin*>(plugin.get()), nullptr);
  const PluginDescription description = plugin->Describe();
  EXPECT_EQ(description.effectName, "Velquin");
  EXPECT_EQ(description.vendor, "Corvanthe");
  EXPECT_EQ(description.vendorVersion, 0x0002010F);
  EXPECT_EQ(plugin->NumInputs(), 2);
  EXPECT_EQ(plugin->NumOutputs(), 2);
  EXPECT_TRUE(plugin->SupportsPrecision(SamplePrecision::Float32));
  EXPECT_TRUE(plugin->SupportsPrecision(SamplePrecision::Float64));
  EXPECT_TRUE(plugin->SupportsGainReductionReport());
  // The trailing separator a shell completion leaves is fine too.
  EXPECT_NO_THROW(LoadPlugin(std::string(VELQUIN_VST3_BUNDLE) + "/"));
}

TEST_F(Vst3HostTest, MissingBundleIsAHostError)
{
  EXPECT_THROW(LoadPlugin("/nonexistent/Nothing.vst3"), HostError);
}

TEST_F(Vst3HostTest, ParametersAreListedAndSetFromText)
{
  auto plugin = Load();
  ASSERT_EQ(plugin->NumParameters(), 17);
  const int gain = FindParameter(*plugin, "Gain");
  ASSERT_EQ(gain, 3);
  EXPECT_EQ(plugin->Parameter(gain).label, "dB");
  EXPECT_TRUE(plugin->Parameter(gain).automatable);
  EXPECT_FALSE(plugin->Parameter(FindParameter(*plugin, "OS Mode")).automatable);
  EXPECT_EQ(FindParameter(*plugin, "bypass"), 16);

  ASSERT_TRUE(plugin->SetParameterFromText(gain, "6"));
  EXPECT_DOUBLE_EQ(plugin->ParameterValue(gain), 0.5); // 24 dB * 0.5^2
  EXPECT_EQ(plugin->Parameter(gain).display, "6.00");
  EXPECT_FALSE(plugin->SetParameterFromText(gain, "loud"));
}

// A quiet stereo sine, and a sink that keeps what it is given.
class SineSource final : public AudioSource
{
public:
  explicit SineSource(std::int64_t frames) : mRemaining(frames) {}
  int Channels() const override { return 2; }
  double SampleRate() const override { return 48000.0; }
  int Read(float* const* channels, int maxFrames) override
  {
    const int frames = static_cast<int>(std::min<std::int64_t>(maxFrames, mRemaining));
    for (int i = 0; i < frames; ++i, ++mPosition)
      for (int c = 0; c < 2; ++c)
        channels[c][i] = 0.25f * std::sin(0.02f * static_cast<float>(mPosition));
    mRemaining -= frames;
    return frames;
  }

private:
  std::int64_t mRemaining;
  std::int64_t mPosition = 0;
};

class KeepingSink final : public AudioSink
{
public:
  int Channels() const override { return 2; }
  void Write(const float* const* channels, int frames) override
  {
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < 2; ++c)
        samples.push_back(channels[c][i]);
  }
  std::vector<float> samples;
};

TEST_F(Vst3HostTest, RendersInBothPrecisionsWithFiniteOutput)
{
  for (SamplePrecision precision : {SamplePrecision::Float32, SamplePrecision::Float64})
  {
    auto plugin = Load();
    SineSource source(48000);
    KeepingSink sink;
    const RenderReport report = Render(*plugin, source, sink, {500, precision});
    EXPECT_EQ(report.frames, 48000);
    EXPECT_EQ(report.latencySamples, plugin->LatencySamples());
    ASSERT_EQ(sink.samples.size(), 96000u);
    for (float sample : sink.samples)
      ASSERT_TRUE(std::isfinite(sample));
    EXPECT_TRUE(report.gainReductionReported);
  }
}

TEST_F(Vst3HostTest, StateFileCarriesTheSettingsIntoAnotherInstance)
{
  std::vector<std::uint8_t> file;
  {
    auto plugin = Load();
    ASSERT_TRUE(plugin->SetParameterFromText(FindParameter(*plugin, "Gain"), "12"));
    ASSERT_TRUE(plugin->SetParameterFromText(FindParameter(*plugin, "Channel Link"), "40"));
    file = plugin->SaveStateFile();
  }
  auto restored = Load();
  restored->RestoreStateFile(file);
  EXPECT_EQ(restored->Parameter(FindParameter(*restored, "Gain")).display, "12.00");
  EXPECT_EQ(restored->Parameter(FindParameter(*restored, "Channel Link")).display, "40");

  // The same bytes as project state.
  auto again = Load();
  EXPECT_TRUE(again->RestoreState(restored->SaveState()));
  EXPECT_EQ(again->Parameter(FindParameter(*again, "Gain")).display, "12.00");
}

TEST_F(Vst3HostTest, StateFileOfAnotherPluginIsRefused)
{
  auto plugin = Load();
  Vst3Preset foreign = DecodeVst3Preset(plugin->SaveStateFile());
  foreign.classId[0] = foreign.classId[0] == 'A' ? 'B' : 'A';
  EXPECT_THROW(plugin->RestoreStateFile(EncodeVst3Preset(foreign)), HostError);
  EXPECT_FALSE(plugin->RestoreState(EncodeVst3Preset(foreign)));
  EXPECT_FALSE(plugin->RestoreState(std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(Vst3HostTest, BypassedPluginReportsNoGainReduction)
{
  auto plugin = Load();
  plugin->SetParameterValue(FindParameter(*plugin, "Bypass"), 1.0);
  plugin->Activate({48000.0, 256, SamplePrecision::Float32});
  std::vector<float> left(256, 0.9f), right(256, 0.9f);
  float* channels[] = {left.data(), right.data()};
  plugin->Process(channels, channels, 256);
  ASSERT_TRUE(plugin->GainReductionDb().has_value());
  EXPECT_EQ(*plugin->GainReductionDb(), 0.0f);
  plugin->Deactivate();
}

// A state file that differs from the defaults only in the long look-ahead. A host cannot set
// that parameter, so the state is made the way the plug-in writes a preset of it.
std::vector<std::uint8_t> LongLookAheadStateFile(HostedPlugin& plugin)
{
  const Velquin writer(InstanceInfo{kAPIVST3, nullptr});
  IPreset record;
  MakePresetRecord(writer, record, "Long look-ahead", {{kLookAhead, 1}});
  Vst3Preset preset = DecodeVst3Preset(plugin.SaveStateFile());
  preset.componentState.assign(record.mChunk.GetData(), record.mChunk.GetData() + record.mChunk.Size());
  preset.componentState.insert(preset.componentState.end(), 4, 0); // the bypass word: off
  return EncodeVst3Preset(preset);
}

TEST_F(Vst3HostTest, HostCannotSetALookAheadTheEngineWouldIgnore)
{
  auto plugin = Load();
  const int lookAhead = FindParameter(*plugin, "Look Ahead");
  EXPECT_FALSE(plugin->SetParameterFromText(lookAhead, "Long"));
  EXPECT_EQ(plugin->Parameter(lookAhead).display, "Short");
  plugin->SetParameterValue(lookAhead, 1.0);
  EXPECT_EQ(plugin->ParameterValue(lookAhead), 0.0);
  auto restored = Load();
  restored->RestoreStateFile(plugin->SaveStateFile());
  EXPECT_EQ(restored->Parameter(lookAhead).display, "Short");
}

TEST_F(Vst3HostTest, RestoredLongLookAheadReachesTheHostThroughTheIdleTimer)
{
  std::vector<std::uint8_t> file;
  {
    auto plugin = Load();
    file = LongLookAheadStateFile(*plugin);
  }
  auto plugin = Load();
  test::RecordingListener listener;
  plugin->SetListener(&listener);
  plugin->Activate({48000.0, 512, SamplePrecision::Float32});
  ASSERT_EQ(plugin->LatencySamples(), 512);
  plugin->RestoreStateFile(file);
  EXPECT_EQ(plugin->Parameter(FindParameter(*plugin, "Look Ahead")).display, "Long");
  plugin->Idle();
  EXPECT_EQ(plugin->LatencySamples(), 2560);
  EXPECT_EQ(listener.Latencies(), std::vector<int>{2560});
  plugin->SetListener(nullptr);
  plugin->Deactivate();
}

} // namespace
} // namespace velquin::host
