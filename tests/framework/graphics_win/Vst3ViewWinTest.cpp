// The VST3 deliverable's view in an HWND, as Windows hosts embed it: they offer no run loop, so
// the host's message loop is all the time the editor and the plug-in's idle work get.

#include <gtest/gtest.h>

#include "WinTestSupport.h"

#include "tests/framework/vst3/Vst3TestHost.h"
#include "tests/support/ScopedDataHome.h"

#include "pluginterfaces/gui/iplugview.h"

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

} // namespace
} // namespace velquin
