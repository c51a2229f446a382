// Windows: the deliverable's instances tick on the system's idle timer, one for all of them, so a
// latency change reaches the host while no editor is open and the host sends no idle calls.

#include "framework/platform/SharedIdleTimer.h"
#include "framework/vst2/IPlugVST2.h"
#include "tests/tools/RecordingListener.h"
#include "tools/host/Vst2Plugin.h"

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

// Other test programs run beside this one under the same wine server, with windows of the same
// class: only ours count.
bool OfThisProcess(HWND window)
{
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId();
}

int TimerWindows()
{
  int count = 0;
  const wchar_t* name = platform::SharedIdleTimerWindowClass();
  for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, name, nullptr); w; w = FindWindowExW(HWND_MESSAGE, w, name, nullptr))
    if (OfThisProcess(w))
      ++count;
  return count;
}

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition())
  {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
    if (std::chrono::steady_clock::now() >= end)
      return condition();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return true;
}

std::unique_ptr<Vst2Plugin> LoadVst2(const host::HostIdentity& identity = {})
{
  return std::make_unique<Vst2Plugin>(VELQUIN_VST2_DELIVERABLE, identity);
}

TEST(Vst2SystemIdleTimer, LatencyReachesTheHostWithoutEditorOrIdleCallsWhileTheThreadPumpsMessages)
{
  std::vector<std::uint8_t> longLookAhead;
  {
    auto source = LoadVst2();
    auto& plug = *static_cast<const IPlugVST2*>(source->Effect()->object)->GetPlug();
    plug.SendParameterValueFromUI(host::FindParameter(*source, "Look Ahead"), 1.0);
    longLookAhead = source->SaveState();
  }
  auto plugin = LoadVst2({"REAPER", "Vendor", 60290});
  if (TimerWindows() == 0)
    GTEST_SKIP() << "no windows can be made here (no display)";
  host::test::RecordingListener listener;
  plugin->SetListener(&listener);
  ASSERT_TRUE(plugin->RestoreState(longLookAhead));
  EXPECT_TRUE(listener.Latencies().empty()) << "handed over on the UI thread, not inside the change";
  EXPECT_TRUE(PumpUntil([&] { return !listener.Latencies().empty(); }, 500ms))
    << "within a few periods of " << platform::SharedIdleTimerClient::kIntervalMs << " ms";
  EXPECT_THAT(listener.Latencies(), ElementsAre(2560));
  plugin->SetListener(nullptr);
}

TEST(Vst2SystemIdleTimer, InstancesShareOneTimerWindowThatGoesWithTheLast)
{
  auto first = LoadVst2();
  if (TimerWindows() == 0)
    GTEST_SKIP() << "no windows can be made here (no display)";
  auto second = LoadVst2();
  EXPECT_EQ(TimerWindows(), 1);
  first.reset();
  EXPECT_EQ(TimerWindows(), 1);
  second.reset();
  EXPECT_EQ(TimerWindows(), 0);
}

} // namespace
} // namespace velquin
