#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/IPlugInstance.h"

using namespace velquin;

namespace {

IPlugConfig TwoParamConfig()
{
  IPlugConfig config;
  config.nParams = 2;
  config.nPresets = 1;
  config.channelIOStr = "2-2";
  config.pluginName = "Test";
  config.vendorVersion = 0x0002010F;
  config.latency = 512;
  config.plugHasUI = true;
  return config;
}

struct RecordingHost : IHostCallbacks
{
  void InformHostOfParamChange(int idx, double value) override { changes.push_back({idx, value}); }
  void BeginInformHostOfParamChange(int) override {}
  void EndInformHostOfParamChange(int) override {}
  void InformHostOfPresetChange() override { ++presetChanges; }
  void InformHostOfLatencyChange(int latency) override { latencies.push_back(latency); }
  std::vector<std::pair<int, double>> changes;
  std::vector<int> latencies;
  int presetChanges = 0;
};

class TestPlug : public IPlugInstance
{
public:
  TestPlug() : IPlugInstance(TwoParamConfig(), InstanceInfo{kAPIVST3, nullptr})
  {
    GetParam(0)->InitDouble("A", 1.0, 0.0, 10.0, 0.01);
    GetParam(1)->InitEnum("B", 0, 3);
  }
  void OnParamChange(int idx, int source, int) override { seen.push_back({idx, source}); }
  std::vector<std::pair<int, int>> seen;
};

} // namespace

TEST(IPluginBase, HostIsIdentifiedOnlyOnce)
{
  TestPlug plug;
  EXPECT_EQ(plug.GetHost(), kHostUninit);
  plug.SetHost("REAPER", 0x60000);
  EXPECT_EQ(plug.GetHost(), 1);
  EXPECT_EQ(plug.GetHostVersion(), 0x60000u);
  plug.SetHost("Cubase", 0);
  EXPECT_EQ(plug.GetHost(), 1);
  EXPECT_STREQ(plug.GetAPIStr(), "VST3");
  EXPECT_EQ(plug.GetPluginVersionStr(), "2.1.15");
}

TEST(IPluginBase, ResetPassReportsEveryParameterWithItsSource)
{
  TestPlug plug;
  plug.OnParamReset(kReset);
  EXPECT_EQ(plug.seen, (std::vector<std::pair<int, int>>{{0, kReset}, {1, kReset}}));
}

TEST(IPluginBase, PresetSlotStoresAndRestoresState)
{
  TestPlug plug;
  plug.GetParam(0)->Set(7.5);
  plug.ModifyCurrentPreset("Loud");
  EXPECT_STREQ(plug.GetPresetName(0), "Loud");
  plug.GetParam(0)->Set(2.0);
  plug.seen.clear();
  EXPECT_TRUE(plug.RestorePreset(0));
  EXPECT_EQ(plug.GetParam(0)->Value(), 7.5);
  EXPECT_EQ(plug.seen.size(), 2u);
  EXPECT_FALSE(plug.RestorePreset(3));
}

TEST(IPluginBase, PresetNamesAreCutTo255Bytes)
{
  TestPlug plug;
  const std::string longName(300, 'n');
  plug.ModifyCurrentPreset(longName.c_str());
  EXPECT_EQ(std::string(plug.GetPresetName(0)), longName.substr(0, 255));
}

TEST(IPlugAPIBase, HostAndEditorChangesReachTheHandlerAndTheHost)
{
  TestPlug plug;
  RecordingHost host;
  plug.SetHostCallbacks(&host);

  plug.SetParameterValueFromHost(0, 0.5);
  EXPECT_EQ(plug.GetParam(0)->Value(), 5.0);
  ASSERT_EQ(plug.seen.back(), (std::pair<int, int>{0, kHost}));
  EXPECT_TRUE(host.changes.empty());

  plug.SendParameterValueFromUI(1, 1.0);
  EXPECT_EQ(plug.GetParam(1)->Value(), 2.0);
  EXPECT_EQ(plug.seen.back(), (std::pair<int, int>{1, kUI}));
  ASSERT_EQ(host.changes.size(), 1u);
  EXPECT_EQ(host.changes[0], (std::pair<int, double>{1, 1.0}));

  plug.SetLatency(2560);
  EXPECT_EQ(plug.GetLatency(), 2560);
  EXPECT_EQ(host.latencies, std::vector<int>{2560});
}

TEST(IPlugAPIBase, QueuedValuesReachTheEditorAtTheIdleTick)
{
  struct Sink : IEditorSink
  {
    void SetControlValuesFromDelegate(int idx, double value) override { values.push_back({idx, value}); }
    std::vector<std::pair<int, double>> values;
  } sink;
  TestPlug plug;
  plug.SetHostCallbacks(nullptr);
  plug.SetParameterValueFromHost(0, 0.25);
  plug.OnIdleTick(); // no editor: nothing to show, nothing lost
  plug.SetUI(nullptr, &sink);
  plug.SetParameterValueFromHost(0, 0.5);
  plug.OnIdleTick();
  plug.OnIdleTick();
  EXPECT_EQ(sink.values, (std::vector<std::pair<int, double>>{{0, 0.5}}));
}

TEST(IPlugAPIBase, HostCannotChangeAParameterThatCannotBeAutomatedWhileEditorAndStateCan)
{
  struct Sink : IEditorSink
  {
    void SetControlValuesFromDelegate(int idx, double value) override { values.push_back({idx, value}); }
    std::vector<std::pair<int, double>> values;
  } sink;
  TestPlug plug;
  RecordingHost host;
  plug.SetHostCallbacks(&host);
  plug.SetUI(nullptr, &sink);
  plug.GetParam(1)->InitEnum("B", 0, 3, "", IParam::kFlagCannotAutomate);
  EXPECT_FALSE(plug.HostMayChange(1));
  EXPECT_TRUE(plug.HostMayChange(0));
  EXPECT_FALSE(plug.HostMayChange(2)) << "no such parameter";

  // Refused before anything is stored: the value, the handler, the host and the editor all stay.
  EXPECT_FALSE(plug.SetParameterValueFromHost(1, 1.0));
  EXPECT_EQ(plug.GetParam(1)->Value(), 0.0);
  EXPECT_TRUE(plug.seen.empty());
  EXPECT_TRUE(host.changes.empty());
  plug.OnIdleTick();
  EXPECT_TRUE(sink.values.empty());
  EXPECT_FALSE(plug.SetParameterValueFromHost(7, 0.5));

  // The editor changes it, and the state keeps what the editor set.
  plug.SendParameterValueFromUI(1, 1.0);
  EXPECT_EQ(plug.GetParam(1)->Value(), 2.0);
  EXPECT_EQ(plug.seen, (std::vector<std::pair<int, int>>{{1, kUI}}));
  EXPECT_EQ(host.changes, (std::vector<std::pair<int, double>>{{1, 1.0}}));
  IByteChunk state;
  ASSERT_TRUE(plug.SerializeState(state));

  TestPlug restored;
  restored.GetParam(1)->InitEnum("B", 0, 3, "", IParam::kFlagCannotAutomate);
  ASSERT_TRUE(restored.UnserializeState(state, 0).applied);
  EXPECT_EQ(restored.GetParam(1)->Value(), 2.0);
  EXPECT_EQ(restored.seen.back(), (std::pair<int, int>{1, kPresetRecall}));
}
