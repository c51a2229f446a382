// Windows: the deliverable's instances tick on the system's idle timer, one for all of them, so a
// latency change reaches the host while no editor is open and the host sends no idle calls.

#include "framework/platform/Module.h"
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
#include <thread>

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
  // The test's thread plays the host's UI thread, which owns its main window.
  const test::ScopedThreadWindow hostWindow;
  std::vector<std::uint8_t> longLookAhead;
  {
    auto source = LoadVst2();
    auto& plug = *static_cast<const IPlugVST2*>(source->Effect()->object)->GetPlug();
    plug.SendParameterValueFromUI(host::FindParameter(*source, "Look Ahead"), 1.0);
    longLookAhead = source->SaveState();
  }
  auto plugin = LoadVst2({"REAPER", "Vendor", 60290});
  if (!hostWindow.Ok())
    GTEST_SKIP() << "no windows can be made here (no display)";
  ASSERT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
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
  const test::ScopedThreadWindow hostWindow;
  auto first = LoadVst2();
  if (!hostWindow.Ok())
    GTEST_SKIP() << "no windows can be made here (no display)";
  ASSERT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
  auto second = LoadVst2();
  EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
  first.reset();
  EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
  second.reset();
  EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 0);
}

// Whether the module that holds this code address is still loaded.
bool ModuleLoadedAt(const void* code)
{
  HMODULE module = nullptr;
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(code), &module) &&
         module;
}

// A host that deletes its last instance on a worker thread and unloads the module right away: the
// timer's window, which belongs to the UI thread, must not outlive the module's code.
TEST(Vst2SystemIdleTimer, TheLastInstanceDeletedOnAnotherThreadAndAnUnloadLeaveNoWindowWithoutItsCode)
{
  const test::ScopedThreadWindow hostWindow;
  if (!hostWindow.Ok())
    GTEST_SKIP() << "no windows can be made here (no display)";
  const auto loaded = platform::OpenModule(VELQUIN_VST2_DELIVERABLE);
  ASSERT_NE(loaded.handle, nullptr) << loaded.error;
  auto entry = reinterpret_cast<vst2::EntryFunction>(platform::ModuleSymbol(loaded.handle, "VSTPluginMain"));
  ASSERT_NE(entry, nullptr);
  vst2::Effect* effect = entry([](vst2::Effect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                                  float) -> std::intptr_t { return opcode == 1 ? vst2::kInterfaceVersion : 0; });
  ASSERT_NE(effect, nullptr);
  effect->dispatcher(effect, static_cast<std::int32_t>(vst2::EffectOpcode::Open), 0, 0, nullptr, 0.0f);
  ASSERT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
  test::PumpMessagesUntil([] { return false; }, 60ms);
  const void* code = reinterpret_cast<const void*>(effect->dispatcher);
  ASSERT_TRUE(ModuleLoadedAt(code));

  std::thread([effect] {
    effect->dispatcher(effect, static_cast<std::int32_t>(vst2::EffectOpcode::Close), 0, 0, nullptr, 0.0f);
  }).join();
  platform::CloseModule(loaded.handle);
  EXPECT_TRUE(ModuleLoadedAt(code)) << "the window still exists: its code must stay";

  // The UI thread's message loop takes the window down, and the module goes after it.
  EXPECT_TRUE(test::PumpMessagesUntil(
    [code] { return test::SharedIdleTimerWindowsOfThisProcess() == 0 && !ModuleLoadedAt(code); }, 2s));
  test::PumpMessagesUntil([] { return false; }, 60ms);
}

} // namespace
} // namespace velquin
