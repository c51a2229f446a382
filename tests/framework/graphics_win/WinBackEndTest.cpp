// The Win32 editor window in-process: its window class's lifetime, the wheel, leaving the
// window, the message box and a host that destroys its window under the editor.

#include <gtest/gtest.h>

#include "WinTestSupport.h"

#include "framework/graphics/EditorLifecycle.h"
#include "framework/graphics/IGraphicsWin.h"
#include "framework/graphics/MakeGraphics.h"
#include "framework/graphics/WinWindowClass.h"
#include "tests/framework/graphics/GraphicsTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>

namespace velquin {
namespace {

using namespace test;
using namespace std::chrono_literals;

const IRECT kProbeRect(120.f, 60.f, 170.f, 95.f);

// A 200 x 100 editor made by the platform's factory, with one probe that records what reaches it.
class WindowedEditor : public RecordingDelegate
{
public:
  WindowedEditor() : RecordingDelegate(2, 200, 100)
  {
    mMakeGraphicsFunc = [this]() -> IGraphics* { return velquin::MakeGraphics(*this, 200, 100, 60, 1.f); };
    mLayoutFunc = [this](IGraphics* g) {
      g->EnableMouseOver(true);
      probe = static_cast<ProbeControl*>(g->AttachControl(std::make_unique<ProbeControl>(kProbeRect)));
    };
  }

  ProbeControl* probe = nullptr;
};

bool ClassRegistered(const wchar_t* name)
{
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  return GetClassInfoExW(WinWindowClass::Module(), name, &info) != 0;
}

std::wstring ClassOf(HWND window)
{
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  return name;
}

class WinEditor : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string why;
    if (!WindowsCanBeShown(why))
      GTEST_SKIP() << "no windows for the editor tests: " << why;
    host = std::make_unique<TestHostWindow>(400, 300);
    ASSERT_TRUE(host->Ok());
  }

  void TearDown() override
  {
    for (auto& editor : editors)
      CloseEditor(*editor);
    editors.clear();
    host.reset();
    DispatchPendingMessages();
  }

  IGraphicsWin& Open()
  {
    editors.push_back(std::make_unique<WindowedEditor>());
    auto* win = dynamic_cast<IGraphicsWin*>(OpenEditor(*editors.back(), host->ParentHandle()));
    EXPECT_NE(win, nullptr);
    PumpFor(nullptr, 50ms);
    return *win;
  }

  std::unique_ptr<TestHostWindow> host;
  std::vector<std::unique_ptr<WindowedEditor>> editors;
};

TEST_F(WinEditor, TheWindowClassIsRegisteredInOurModuleWhileAnEditorIsOpenAndGoesWithTheLast)
{
  IGraphicsWin& first = Open();
  const std::wstring name = ClassOf(first.GetHwnd());
  EXPECT_TRUE(ClassRegistered(name.c_str()));
  IGraphicsWin& second = Open();
  EXPECT_EQ(ClassOf(second.GetHwnd()), name);
  EXPECT_EQ(WinWindowClass::Holders(), 2);
  EXPECT_EQ(IGraphicsWin::LiveWindowCount(), 2);

  CloseEditor(*editors[0]);
  EXPECT_TRUE(ClassRegistered(name.c_str()));
  CloseEditor(*editors[1]);
  EXPECT_FALSE(ClassRegistered(name.c_str()));
  EXPECT_EQ(WinWindowClass::Holders(), 0);
  EXPECT_EQ(IGraphicsWin::LiveWindowCount(), 0);
}

TEST_F(WinEditor, TheWheelPassesWholeNotchesAndAddsUpParts)
{
  IGraphicsWin& g = Open();
  POINT at{140, 70};
  ClientToScreen(g.GetHwnd(), &at);
  auto wheel = [&](int delta) {
    SendMessageW(g.GetHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                 MAKELPARAM(at.x, at.y));
  };
  wheel(WHEEL_DELTA);
  wheel(-2 * WHEEL_DELTA);
  wheel(WHEEL_DELTA / 2);
  wheel(WHEEL_DELTA / 2);
  EXPECT_EQ(editors[0]->probe->wheelSteps, (std::vector<float>{1.f, -2.f, 1.f}));
}

