// The VST2 loader against a probe plug-in built in this tree: what the host tells a plug-in,
// and what it does with what the plug-in tells it.

#include "tests/tools/ProbeProtocol.h"
#include "tests/tools/RecordingListener.h"
#include "tools/host/ProgramFile.h"
#include "tools/host/Vst2Plugin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

namespace velquin::host {
namespace {

using test::ProbeQuery;
using ::testing::ElementsAre;

std::unique_ptr<Vst2Plugin> LoadProbe(const HostIdentity& identity = {})
{
  return std::make_unique<Vst2Plugin>(VELQUIN_PROBE_PLUGIN, identity);
}

std::intptr_t Ask(Vst2Plugin& plugin, ProbeQuery query, void* ptr = nullptr)
{
  return plugin.Dispatch(vst2::EffectOpcode::VendorSpecific, test::kProbeVendor,
                         static_cast<std::intptr_t>(query), ptr);
}

struct IdentityCase
{
  const char* product;
  std::int32_t vendorVersion;
};

void PrintTo(const IdentityCase& c, std::ostream* os)
{
  *os << '"' << c.product << "\" version " << c.vendorVersion;
}

class HostIdentityTold : public ::testing::TestWithParam<IdentityCase>
{};

TEST_P(HostIdentityTold, PluginLearnsTheHostProductAndVersionWhenOpened)
{
  const auto& c = GetParam();
  auto plugin = LoadProbe({c.product, "Vendor", c.vendorVersion});
  char product[64] = {};
  Ask(*plugin, ProbeQuery::ProductSeenAtOpen, product);
  EXPECT_STREQ(product, c.product);
  EXPECT_EQ(Ask(*plugin, ProbeQuery::VendorVersionSeenAtOpen), c.vendorVersion);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostIdentityTold,
                         ::testing::Values(IdentityCase{"Velquin Offline Host", 10000}, IdentityCase{"REAPER", 60290},
                                           IdentityCase{"Ableton Live", 0}, IdentityCase{"", 0}),
                         [](const auto& info) {
                           std::string name = std::string("Product_") + info.param.product;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           return name + "_" + std::to_string(info.param.vendorVersion);
                         });

TEST(Vst2Plugin, CutsAnOverlongProductNameToTheInterfaceBuffer)
{
  auto plugin = LoadProbe({std::string(100, 'p'), "Vendor", 1});
  char product[64] = {};
  Ask(*plugin, ProbeQuery::ProductSeenAtOpen, product);
  EXPECT_EQ(std::string(product), std::string(63, 'p'));
}

TEST(Vst2Plugin, DescribesThePluginFromItsRecordAndNameRequests)
{
  auto plugin = LoadProbe();
  const PluginDescription d = plugin->Describe();
  EXPECT_EQ(d.effectName, "Probe");
  EXPECT_EQ(d.vendor, "Velquin Tests");
  EXPECT_EQ(d.product, "Probe Product");
  EXPECT_EQ(d.vendorVersion, 7);
  EXPECT_EQ(d.uniqueId, vst2::FourCharCode("Prb1"));
  EXPECT_EQ(d.numInputs, 2);
  EXPECT_EQ(d.numOutputs, 2);
}

TEST(Vst2Plugin, ListsParametersWithNameDisplayLabelAndAutomatability)
{
  auto plugin = LoadProbe();
  ASSERT_EQ(plugin->NumParameters(), 4);
  const ParameterInfo gain = plugin->Parameter(0);
  EXPECT_EQ(gain.name, "Gain");
  EXPECT_EQ(gain.display, "1.00");
  EXPECT_EQ(gain.label, "x");
  EXPECT_TRUE(gain.automatable);
  EXPECT_FALSE(plugin->Parameter(2).automatable);
  EXPECT_EQ(FindParameter(*plugin, "Latency"), 1);
  EXPECT_EQ(FindParameter(*plugin, "latency"), 1);
  EXPECT_EQ(FindParameter(*plugin, "Ceiling"), -1);
  EXPECT_FALSE(plugin->Parameter(3).automatable);
  EXPECT_THROW(plugin->Parameter(4), HostError);
}

TEST(Vst2Plugin, SetsParametersNormalisedOrThroughThePluginsTextParsing)
{
  auto plugin = LoadProbe();
  plugin->SetParameterValue(0, 0.75);
  EXPECT_FLOAT_EQ(plugin->ParameterValue(0), 0.75f);
  EXPECT_TRUE(plugin->SetParameterFromText(0, "0.5"));
  EXPECT_FLOAT_EQ(plugin->ParameterValue(0), 0.25f);
  EXPECT_EQ(plugin->Parameter(0).display, "0.50");
  EXPECT_FALSE(plugin->SetParameterFromText(0, "loud"));
  EXPECT_FALSE(plugin->SetParameterFromText(0, "9"));
  EXPECT_FLOAT_EQ(plugin->ParameterValue(0), 0.25f) << "a refused text changes nothing";
}

TEST(Vst2Plugin, AnnouncesRateBlockAndPrecisionBeforeResumingAndAnswersThemWhenAsked)
{
  auto plugin = LoadProbe();
  plugin->Activate({96000.0, 1024, SamplePrecision::Float64});
  EXPECT_EQ(Ask(*plugin, ProbeQuery::SampleRate), 96000);
  EXPECT_EQ(Ask(*plugin, ProbeQuery::BlockSize), 1024);
  EXPECT_EQ(Ask(*plugin, ProbeQuery::Precision), 1);
  EXPECT_EQ(Ask(*plugin, ProbeQuery::HostRateAtResume), 96000);
  EXPECT_TRUE(plugin->IsActive());
  plugin->Deactivate();
  EXPECT_FALSE(plugin->IsActive());
}

TEST(Vst2Plugin, ProcessesInEitherPrecisionAndRefusesBlocksLongerThanAnnounced)
{
  auto plugin = LoadProbe();
  plugin->SetParameterValue(0, 0.25); // gain 0.5
  plugin->Activate({48000.0, 4, SamplePrecision::Float32});
  float inL[4] = {1, 2, 3, 4}, inR[4] = {-1, -2, -3, -4}, outL[4] = {}, outR[4] = {};
  float* in[] = {inL, inR};
  float* out[] = {outL, outR};
  plugin->Process(in, out, 4);
  EXPECT_THAT(outL, ElementsAre(0.5f, 1.0f, 1.5f, 2.0f));
  EXPECT_THAT(outR, ElementsAre(-0.5f, -1.0f, -1.5f, -2.0f));
  EXPECT_THROW(plugin->Process(in, out, 5), HostError);

  double wideIn[2][2] = {{4, 8}, {2, 6}}, wideOut[2][2] = {};
  double* wi[] = {wideIn[0], wideIn[1]};
  double* wo[] = {wideOut[0], wideOut[1]};
  EXPECT_THROW(plugin->Process(wi, wo, 2), HostError) << "activated for 32-bit";
  plugin->Activate({48000.0, 4, SamplePrecision::Float64});
  plugin->Process(wi, wo, 2);
  EXPECT_EQ(wideOut[0][1], 4.0);
  EXPECT_EQ(wideOut[1][0], 1.0);
}

TEST(Vst2Plugin, LatencyChangesSignalledByThePluginReachTheListener)
{
  auto plugin = LoadProbe();
  test::RecordingListener listener;
  plugin->SetListener(&listener);
  EXPECT_EQ(plugin->LatencySamples(), 0);
  EXPECT_TRUE(plugin->SetParameterFromText(1, "512"));
  EXPECT_EQ(plugin->LatencySamples(), 512);
  EXPECT_TRUE(plugin->SetParameterFromText(1, "512"));
  EXPECT_TRUE(plugin->SetParameterFromText(1, "64"));
  EXPECT_THAT(listener.Latencies(), ElementsAre(512, 64)) << "a repeated value is no change";
  plugin->SetListener(nullptr);
}

TEST(Vst2Plugin, EditGesturesAndWindowRequestsReachTheListenerInOrder)
{
  auto plugin = LoadProbe();
  test::RecordingListener listener;
  plugin->SetListener(&listener);
  Ask(*plugin, ProbeQuery::EditGainToQuarter);
  EXPECT_EQ(Ask(*plugin, ProbeQuery::AskForWindow640x480), 1);
  EXPECT_THAT(listener.Calls(), ElementsAre("begin 0", "automate 0 0.250000", "end 0", "resize 640x480"));
  EXPECT_EQ(Ask(*plugin, ProbeQuery::HostCanDoSizeWindow), 1);
  plugin->SetListener(nullptr);
}

TEST(Vst2Plugin, PassesIdleRequestsToAPluginThatAskedForThem)
{
  auto plugin = LoadProbe();
  EXPECT_TRUE(plugin->WantsIdle());
  plugin->Idle();
  plugin->Idle();
  EXPECT_EQ(Ask(*plugin, ProbeQuery::IdleRequests), 2);
}

TEST(Vst2Plugin, PollsTheGainReductionReportWhenOffered)
{
  auto plugin = LoadProbe();
  EXPECT_TRUE(plugin->SupportsGainReductionReport());
  plugin->SetParameterValue(0, 1.0); // gain 2: the probe reports -6.02 dB
  const auto reductionDb = plugin->GainReductionDb();
  ASSERT_TRUE(reductionDb.has_value());
  EXPECT_NEAR(*reductionDb, -20.0 * std::log10(2.0), 1e-5);
}

TEST(Vst2Plugin, StateSavedFromOneInstanceRestoresAnother)
{
  std::vector<std::uint8_t> state, file;
  {
    auto first = LoadProbe();
    first->SetParameterValue(0, 0.125);
    first->SetParameterValue(1, 0.25);
    state = first->SaveState();
    file = first->SaveStateFile();
  }
  auto second = LoadProbe();
  test::RecordingListener listener;
  second->SetListener(&listener);
  ASSERT_TRUE(second->RestoreState(state));
  EXPECT_FLOAT_EQ(second->ParameterValue(0), 0.125f);
  EXPECT_EQ(second->LatencySamples(), 250);

  auto third = LoadProbe();
  third->RestoreStateFile(file);
  EXPECT_FLOAT_EQ(third->ParameterValue(1), 0.25f);
  EXPECT_EQ(DecodeOpaqueProgram(file).name, "Probe Init");
  second->SetListener(nullptr);
}

TEST(Vst2Plugin, RefusesAProgramFileOfAnotherPluginOrAStateThePluginRejects)
{
  auto plugin = LoadProbe();
  OpaqueProgram foreign = DecodeOpaqueProgram(plugin->SaveStateFile());
  foreign.pluginId = vst2::FourCharCode("Othr");
  EXPECT_THROW(plugin->RestoreStateFile(EncodeOpaqueProgram(foreign)), HostError);
  const std::vector<std::uint8_t> garbage(16, 0x55);
  EXPECT_FALSE(plugin->RestoreState(garbage));
}

TEST(Vst2Plugin, TwoInstancesOfOneLibraryKeepTheirOwnCallbacksApart)
{
  auto a = LoadProbe({"Host A", "V", 1});
  auto b = LoadProbe({"Host B", "V", 2});
  test::RecordingListener la, lb;
  a->SetListener(&la);
  b->SetListener(&lb);
  b->SetParameterValue(1, 0.5);
  EXPECT_TRUE(la.Latencies().empty());
  EXPECT_THAT(lb.Latencies(), ElementsAre(500));
  EXPECT_EQ(Ask(*a, ProbeQuery::VendorVersionSeenAtOpen), 1);
  EXPECT_EQ(Ask(*b, ProbeQuery::VendorVersionSeenAtOpen), 2);
  a->SetListener(nullptr);
  b->SetListener(nullptr);
}

TEST(Vst2Plugin, LoadingSomethingThatIsNotAVst2PluginFailsWithAReason)
{
  EXPECT_THROW(Vst2Plugin("/nonexistent/velquin.so", {}), HostError);
  EXPECT_THROW(Vst2Plugin("libc.so.6", {}), HostError) << "a library without the entry point";
  EXPECT_THROW(LoadPlugin("/tmp/Some.vst3/"), HostError);
}

} // namespace
} // namespace velquin::host
