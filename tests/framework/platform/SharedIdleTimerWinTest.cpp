// The system's idle timer shared by every instance of a module: one window on the thread that
// runs the message loop, ticks while that thread pumps messages, no lock held while a tick runs,
// an instance's ticks never nested, gone with the last instance.

#include "framework/platform/SharedIdleTimer.h"

#include "tests/support/WinMessages.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace velquin::platform {
namespace {

using namespace std::chrono_literals;

bool ClassRegistered()
{
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  return GetClassInfoExW(GetModuleHandleW(nullptr), SharedIdleTimerWindowClass(), &info) != 0;
}

// The thread of the timer's window, or 0 when there is none.
DWORD TimerThread()
{
  const HWND window = FindWindowExW(HWND_MESSAGE, nullptr, SharedIdleTimerWindowClass(), nullptr);
  for (HWND w = window; w; w = FindWindowExW(HWND_MESSAGE, w, SharedIdleTimerWindowClass(), nullptr))
    if (test::OfThisProcess(w))
      return GetWindowThreadProcessId(w, nullptr);
  return 0;
}

// The test's own thread plays the host's UI thread: it owns a window and pumps messages.
class SharedIdleTimer : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!mHostWindow.Ok())
      GTEST_SKIP() << "no windows can be made here (no display)";
    const SharedIdleTimerClient probe([] {});
    ASSERT_TRUE(probe.Driven());
  }

  void TearDown() override { EXPECT_TRUE(test::PumpMessagesUntil([] { return TimerThread() == 0; }, 1s)); }

private:
  test::ScopedThreadWindow mHostWindow;
};

TEST_F(SharedIdleTimer, TicksWhileTheThreadPumpsMessagesAndLeavesNothingBehind)
{
  int ticks = 0;
  {
    const SharedIdleTimerClient client([&] { ++ticks; });
    ASSERT_TRUE(client.Driven());
    EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
    EXPECT_EQ(TimerThread(), GetCurrentThreadId());
    EXPECT_EQ(ticks, 0) << "ticks come from the message loop only";
    EXPECT_TRUE(test::PumpMessagesUntil([&] { return ticks >= 3; }, 2s));
  }
  EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 0);
  EXPECT_FALSE(ClassRegistered());
  const int after = ticks;
  test::PumpMessagesUntil([] { return false; }, 100ms);
  EXPECT_EQ(ticks, after);
}

TEST_F(SharedIdleTimer, InstancesShareOneTimerUntilTheLastGoes)
{
  int ticksA = 0;
  int ticksB = 0;
  auto a = std::make_unique<SharedIdleTimerClient>([&] { ++ticksA; });
  auto b = std::make_unique<SharedIdleTimerClient>([&] { ++ticksB; });
  EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
  ASSERT_TRUE(test::PumpMessagesUntil([&] { return ticksA >= 3; }, 2s));
  // One timer: both run in the same tick.
  EXPECT_LE(std::abs(ticksA - ticksB), 1);

  a.reset();
  EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1) << "still serving the other instance";
  const int before = ticksB;
  EXPECT_TRUE(test::PumpMessagesUntil([&] { return ticksB >= before + 2; }, 2s));
  b.reset();
  EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 0);
}

TEST_F(SharedIdleTimer, AModalLoopInOneInstancesTickNestsNoTickOfItsOwnAndStopsNoOtherInstance)
{
  int depthA = 0;
  int deepestA = 0;
  int ticksA = 0;
  int ticksB = 0;
  int ticksBDuringModal = 0;
  bool inModal = false;
  SharedIdleTimerClient a([&] {
    deepestA = std::max(deepestA, ++depthA);
    if (++ticksA == 1)
    {
      // As a message box or a menu would: a loop of its own that pumps the thread's messages,
      // timer messages included, for several periods.
      inModal = true;
      test::PumpMessagesUntil([] { return false; }, 300ms);
      inModal = false;
    }
    --depthA;
  });
  SharedIdleTimerClient b([&] {
    ++ticksB;
    if (inModal)
      ++ticksBDuringModal;
  });
  ASSERT_TRUE(test::PumpMessagesUntil([&] { return ticksA >= 3; }, 3s));
  EXPECT_EQ(deepestA, 1) << "the instance's own ticks never nest";
  // 300 ms are 15 periods of 20 ms; a loaded machine delivers fewer.
  EXPECT_GE(ticksBDuringModal, 3) << "the other instance's idle work goes on";
}

// What the host deletes from a thread timer of its own: the instance whose tick is on the stack.
std::unique_ptr<SharedIdleTimerClient>* gDeletedByTheHost = nullptr;

