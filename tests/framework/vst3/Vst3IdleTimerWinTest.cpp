// Windows hosts offer no run loop: the deliverable's instances tick on the system's idle timer,
// one for all of them, also while no editor is open.

#include <gtest/gtest.h>

#include "tests/support/WinMessages.h"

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
    if (!hostWindow.Ok())
      GTEST_SKIP() << "no windows can be made here (no display)";
  }
  // The test's thread plays the host's UI thread, which owns its main window.
  test::ScopedThreadWindow hostWindow;
  HostApplication reaper{u"REAPER"};
};

TEST_F(Vst3SystemIdleTimer, WhatMustWaitForTheUiThreadReachesTheHostWithoutAnEditorWhileItPumpsMessages)
{
  TimedInstance instance(&reaper);
  ASSERT_TRUE(instance.Ready());
  ASSERT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
  ASSERT_EQ(instance.processor->setupProcessing(setup), kResultOk);
  ASSERT_EQ(instance.component->setActive(true), kResultOk);
  ASSERT_EQ(instance.processor->setProcessing(true), kResultOk);
  instance.handler.restarts.clear();

  // Short to long look-ahead at 1x, from the editor on this (UI) thread: 512 to 2560 samples,
  // told at once.
  instance.Wrapper().GetPlug().SendParameterValueFromUI(kLookAheadId, 1.0);
  ASSERT_EQ(instance.handler.restarts.size(), 1u);
  EXPECT_EQ(instance.handler.restarts[0], Vst::kLatencyChanged);
  EXPECT_EQ(instance.processor->getLatencySamples(), 2560u);

  // A host value the plug-in refuses inside processing: the request to read the values again
  // may not be made there, and the timer's tick makes it.
  instance.handler.restarts.clear();
  ParameterChanges refused;
  refused.Add(kLookAheadId, 0, 0.0);
  AudioBlock<float> block(2, 64, false);
  ASSERT_EQ(instance.processor->process(block.Data(&refused)), kResultOk);
  EXPECT_TRUE(instance.handler.restarts.empty());
  ASSERT_TRUE(test::PumpMessagesUntil([&] { return !instance.handler.restarts.empty(); }, 500ms))
    << "within a few periods of " << platform::SharedIdleTimerClient::kIntervalMs << " ms";
  EXPECT_EQ(instance.handler.restarts[0], Vst::kParamValuesChanged);
}

TEST_F(Vst3SystemIdleTimer, InstancesShareOneTimerWindowThatGoesWithTheLast)
{
  {
    TimedInstance first(&reaper);
    ASSERT_TRUE(first.Ready());
    ASSERT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
    {
      TimedInstance second(&reaper);
      ASSERT_TRUE(second.Ready());
      EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
    }
    EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 1);
  }
  EXPECT_EQ(test::SharedIdleTimerWindowsOfThisProcess(), 0);
}

} // namespace
} // namespace velquin
