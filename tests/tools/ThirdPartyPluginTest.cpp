// Our declaration of the VST2 interface against a plug-in that others built: Debian's LSP
// limiter. If our record layout or request numbers were wrong, loading, naming or rendering
// through it would fail.

#include "tools/host/OfflineRenderer.h"
#include "tools/host/TestSignal.h"
#include "tools/host/Vst2Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace velquin::host {
namespace {

constexpr const char* kThirdPartyPlugin = "/usr/lib/vst/lsp-plugins/limiter-stereo.so";

class ThirdPartyPlugin : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!std::filesystem::exists(kThirdPartyPlugin))
      GTEST_SKIP() << kThirdPartyPlugin << " is not installed (Debian package lsp-plugins-vst)";
#if defined(__SANITIZE_ADDRESS__)
    // The third-party library leaves allocations behind when it is unloaded; that is its
    // business. Memory errors are still caught: only leak reporting pauses for these tests.
    mLeakCheckPause = std::make_unique<__lsan::ScopedDisabler>();
#endif
  }

#if defined(__SANITIZE_ADDRESS__)
  std::unique_ptr<__lsan::ScopedDisabler> mLeakCheckPause;
#endif
};

TEST_F(ThirdPartyPlugin, LoadsAndNamesItsParameters)
{
  Vst2Plugin plugin(kThirdPartyPlugin, {});
  const PluginDescription d = plugin.Describe();
  EXPECT_FALSE(d.effectName.empty());
  EXPECT_EQ(d.numInputs, 2);
  EXPECT_EQ(d.numOutputs, 2);
  ASSERT_GT(plugin.NumParameters(), 0);
  for (int i = 0; i < plugin.NumParameters(); ++i)
  {
    const ParameterInfo p = plugin.Parameter(i);
    EXPECT_FALSE(p.name.empty()) << "parameter " << i;
    const double value = plugin.ParameterValue(i);
    EXPECT_TRUE(value >= 0.0 && value <= 1.0) << p.name << " = " << value;
  }
}

TEST_F(ThirdPartyPlugin, RendersALoudSignalInBothBlockShapes)
{
  const AudioBuffer input = GenerateTestSignal({1.0, 48000.0, 6.0});
  for (int blockFrames : {512, 97})
  {
    Vst2Plugin plugin(kThirdPartyPlugin, {});
    AudioBuffer output;
    BufferSource source(input);
    BufferSink sink(output, plugin.NumOutputs(), input.sampleRate);
    const RenderReport report = Render(plugin, source, sink, {blockFrames, SamplePrecision::Float32});

    EXPECT_EQ(report.frames, input.Frames());
    EXPECT_NEAR(LinearToDecibels(report.inputPeak), 6.0, 0.001);
    double energy = 0.0;
    for (const auto& channel : output.channels)
      for (float x : channel)
      {
        ASSERT_TRUE(std::isfinite(x));
        energy += double(x) * x;
      }
    EXPECT_GT(energy, 0.0) << "the limiter passed sound through";
    EXPECT_LT(report.outputPeak, report.inputPeak) << "a limiter at its defaults lowers a +6 dBFS peak";
  }
}

TEST_F(ThirdPartyPlugin, StateSurvivesAProgramFileRoundTrip)
{
  std::vector<std::uint8_t> file;
  double changed = 0.0;
  int index = -1;
  {
    Vst2Plugin plugin(kThirdPartyPlugin, {});
    index = FindParameter(plugin, "th");
    ASSERT_GE(index, 0);
    plugin.SetParameterValue(index, 0.3);
    changed = plugin.ParameterValue(index);
    file = plugin.SaveStateFile();
  }
  Vst2Plugin restored(kThirdPartyPlugin, {});
  restored.RestoreStateFile(file);
  EXPECT_NEAR(restored.ParameterValue(index), changed, 1e-6);
}

} // namespace
} // namespace velquin::host
