// The built deliverables, loaded through their entry points by the offline host's loaders, handed
// what a careless user or a broken project gives a host: states and preset files that are cut
// short, malformed, another plug-in's, nested tens of thousands of levels deep or far too large.
// Each is refused with the format's failure answer, and the settings stay as they were.

#include <gtest/gtest.h>

#include "tests/support/HostileStates.h"
#include "tests/support/ScopedDataHome.h"
#include "tools/host/HostedPlugin.h"
#include "tools/host/Vst3PresetFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velquin {
namespace {

struct Deliverable
{
  const char* name; // also the name of its folder inside the data folder
  const char* path;
};

void PrintTo(const Deliverable& deliverable, std::ostream* os)
{
  *os << deliverable.name;
}

using test::Bytes;
using test::HostileState;
using test::HostileStates;
using test::NestedAfterFirstParam;
using test::Replaced;
using test::TextOf;
using test::WideAfterFirstParam;

bool IsVst3(const Deliverable& deliverable)
{
  return std::string_view(deliverable.name) == "VST3";
}

// The plug-in's own state inside what the host stores (VST3 wraps it in a preset file), and a
// stored state that carries other bytes in its place.
Bytes PluginState(const Deliverable& deliverable, const Bytes& stored)
{
  return IsVst3(deliverable) ? host::DecodeVst3Preset(stored).componentState : stored;
}

Bytes Stored(const Deliverable& deliverable, const Bytes& model, Bytes pluginState)
{
  if (!IsVst3(deliverable))
    return pluginState;
  host::Vst3Preset preset = host::DecodeVst3Preset(model);
  preset.componentState = std::move(pluginState);
  return host::EncodeVst3Preset(preset);
}

class DeliverableHostileInput : public ::testing::TestWithParam<Deliverable>
{
protected:
  std::vector<double> Settings(host::HostedPlugin& plugin)
  {
    std::vector<double> values;
    for (int i = 0; i < plugin.NumParameters(); ++i)
      values.push_back(plugin.ParameterValue(i));
    return values;
  }

  // Written where an instance of this deliverable looks for it.
  void WriteDataFile(const std::filesystem::path& relative, const std::string& bytes)
  {
    const std::filesystem::path path = std::filesystem::u8path(mHome.Path()) / "Velquin" / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  test::ScopedDataHome mHome{"hostile-input"};
};

TEST_P(DeliverableHostileInput, EveryMalformedStateIsRefusedAndTheSettingsStay)
{
  std::unique_ptr<host::HostedPlugin> plugin = host::LoadPlugin(GetParam().path);
  ASSERT_TRUE(plugin->SetParameterFromText(host::FindParameter(*plugin, "Gain"), "3.5"));
  const Bytes stored = plugin->SaveState();
  const Bytes good = PluginState(GetParam(), stored);
  ASSERT_TRUE(plugin->SetParameterFromText(host::FindParameter(*plugin, "Gain"), "4.5"));
  const std::vector<double> before = Settings(*plugin);

  for (const HostileState& state : HostileStates(good))
  {
    EXPECT_FALSE(plugin->RestoreState(Stored(GetParam(), stored, state.pluginState))) << state.what;
    EXPECT_EQ(Settings(*plugin), before) << state.what;
  }

  // Still whole: it plays, and takes a good state.
  plugin->Activate({48000.0, 512, host::SamplePrecision::Float32});
  std::vector<float> left(512, 0.25f), right(512, -0.25f);
  float* channels[] = {left.data(), right.data()};
  plugin->Process(channels, channels, 512);
  EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float x) { return std::isfinite(x); }));
  plugin->Deactivate();
  EXPECT_TRUE(plugin->RestoreState(stored));
  EXPECT_EQ(plugin->Parameter(host::FindParameter(*plugin, "Gain")).display, "3.50");
}

// The default preset is read while an instance is made: one bad file there must not take every
// later instance (and with it the host) down.
TEST_P(DeliverableHostileInput, ADeepOrWideDefaultPresetIsPassedOverWhenAnInstanceIsMade)
{
  const Bytes good = PluginState(GetParam(), host::LoadPlugin(GetParam().path)->SaveState());
  const std::string file = Replaced(TextOf(good), "<Param name=\"Gain\" val=\"0.000000\"", "<Param name=\"Gain\" val=\"3.500000\"");
  const std::filesystem::path defaultPreset = std::filesystem::path(GetParam().name) / "default.qvs";

  WriteDataFile(defaultPreset, file);
  {
    std::unique_ptr<host::HostedPlugin> plugin = host::LoadPlugin(GetParam().path);
    EXPECT_EQ(plugin->Parameter(host::FindParameter(*plugin, "Gain")).display, "3.50") << "a sound default preset applies";
  }

  for (const std::string& hostile : {NestedAfterFirstParam(file), WideAfterFirstParam(file)})
  {
    WriteDataFile(defaultPreset, hostile);
    WriteDataFile("hostile.qvs", hostile);
    std::unique_ptr<host::HostedPlugin> plugin = host::LoadPlugin(GetParam().path);
    EXPECT_EQ(plugin->Parameter(host::FindParameter(*plugin, "Gain")).display, "0.00");
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DeliverableHostileInput,
                         ::testing::Values(Deliverable{"VST2", VELQUIN_VST2_DELIVERABLE},
                                           Deliverable{"VST3", VELQUIN_VST3_BUNDLE}),
                         [](const ::testing::TestParamInfo<Deliverable>& info) { return info.param.name; });

} // namespace
} // namespace velquin