TEST_F(WinEditor, LeavingTheWindowReachesTheControlsOnlyWithNoButtonHeld)
{
  IGraphicsWin& g = Open();
  ProbeControl& probe = *editors[0]->probe;
  SendMouse(g.GetHwnd(), WM_MOUSEMOVE, 140, 70);
  SendMouse(g.GetHwnd(), WM_LBUTTONDOWN, 140, 70, MK_LBUTTON);
  SendMessageW(g.GetHwnd(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(std::count(probe.log.begin(), probe.log.end(), "out"), 0);
  EXPECT_EQ(GetCapture(), g.GetHwnd());
  SendMouse(g.GetHwnd(), WM_LBUTTONUP, 140, 70);
  EXPECT_EQ(GetCapture(), nullptr);
  SendMessageW(g.GetHwnd(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(std::count(probe.log.begin(), probe.log.end(), "out"), 1);
}

// Answers the message box from inside its modal loop: records what it saw and presses OK.
struct MessageBoxAnswer
{
  static inline HWND editor = nullptr;
  static inline bool found = false;
  static inline bool captureReleased = false;
  static inline HWND owner = nullptr;
  static inline std::wstring caption;
  static inline std::wstring text;

  static BOOL CALLBACK FindBox(HWND window, LPARAM)
  {
    if (ClassOf(window) != L"#32770")
      return TRUE;
    found = true;
    captureReleased = GetCapture() != editor;
    owner = GetWindow(window, GW_OWNER);
    wchar_t buffer[256] = {};
    GetWindowTextW(window, buffer, 256);
    caption = buffer;
    GetDlgItemTextW(window, 0xFFFF, buffer, 256); // the static text of a message box
    text = buffer;
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return FALSE;
  }

  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
  {
    if (!found)
      EnumThreadWindows(GetCurrentThreadId(), FindBox, 0);
  }
};

TEST_F(WinEditor, TheMessageBoxIsOwnedByTheEditorsWindowReleasesTheMouseAndReturnsOnOk)
{
  IGraphicsWin& g = Open();
  SendMouse(g.GetHwnd(), WM_LBUTTONDOWN, 140, 70, MK_LBUTTON);
  ASSERT_EQ(GetCapture(), g.GetHwnd());
  MessageBoxAnswer::editor = g.GetHwnd();
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, MessageBoxAnswer::OnTimer);
  g.ShowMessageBox("Gr\xC3\xBC\xC3\x9F" "e", "About");
  KillTimer(nullptr, timer);

  ASSERT_TRUE(MessageBoxAnswer::found);
  EXPECT_TRUE(MessageBoxAnswer::captureReleased);
  // A child cannot own a window: the box belongs to the top-level window the editor is in.
  EXPECT_EQ(MessageBoxAnswer::owner, GetAncestor(g.GetHwnd(), GA_ROOT));
  EXPECT_EQ(MessageBoxAnswer::caption, L"About");
  EXPECT_EQ(MessageBoxAnswer::text, L"Gr\u00fc\u00dfe");
}

TEST_F(WinEditor, AHostThatDestroysItsWindowFirstLeavesAnEditorThatClosesCleanly)
{
  IGraphicsWin& g = Open();
  const std::wstring name = ClassOf(g.GetHwnd());
  host->Destroy();
  EXPECT_EQ(g.GetHwnd(), nullptr);
  EXPECT_FALSE(g.DrawingContextReady());
  EXPECT_EQ(IGraphicsWin::LiveWindowCount(), 0);
  g.ProcessPlatformEvents(); // nothing to draw on, nothing touched
  CloseEditor(*editors[0]);
  EXPECT_FALSE(ClassRegistered(name.c_str()));
  EXPECT_EQ(WinWindowClass::Holders(), 0);
}

TEST_F(WinEditor, NoHostWindowMeansNoEditorWindow)
{
  WindowedEditor editor;
  IGraphicsWin g(editor, 200, 100);
  EXPECT_FALSE(g.OpenWindow(nullptr));
  EXPECT_FALSE(g.DrawingContextReady());
  EXPECT_EQ(WinWindowClass::Holders(), 0);
}

} // namespace
} // namespace velquin