TEST_F(SharedIdleTimer, AnInstanceMayGoDuringATickAndFromInsideItsOwnModalLoop)
{
  int ticksA = 0;
  int ticksB = 0;
  auto b = std::make_unique<SharedIdleTimerClient>([&] { ++ticksB; });
  std::unique_ptr<SharedIdleTimerClient> a;
  a = std::make_unique<SharedIdleTimerClient>([&] {
    ++ticksA;
    b.reset();
    // The host deletes the instance from a message that the instance's own dialog dispatches.
    gDeletedByTheHost = &a;
    SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      gDeletedByTheHost->reset();
    });
    test::PumpMessagesUntil([&] { return !a; }, 1s);
  });
  ASSERT_TRUE(test::PumpMessagesUntil([&] { return !a; }, 2s));
  gDeletedByTheHost = nullptr;
  EXPECT_EQ(ticksA, 1) << "not ticked again once gone";
  EXPECT_LE(ticksB, 1) << "ticked at most before it went";
  EXPECT_TRUE(test::PumpMessagesUntil([] { return test::SharedIdleTimerWindowsOfThisProcess() == 0; }, 1s));
}

TEST_F(SharedIdleTimer, AnotherThreadRegistersAndLeavesWithoutWaitingForAModalLoopInATick)
{
  bool inModal = false;
  std::future<void> other;
  bool otherDoneDuringModal = false;
  SharedIdleTimerClient a([&] {
    if (inModal || other.valid())
      return;
    inModal = true;
    // A host thread makes and deletes another instance while this one's dialog is open.
    other = std::async(std::launch::async, [] {
      SharedIdleTimerClient passing([] {});
    });
    otherDoneDuringModal = test::PumpMessagesUntil(
      [&] { return other.wait_for(0ms) == std::future_status::ready; }, 2s);
    inModal = false;
  });
  ASSERT_TRUE(test::PumpMessagesUntil([&] { return other.valid() && !inModal; }, 3s));
  EXPECT_TRUE(otherDoneDuringModal);
}

TEST_F(SharedIdleTimer, LeavingOnAnotherThreadWaitsForTheInstancesRunningTick)
{
  std::atomic<bool> tickEnded{false};
  std::future<bool> deleted;
  std::unique_ptr<SharedIdleTimerClient> a;
  a = std::make_unique<SharedIdleTimerClient>([&] {
    if (deleted.valid())
      return;
    // A host thread deletes the instance while its tick runs here.
    deleted = std::async(std::launch::async, [&] {
      a.reset();
      return tickEnded.load();
    });
    test::PumpMessagesUntil([] { return false; }, 150ms);
    tickEnded = true;
  });
  ASSERT_TRUE(test::PumpMessagesUntil(
    [&] { return deleted.valid() && deleted.wait_for(0ms) == std::future_status::ready; }, 3s));
  EXPECT_TRUE(deleted.get()) << "the owner goes only once its tick has returned";
}

TEST_F(SharedIdleTimer, ARegistrationOnAThreadWithoutWindowsWaitsForTheUiThread)
{
  std::atomic<DWORD> tickThread{0};
  std::unique_ptr<SharedIdleTimerClient> early;
  bool drivenAtFirst = true;
  // A host's loader thread: no window, no message loop.
  std::thread([&] {
    early = std::make_unique<SharedIdleTimerClient>([&] { tickThread = GetCurrentThreadId(); });
    drivenAtFirst = early->Driven();
  }).join();
  EXPECT_FALSE(drivenAtFirst) << "nothing would ever tick on that thread";
  EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 0);

  // The UI thread's first instance starts the timer here, for both.
  const SharedIdleTimerClient late([] {});
  EXPECT_TRUE(late.Driven());
  EXPECT_TRUE(early->Driven());
  EXPECT_TRUE(test::PumpMessagesUntil([&] { return tickThread != 0; }, 2s));
  EXPECT_EQ(tickThread.load(), GetCurrentThreadId());
  early.reset();
}

TEST_F(SharedIdleTimer, AnEndedTimerThreadIsReplacedByTheNextRegistration)
{
  // A thread with a message loop starts the timer, then ends, and its windows go with it; an
  // instance it made outlives it (another thread deletes it later).
  std::unique_ptr<SharedIdleTimerClient> leftBehind;
  std::thread([&] {
    const test::ScopedThreadWindow window;
    leftBehind = std::make_unique<SharedIdleTimerClient>([] {});
    EXPECT_EQ(TimerThread(), GetCurrentThreadId());
  }).join();
  EXPECT_FALSE(leftBehind->Driven()) << "its timer went with its thread";

  int ticks = 0;
  const SharedIdleTimerClient client([&] { ++ticks; });
  EXPECT_TRUE(client.Driven());
  EXPECT_TRUE(leftBehind->Driven());
  EXPECT_EQ(TimerThread(), GetCurrentThreadId());
  EXPECT_TRUE(test::PumpMessagesUntil([&] { return ticks >= 2; }, 2s));
  leftBehind.reset();
}

} // namespace
} // namespace velquin::platform
