// The VST3 deliverable's view in an HWND, as Windows hosts embed it: they offer no run loop, so
// the host's message loop is all the time the editor and the plug-in's idle work get.

#include <gtest/gtest.h>

#include "WinTestSupport.h"

#include "tests/framework/vst3/Vst3TestHost.h"
#include "tests/support/ScopedDataHome.h"

#include "framework/core/IPlugConstants.h"
#include "framework/vst3/IPlugVST3.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <cmath>
#include <functional>

#include <optional>
#include <utility>
#include <vector>

namespace velquin {
namespace {

using namespace Steinberg;
using namespace testhost;
using namespace std::chrono_literals;

constexpr int kEditorW = 1000;
constexpr int kEditorH = 270;

// A plug-in frame with nothing but resizeView: no run loop, as on Windows. The host window
// follows the editor's requests.
class BareFrame final : public StackObject<IPlugFrame>
{
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame::iid))
    {
      *obj = static_cast<IPlugFrame*>(this);
      addRef();
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }

  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
  {
    resizes.emplace_back(newSize->getWidth(), newSize->getHeight());
    if (window)
      window->Resize(newSize->getWidth(), newSize->getHeight());
    view->onSize(newSize);
    return kResultTrue;
  }

  test::TestHostWindow* window = nullptr;
  std::vector<std::pair<int, int>> resizes;
};

class Vst3ViewWin : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mDataHome.emplace("vst3-view-win");
    if (!Bundle::Get().Loaded())
      GTEST_SKIP() << Bundle::Get().Error();
    std::string why;
    if (!test::WindowsCanBeShown(why))
      GTEST_SKIP() << "no windows for the editor tests: " << why;
    window = std::make_unique<test::TestHostWindow>(kEditorW, kEditorH);
    frame.window = window.get();
    component = Bundle::Get().CreateComponent();
    ASSERT_NE(component, nullptr);
    ASSERT_EQ(component->initialize(&context), kResultOk);
    controller = Query<Vst::IEditController>(component);
    ASSERT_NE(controller, nullptr);
  }

  void TearDown() override
  {
    if (view)
    {
      view->removed();
      view->setFrame(nullptr);
      view->release();
    }
    if (controller)
      controller->release();
    if (component)
    {
      component->terminate();
      component->release();
    }
    window.reset();
    test::DispatchPendingMessages();
    mDataHome.reset();
  }

  // The host's message loop only: no idle call of any kind.
  static bool PumpMessagesUntil(const std::function<bool()>& done)
  {
    return test::PumpUntil(nullptr, done, 3000ms);
  }

  BareContext context;
  BareFrame frame;
  std::unique_ptr<test::TestHostWindow> window;
  Vst::IComponent* component = nullptr;
  Vst::IEditController* controller = nullptr;
  IPlugView* view = nullptr;

private:
  std::optional<test::ScopedDataHome> mDataHome;
};

TEST_F(Vst3ViewWin, EmbedsInAnHwndAndNotInAnX11Window)
{
  view = controller->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_EQ(view->attached(window->Hwnd(), kPlatformTypeX11EmbedWindowID), kResultFalse);
  ASSERT_EQ(view->setFrame(&frame), kResultTrue);
  ASSERT_EQ(view->attached(window->Hwnd(), kPlatformTypeHWND), kResultOk);
  const HWND editor = window->FirstChild();
  ASSERT_NE(editor, nullptr);
  int w = 0, h = 0;
  ASSERT_TRUE(test::ClientSize(editor, w, h));
  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultTrue);
  EXPECT_EQ(w, size.getWidth());
  EXPECT_EQ(h, size.getHeight());
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(kEditorW, kEditorH));
  ASSERT_EQ(view->removed(), kResultOk);
  test::DispatchPendingMessages();
  EXPECT_EQ(window->FirstChild(), nullptr);
}

// A DPI-aware host gives its screen's scale before it attaches the view (and again when it
// changes): the size it is asked for, and the window, are in device pixels at that scale.
TEST_F(Vst3ViewWin, TheHostsContentScaleGivenBeforeAttachingSizesTheView)
{
  view = controller->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  auto* scaling = Query<IPlugViewContentScaleSupport>(view);
  ASSERT_NE(scaling, nullptr);
  EXPECT_EQ(scaling->setContentScaleFactor(2.f), kResultTrue);
  EXPECT_NE(scaling->setContentScaleFactor(0.f), kResultTrue);
  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultTrue);
  EXPECT_EQ(std::make_pair(size.getWidth(), size.getHeight()), std::make_pair(2 * kEditorW, 2 * kEditorH));
  window->Resize(size.getWidth(), size.getHeight());
  ASSERT_EQ(view->setFrame(&frame), kResultTrue);
  ASSERT_EQ(view->attached(window->Hwnd(), kPlatformTypeHWND), kResultOk);
  int w = 0, h = 0;
  ASSERT_TRUE(test::ClientSize(window->FirstChild(), w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(2 * kEditorW, 2 * kEditorH));
  EXPECT_TRUE(frame.resizes.empty()) << "opened at the size the host was told";

  // Back to a screen of 100 %: the host is asked for the new size.
  EXPECT_EQ(scaling->setContentScaleFactor(1.f), kResultTrue);
  ASSERT_FALSE(frame.resizes.empty());
  EXPECT_EQ(frame.resizes.back(), std::make_pair(kEditorW, kEditorH));
  scaling->release();
}

