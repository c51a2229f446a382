// The system's idle timer shared by every instance of a module: one window, one timer, ticks
// while the thread pumps messages, never nested, gone with the last instance.

#include "framework/platform/SharedIdleTimer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace velquin::platform {
namespace {

using namespace std::chrono_literals;

// Other test programs run beside this one under the same wine server, with windows of the same
// class: only ours count.
bool OfThisProcess(HWND window)
{
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId();
}

int TimerWindowCount()
{
  int count = 0;
  for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, SharedIdleTimerWindowClass(), nullptr); window;
       window = FindWindowExW(HWND_MESSAGE, window, SharedIdleTimerWindowClass(), nullptr))
    if (OfThisProcess(window))
      ++count;
  return count;
}

bool ClassRegistered()
{
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  return GetClassInfoExW(GetModuleHandleW(nullptr), SharedIdleTimerWindowClass(), &info) != 0;
}

bool Pump(const std::function<bool()>& until, std::chrono::milliseconds timeout)
{
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (true)
  {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (until())
      return true;
    if (std::chrono::steady_clock::now() >= end)
      return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

class SharedIdleTimer : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const SharedIdleTimerClient probe([] {});
    if (!probe.Driven())
      GTEST_SKIP() << "no windows can be made here (no display)";
  }
};

TEST_F(SharedIdleTimer, TicksWhileTheThreadPumpsMessagesAndLeavesNothingBehind)
{
  int ticks = 0;
  {
    const SharedIdleTimerClient client([&] { ++ticks; });
    ASSERT_TRUE(client.Driven());
    EXPECT_EQ(TimerWindowCount(), 1);
    EXPECT_EQ(ticks, 0) << "ticks come from the message loop only";
    EXPECT_TRUE(Pump([&] { return ticks >= 3; }, 2s));
  }
  EXPECT_EQ(TimerWindowCount(), 0);
  EXPECT_FALSE(ClassRegistered());
  const int after = ticks;
  Pump([] { return false; }, 100ms);
  EXPECT_EQ(ticks, after);
}

TEST_F(SharedIdleTimer, InstancesShareOneTimerUntilTheLastGoes)
{
  int ticksA = 0;
  int ticksB = 0;
  auto a = std::make_unique<SharedIdleTimerClient>([&] { ++ticksA; });
  auto b = std::make_unique<SharedIdleTimerClient>([&] { ++ticksB; });
  EXPECT_EQ(TimerWindowCount(), 1);
  ASSERT_TRUE(Pump([&] { return ticksA >= 3; }, 2s));
  // One timer: both run in the same tick.
  EXPECT_LE(std::abs(ticksA - ticksB), 1);

  a.reset();
  EXPECT_EQ(TimerWindowCount(), 1) << "still serving the other instance";
  const int before = ticksB;
  EXPECT_TRUE(Pump([&] { return ticksB >= before + 2; }, 2s));
  b.reset();
  EXPECT_EQ(TimerWindowCount(), 0);
}

TEST_F(SharedIdleTimer, AModalLoopInsideATickDoesNotNestIdleWork)
{
  int depth = 0;
  int deepest = 0;
  int ticksA = 0;
  int ticksB = 0;
  int ticksBDuringModal = 0;
  bool inModal = false;
  const auto enter = [&] {
    deepest = std::max(deepest, ++depth);
  };
  SharedIdleTimerClient a([&] {
    enter();
    if (++ticksA == 1)
    {
      // As a message box or a menu would: a loop of its own that pumps the thread's messages,
      // timer messages included, for several periods.
      inModal = true;
      Pump([] { return false; }, 200ms);
      inModal = false;
    }
    --depth;
  });
  SharedIdleTimerClient b([&] {
    enter();
    ++ticksB;
    if (inModal)
      ++ticksBDuringModal;
    --depth;
  });
  ASSERT_TRUE(Pump([&] { return ticksA >= 3; }, 3s));
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(ticksBDuringModal, 0);
  EXPECT_GE(ticksB, 2);
}

TEST_F(SharedIdleTimer, AnInstanceMayGoDuringATick)
{
  int ticksA = 0;
  int ticksB = 0;
  auto b = std::make_unique<SharedIdleTimerClient>([&] { ++ticksB; });
  auto a = std::make_unique<SharedIdleTimerClient>([&] {
    ++ticksA;
    b.reset();
  });
  ASSERT_TRUE(Pump([&] { return ticksA >= 3; }, 2s));
  EXPECT_LE(ticksB, 1) << "ticked at most before it went";
  EXPECT_EQ(TimerWindowCount(), 1);
  a.reset();
  EXPECT_EQ(TimerWindowCount(), 0);
}

} // namespace
} // namespace velquin::platform
