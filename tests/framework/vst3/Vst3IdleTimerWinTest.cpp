// Windows hosts offer no run loop: the deliverable's instances tick on the system's idle timer,
// one for all of them, also while no editor is open.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "Vst3TestHost.h"
#include "framework/platform/SharedIdleTimer.h"
#include "framework/vst3/IPlugVST3.h"
#include "tests/support/ScopedDataHome.h"

namespace velquin {
namespace {

using namespace Steinberg;
using namespace velquin::testhost;
using namespace std::chrono_literals;

constexpr Vst::ParamID kLookAheadId = 7;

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

// An initialised instance with a component handler, as a host without a run loop makes it.
struct TimedInstance
{
  explicit TimedInstance(FUnknown* context)
  {
    component = Bundle::Get().CreateComponent();
    if (!component)
      return;
    component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    component->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
    initialized = component->initialize(context) == kResultOk;
    if (controller)
      controller->setComponentHandler(&handler);
  }
  ~TimedInstance()
  {
    if (!component)
      return;
    if (controller)
    {
      controller->setComponentHandler(nullptr);
      controller->release();
    }
    if (processor)
    {
      processor->setProcessing(false);
      processor->release();
    }
    component->setActive(false);
    component->terminate();
    component->release();
  }
  TimedInstance(const TimedInstance&) = delete;
  TimedInstance& operator=(const TimedInstance&) = delete;

  bool Ready() const { return component && processor && controller && initialized; }
  IPlugVST3& Wrapper() const { return *static_cast<IPlugVST3*>(component); }

  Vst::IComponent* component = nullptr;
  Vst::IAudioProcessor* processor = nullptr;
  Vst::IEditController* controller = nullptr;
  ComponentHandler handler;
  bool initialized = false;
};

class Vst3SystemIdleTimer : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const std::filesystem::path folder = std::filesystem::path(VELQUIN_TEST_TMP) / "vst3-idle-xdg";
    std::filesystem::create_directories(folder);
    velquin::test::PointDataHomeAt(folder.string());
    if (!Bundle::Get().Loaded())
      GTEST_SKIP() << Bundle::Get().Error();
  }
  HostApplication reaper{u"REAPER"};
};

TEST_F(Vst3SystemIdleTimer, LatencyReachesTheHostWithoutAnEditorWhileTheUiThreadPumpsMessages)
{
  TimedInstance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  if (TimerWindows() == 0)
    GTEST_SKIP() << "no windows can be made here (no display)";
  EXPECT_TRUE(instance.Wrapper().HasIdleTimer());
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
  ASSERT_EQ(instance.processor->setupProcessing(setup), kResultOk);
  ASSERT_EQ(instance.component->setActive(true), kResultOk);
  instance.handler.restarts.clear();

  // Short to long look-ahead at 1x: 512 to 2560 samples; REAPER hears of it at an idle tick.
  instance.Wrapper().GetPlug().SendParameterValueFromUI(kLookAheadId, 1.0);
  EXPECT_TRUE(instance.handler.restarts.empty());
  ASSERT_TRUE(PumpUntil([&] { return !instance.handler.restarts.empty(); }, 500ms))
    << "within a few periods of " << platform::SharedIdleTimerClient::kIntervalMs << " ms";
  EXPECT_EQ(instance.handler.restarts[0], Vst::kLatencyChanged);
  EXPECT_EQ(instance.processor->getLatencySamples(), 2560u);
}

TEST_F(Vst3SystemIdleTimer, InstancesShareOneTimerWindowThatGoesWithTheLast)
{
  {
    TimedInstance first(&reaper);
    ASSERT_TRUE(first.Ready());
    if (TimerWindows() == 0)
      GTEST_SKIP() << "no windows can be made here (no display)";
    {
      TimedInstance second(&reaper);
      ASSERT_TRUE(second.Ready());
      EXPECT_EQ(TimerWindows(), 1);
    }
    EXPECT_EQ(TimerWindows(), 1);
  }
  EXPECT_EQ(TimerWindows(), 0);
}

} // namespace
} // namespace velquin
