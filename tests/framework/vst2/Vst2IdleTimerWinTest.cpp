// Windows: the deliverable's instances tick on the system's idle timer, one for all of them, so a
// latency change reaches the host while no editor is open and the host sends no idle calls.

#include "framework/platform/SharedIdleTimer.h"
#include "framework/vst2/IPlugVST2.h"
#include "tests/tools/RecordingListener.h"
#include "tools/host/Vst2Plugin.h"

#include "tests/support/WinMessages.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace velquin {
namespace {

using host::Vst2Plugin;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

std::unique_ptr<Vst2Plugin> LoadVst2(const host::HostIdentity& identity = {})
{
  return std::make_unique<Vst2Plugin>(VELQUIN_VST2_DELIVERABLE, identity);
}

TEST(Vst2SystemIdleTimer, LatencyReachesTheHostInsideTheChangeAndTheTimerAddsNothing)
{
  std::vector<std::uint8_t> longLookAhead;
  {
    auto source = LoadVst2();
    auto& plug = *static_cast<const IPlugVST2*>(source->Effect()->object)->GetPlug();
    plug.SendParameterValueFromUI(host::FindParameter(*source, "Look Ahead"), 1.0);
    longLookAhead = source->SaveState();
  }
  auto plugin = LoadVst2({"REAPER", "Vendor", 60290});
  if (test::SharedIdleTimerWindowsOfThisProcess() == 0)
    GTEST_SKIP() << "no windows can be made here (no display)";
  host::test::RecordingListener listener;
  plugin->SetListener(&listener);
  ASSERT_TRUE(plugin->RestoreState(longLookAhead));
  EXPECT_THAT(listener.Latencies(), ElementsAre(2560)) << "handed over inside the change";
  EXPECT_EQ(plugin->Effect()->initialDelay, 2560);
  test::PumpMessagesUntil([] { return false; }, 200ms); // ten periods of the timer
  EXPECT_THAT(listener.Latencies(), ElementsAre(2560));
  plugin->SetListener(nullptr);
}

TEST(Vst2SystemIdleTimer, InstancesShareOneTimerWindowThatGoesWithTheLast)
{
  auto first = LoadVst2();
  if (test::SharedIdleTimerWindowsOfThisProcess() == 0)
    GTEST_SKIP() << "no windows can be made here (no display)";
  auto second = LoadVst2();
  EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
  first.reset();
  EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
  second.reset();
  EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 0);
}

} // namespace
} // namespace velquin