// Double-clicking the grip asks for scale 1 again; the plug-in's idle work carries the resize
// out. With only the host's message loop running, the view's own timer must bring it.
TEST_F(Vst3ViewWin, WithoutARunLoopTheHostsMessageLoopStillRunsThePluginsIdleWorkAndNothingAfterRemoval)
{
  view = controller->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->setFrame(&frame), kResultTrue);
  ASSERT_EQ(view->attached(window->Hwnd(), kPlatformTypeHWND), kResultOk);
  const HWND editor = window->FirstChild();
  ASSERT_NE(editor, nullptr);
  test::DispatchPendingMessages();

  // Dragging the grip rescales at once.
  int x = kEditorW - 8, y = kEditorH - 8;
  test::SendMouse(editor, WM_MOUSEMOVE, x, y);
  test::SendMouse(editor, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  for (int i = 1; i <= 5; ++i)
    test::SendMouse(editor, WM_MOUSEMOVE, x + 20 * i, y, MK_LBUTTON);
  test::SendMouse(editor, WM_LBUTTONUP, x + 100, y);
  ASSERT_FALSE(frame.resizes.empty());
  const auto [bigW, bigH] = frame.resizes.back();
  ASSERT_GT(bigW, kEditorW);

  x = bigW - 8;
  y = bigH - 8;
  test::SendMouse(editor, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  test::SendMouse(editor, WM_LBUTTONUP, x, y);
  test::SendMouse(editor, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
  test::SendMouse(editor, WM_LBUTTONUP, x, y);
  EXPECT_TRUE(PumpMessagesUntil([&] { return frame.resizes.back() == std::make_pair(kEditorW, kEditorH); }));
  int w = 0, h = 0;
  ASSERT_TRUE(test::ClientSize(editor, w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(kEditorW, kEditorH));

  ASSERT_EQ(view->removed(), kResultOk);
  // No timer of the view or its window goes on.
  int timers = 0;
  const auto end = std::chrono::steady_clock::now() + 200ms;
  while (std::chrono::steady_clock::now() < end)
  {
    timers += test::DispatchPendingMessages();
    Sleep(5);
  }
  EXPECT_EQ(timers, 0);
}

// The About box of one instance runs inside that instance's tick of the idle timer that all
// instances share; a thread timer of the test acts from inside the box's loop.
std::function<bool()> gInsideTheBox;

void CALLBACK RunInsideTheBox(HWND, UINT, UINT_PTR timer, DWORD)
{
  if (!gInsideTheBox || gInsideTheBox())
  {
    KillTimer(nullptr, timer);
    gInsideTheBox = nullptr;
  }
}

// Two instances in a host without a run loop, as Windows hosts are: while the first shows its
// About box, the second's meters go on moving with the audio it processes, driven by the idle
// timer alone.
TEST_F(Vst3ViewWin, OneInstancesAboutBoxStopsNoOtherInstancesMeters)
{
  view = controller->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->setFrame(&frame), kResultTrue);
  ASSERT_EQ(view->attached(window->Hwnd(), kPlatformTypeHWND), kResultOk);

  test::TestHostWindow secondWindow(kEditorW, kEditorH);
  BareFrame secondFrame;
  Vst::IComponent* second = Bundle::Get().CreateComponent();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->initialize(&context), kResultOk);
  auto* secondController = Query<Vst::IEditController>(second);
  auto* secondProcessor = Query<Vst::IAudioProcessor>(second);
  ASSERT_NE(secondController, nullptr);
  ASSERT_NE(secondProcessor, nullptr);
  IPlugView* secondView = secondController->createView(Vst::ViewType::kEditor);
  ASSERT_NE(secondView, nullptr);
  secondView->setFrame(&secondFrame);
  ASSERT_EQ(secondView->attached(secondWindow.Hwnd(), kPlatformTypeHWND), kResultOk);
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
  ASSERT_EQ(secondProcessor->setupProcessing(setup), kResultOk);
  ASSERT_EQ(second->setActive(true), kResultOk);
  secondProcessor->setProcessing(true);

  AudioBlock<float> block(2, 512, false);
  double phase = 0.0;
  auto process = [&](float amplitude) {
    for (std::size_t i = 0; i < block.inputs[0].size(); ++i)
    {
      block.inputs[0][i] = block.inputs[1][i] = amplitude * static_cast<float>(std::sin(phase));
      phase += 2.0 * 3.14159265358979 * 1000.0 / 48000.0;
    }
    secondProcessor->process(block.Data());
  };
  for (int i = 0; i < 10; ++i)
    process(0.f);
  test::PumpUntil(nullptr, [] { return false; }, 300ms);
  const HWND secondEditor = secondWindow.FirstChild();
  ASSERT_NE(secondEditor, nullptr);
  const PixelImage silent = test::Screenshot(secondEditor);

  // The About command, as the plug-in menu sends it: the box comes with the first instance's
  // next tick.
  constexpr int kCmdAbout = 17;
  static_cast<IPlugVST3*>(component)->GetPlug().OnParamChange(kCmdAbout, kUI, -1);
  int changedDuringBox = -1;
  int blocks = 0;
  gInsideTheBox = [&] {
    const HWND box = test::TopWindowOfClass(L"#32770");
    if (!box)
      return false;
    process(0.9f); // a loud tone, as the host's audio thread would deliver it
    process(0.9f);
    if (++blocks < 20)
      return false;
    changedDuringBox = test::DifferingPixels(silent, test::Screenshot(secondEditor), 307, 94, 495, 210, 8);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  };
  SetTimer(nullptr, 0, 30, &RunInsideTheBox);
  EXPECT_TRUE(PumpMessagesUntil([] { return !gInsideTheBox; }));
  EXPECT_GT(changedDuringBox, 200) << "the second instance's needles moved while the first one's box was open";

  secondProcessor->setProcessing(false);
  second->setActive(false);
  secondView->removed();
  secondView->setFrame(nullptr);
  secondView->release();
  secondProcessor->release();
  secondController->release();
  second->terminate();
  second->release();
}

} // namespace
} // namespace velquin
