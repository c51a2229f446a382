// The system's idle timer shared by every instance of a module: one window, one timer, ticks
// while the thread pumps messages, never nested, gone with the last instance.

#include "framework/platform/SharedIdleTimer.h"

#include "tests/support/WinMessages.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace velquin::platform {
namespace {

using namespace std::chrono_literals;

bool ClassRegistered()
{
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  return GetClassInfoExW(GetModuleHandleW(nullptr), SharedIdleTimerWindowClass(), &info) != 0;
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
    EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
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
      test::PumpMessagesUntil([] { return false; }, 200ms);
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
  ASSERT_TRUE(test::PumpMessagesUntil([&] { return ticksA >= 3; }, 3s));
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
  ASSERT_TRUE(test::PumpMessagesUntil([&] { return ticksA >= 3; }, 2s));
  EXPECT_LE(ticksB, 1) << "ticked at most before it went";
  EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
  a.reset();
  EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 0);
}

} // namespace
} // namespace velquin::platform
