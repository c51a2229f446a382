// The built Windows deliverables' editors in real Win32 windows: each deliverable loaded through
// its entry point by the offline host's loaders (VST2: VSTPluginMain from the DLL; VST3:
// GetPluginFactory from the bundle's module), its editor embedded in a window of the test's,
// driven with window messages, read back with GDI and compared with the headless render.

#include <gtest/gtest.h>

#include "DeliverableWinTestSupport.h"

#include <commctrl.h>

#include "core/Velquin.h"
#include "framework/graphics/EditorLifecycle.h"
#include "framework/graphics/IGraphicsHeadless.h"
#include "framework/graphics/PngFile.h"
#include "framework/vst2/Vst2Abi.h"
#include "tests/support/DefaultPresetFile.h"
#include "tests/support/ScopedDataHome.h"
#include "tools/host/HostedPlugin.h"
#include "tools/host/Vst2Plugin.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

using namespace velquin;
using namespace velquin::test;
using namespace std::chrono_literals;

namespace {

constexpr int kGainIndex = 3;
constexpr double kGainMaxDb = 24.0; // "Gain": 0 to 24 dB on a power curve of exponent 2
// The Gain knob: 82 x 82 points at (60, 104).
constexpr int kGainX = 101, kGainY = 145;
// The corner grip: the last 16 x 16 points of the editor.
constexpr int kGripX = 992, kGripY = 262;

// Records what the plug-in tells the host; resizes the host window as a host does.
class EditorHostListener final : public host::HostListener
{
public:
  void OnParameterAutomated(int index, double normalized) override { automated.emplace_back(index, normalized); }
  void OnBeginEdit(int index) override { begun.push_back(index); }
  void OnEndEdit(int index) override { ended.push_back(index); }
  void OnResizeRequest(int width, int height) override
  {
    resizes.emplace_back(width, height);
    if (window)
      window->Resize(width, height);
  }

  TestHostWindow* window = nullptr;
  std::vector<std::pair<int, double>> automated;
  std::vector<int> begun, ended;
  std::vector<std::pair<int, int>> resizes;
};

class DeliverableEditorWin : public ::testing::TestWithParam<Deliverable>
{
protected:
  void SetUp() override
  {
    mDataHome.emplace("editor-win");
    std::string why;
    if (!WindowsCanBeShown(why))
      GTEST_SKIP() << "no windows for the editor tests: " << why;
    window = std::make_unique<TestHostWindow>(kEditorW, kEditorH);
    ASSERT_TRUE(window->Ok());
    Load();
  }

  void TearDown() override
  {
    Unload();
    window.reset();
    DispatchPendingMessages();
    mDataHome.reset();
  }

  void Load()
  {
    plugin = LoadDeliverable(GetParam());
    listener.window = window.get();
    plugin->SetListener(&listener);
  }

  void Unload()
  {
    if (!plugin)
      return;
    plugin->CloseEditor();
    plugin->SetListener(nullptr);
    plugin.reset();
  }

  const std::string& DataHome() const { return mDataHome->Path(); }

  void Pump(std::chrono::milliseconds duration)
  {
    PumpFor([this] { plugin->EditorIdle(); }, duration);
  }

  bool PumpUntil(const std::function<bool()>& done)
  {
    return test::PumpUntil([this] { plugin->EditorIdle(); }, done);
  }

  HWND Editor() const { return window->FirstChild(); }

  void OpenEditor()
  {
    ASSERT_TRUE(plugin->OpenEditor(window->ParentHandle()));
    ASSERT_NE(Editor(), nullptr);
    Pump(150ms);
  }

  // A left-button drag in the editor from one point by steps (pixels), with the pumping a host
  // does between the system's messages.
  void Drag(int x, int y, int stepX, int stepY, int steps)
  {
    const HWND editor = Editor();
    SendMouse(editor, WM_MOUSEMOVE, x, y);
    SendMouse(editor, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Pump(40ms);
    for (int i = 1; i <= steps; ++i)
    {
      SendMouse(editor, WM_MOUSEMOVE, x + i * stepX, y + i * stepY, MK_LBUTTON);
      Pump(20ms);
      cursorsDuringDrag.push_back(GetCursor());
    }
    SendMouse(editor, WM_LBUTTONUP, x + steps * stepX, y + steps * stepY);
    Pump(60ms);
  }

  // The editor of a plug-in made here in the same state, drawn without a window.
  PixelImage HeadlessPicture() const
  {
    Velquin plug(InstanceInfo{GetParam().api, nullptr});
    plug.SetSampleRateAndBlockSize(44100.0, 512);
    plug.OnParamReset(kReset);
    auto* ui = dynamic_cast<IGraphicsHeadless*>(velquin::OpenEditor(plug, nullptr));
    EXPECT_NE(ui, nullptr);
    if (!ui)
      return {};
    plug.OnIdleTick();
    ui->DrawDirty();
    PixelImage picture = ui->GetCanvas().ToStraightRGBA();
    velquin::CloseEditor(plug);
    return picture;
  }

  std::unique_ptr<TestHostWindow> window;
  std::unique_ptr<host::HostedPlugin> plugin;
  EditorHostListener listener;
  std::vector<HCURSOR> cursorsDuringDrag;

private:
  std::optional<ScopedDataHome> mDataHome;
};

TEST_P(DeliverableEditorWin, OpensAChildWindowOfTheHostsAtTheEditorsSize)
{
  int w = 0, h = 0;
  ASSERT_TRUE(plugin->EditorSize(w, h));
  EXPECT_EQ(w, kEditorW);
  EXPECT_EQ(h, kEditorH);
  OpenEditor();
  const HWND editor = Editor();
  EXPECT_EQ(GetParent(editor), window->Hwnd());
  EXPECT_TRUE(GetWindowLongPtrW(editor, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(editor));
  ASSERT_TRUE(ClientSize(editor, w, h));
  EXPECT_EQ(w, kEditorW);
  EXPECT_EQ(h, kEditorH);
  // Its class lives in the deliverable's module, not in the host's.
  EXPECT_NE(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(editor, GWLP_HINSTANCE)), GetModuleHandleW(nullptr));
}

// Screenshots of the whole editor at scales 1 and 2, the same pixels as the headless render of
// the same state, written to <build>/screenshots-win/ for people to look at.
TEST_P(DeliverableEditorWin, ShowsExactlyTheHeadlessRenderAtScalesOneAndTwo)
{
  const std::filesystem::path outDir = std::filesystem::path(VELQUIN_BUILD_DIR) / "screenshots-win";
  std::filesystem::create_directories(outDir);
  const std::string format = GetParam().name;

  for (const double scale : {1.0, 2.0})
  {
    SCOPED_TRACE("scale " + std::to_string(scale));
    Unload();
    if (scale != 1.0)
      WriteDefaultPresetWithGuiScale(std::filesystem::u8path(DataHome()), format.c_str(), scale);
    Load();
    const PixelImage expected = HeadlessPicture();
    const int w = static_cast<int>(std::lround(kEditorW * scale));
    const int h = static_cast<int>(std::lround(kEditorH * scale));
    ASSERT_EQ(expected.width, w);
    ASSERT_EQ(expected.height, h);
    window->Resize(w, h);
    OpenEditor();
    const PixelImage shot = Screenshot(Editor());
    ASSERT_EQ(shot.width, w);
    ASSERT_EQ(shot.height, h);
    EXPECT_TRUE(WritePngFile(shot, (outDir / (format + "-scale-" + std::to_string(scale).substr(0, 3) + ".png")).string()));
    EXPECT_EQ(DifferingPixels(shot, expected, 0, 0, w, h), 0);
  }
}

TEST_P(DeliverableEditorWin, DraggingTheGainKnobAutomatesGainWithOneGestureAndMovesTheKnob)
{
  OpenEditor();
  const double before = plugin->ParameterValue(kGainIndex);
  const PixelImage shotBefore = Screenshot(Editor());
  Drag(kGainX, kGainY, 0, -10, 6);
  ASSERT_TRUE(PumpUntil([&] { return !listener.ended.empty(); }));

  EXPECT_GT(plugin->ParameterValue(kGainIndex), before);
  ASSERT_FALSE(listener.automated.empty());
  EXPECT_TRUE(std::all_of(listener.automated.begin(), listener.automated.end(),
                          [](const auto& a) { return a.first == kGainIndex; }));
  EXPECT_NEAR(listener.automated.back().second, plugin->ParameterValue(kGainIndex), 1e-6);
  EXPECT_EQ(listener.begun, std::vector<int>{kGainIndex});
  EXPECT_EQ(listener.ended, std::vector<int>{kGainIndex});
  // The pointer was hidden during the drag and is back now; the mouse is free again.
  EXPECT_TRUE(std::all_of(cursorsDuringDrag.begin(), cursorsDuringDrag.end(), [](HCURSOR c) { return c == nullptr; }));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(GetCapture(), nullptr);

  const PixelImage shotAfter = Screenshot(Editor());
  EXPECT_GT(DifferingPixels(shotBefore, shotAfter, 60, 104, 142, 186, 8), 50);
  // The right-hand side of the editor did not change with it.
  EXPECT_EQ(DifferingPixels(shotBefore, shotAfter, 700, 60, 1000, 200), 0);
}

TEST_P(DeliverableEditorWin, DoubleClickOnTheGainKnobOpensTheTextEntryAndTypedTextSetsGain)
{
  OpenEditor();
  const HWND editor = Editor();
  SendMouse(editor, WM_MOUSEMOVE, kGainX, kGainY);
  SendMouse(editor, WM_LBUTTONDOWN, kGainX, kGainY, MK_LBUTTON);
  SendMouse(editor, WM_LBUTTONUP, kGainX, kGainY);
  SendMouse(editor, WM_LBUTTONDBLCLK, kGainX, kGainY, MK_LBUTTON);
  SendMouse(editor, WM_LBUTTONUP, kGainX, kGainY);
  Pump(60ms);
  // The entry takes the keyboard while it is open.
  EXPECT_EQ(GetFocus(), editor);

  // Whatever the entry shows is replaced: select to the end, delete backwards, type.
  SendKey(editor, VK_END);
  for (int i = 0; i < 16; ++i)
    SendKey(editor, VK_BACK);
  SendText(editor, "6");
  SendKey(editor, VK_RETURN);
  Pump(60ms);

  // 6 dB of 0..24 on a power curve of exponent 2.
  EXPECT_NEAR(plugin->ParameterValue(kGainIndex), std::sqrt(6.0 / kGainMaxDb), 1e-6);
  EXPECT_NE(GetFocus(), editor);
}

TEST_P(DeliverableEditorWin, DraggingTheCornerGripRescalesAndTheHostWindowFollows)
{
  OpenEditor();
  Drag(kGripX, kGripY, 20, 0, 5);

  ASSERT_FALSE(listener.resizes.empty());
  const auto [w, h] = listener.resizes.back();
  EXPECT_GT(w, kEditorW);
  // The scale keeps the editor's proportions.
  EXPECT_NEAR(static_cast<double>(w) / h, static_cast<double>(kEditorW) / kEditorH, 0.02);
  int ew = 0, eh = 0;
  ASSERT_TRUE(ClientSize(Editor(), ew, eh));
  EXPECT_EQ(ew, w);
  EXPECT_EQ(eh, h);
  int rw = 0, rh = 0;
  ASSERT_TRUE(plugin->EditorSize(rw, rh));
  EXPECT_EQ(rw, w);
  EXPECT_EQ(rh, h);
}

TEST_P(DeliverableEditorWin, TheGripShowsTheDiagonalResizeCursor)
{
  OpenEditor();
  SendMouse(Editor(), WM_MOUSEMOVE, kGripX, kGripY);
  Pump(40ms);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZENWSE));
}

TEST_P(DeliverableEditorWin, OpeningAndClosingAHundredTimesLeavesNoWindowGdiObjectOrTimerBehind)
{
  // The first openings load what stays for the life of the module (fonts, caches) and fill the
  // system's caches of device contexts.
  auto openAndClose = [this] {
    ASSERT_TRUE(plugin->OpenEditor(window->ParentHandle()));
    DispatchPendingMessages();
    plugin->EditorIdle();
    plugin->CloseEditor();
  };
  for (int i = 0; i < 5; ++i)
    openAndClose();
  DispatchPendingMessages();
  const int windowsBefore = CountThreadWindows();
  const DWORD gdiBefore = GdiObjectCount();
  // The count sees a GDI object come and go, so a leak would show.
  HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_EQ(GdiObjectCount(), gdiBefore + 1);
  DeleteObject(probe);
  ASSERT_EQ(GdiObjectCount(), gdiBefore);
  for (int i = 0; i < 100; ++i)
  {
    SCOPED_TRACE("opening " + std::to_string(i));
    openAndClose();
  }
  DispatchPendingMessages();
  EXPECT_TRUE(window->Children().empty());
  EXPECT_EQ(CountThreadWindows(), windowsBefore);
  EXPECT_EQ(GdiObjectCount(), gdiBefore);
  // No timer of a closed editor goes on: nothing ticks for this thread any more.
  int timers = 0;
  const auto end = std::chrono::steady_clock::now() + 200ms;
  while (std::chrono::steady_clock::now() < end)
  {
    timers += DispatchPendingMessages();
    Sleep(5);
  }
  EXPECT_EQ(timers, 0);
}

TEST_P(DeliverableEditorWin, TheHostDestroyingItsWindowFirstLeavesClosingSafe)
{
  DispatchPendingMessages();
  const int windowsWithoutEditor = CountThreadWindows();
  OpenEditor();
  const HWND editor = Editor();
  window->Destroy();
  Pump(40ms);
  EXPECT_FALSE(IsWindow(editor));
  plugin->CloseEditor();
  EXPECT_FALSE(plugin->EditorOpen());

  // Nothing of the editor is left, and a new host window takes a new editor as before.
  window = std::make_unique<TestHostWindow>(kEditorW, kEditorH);
  listener.window = window.get();
  DispatchPendingMessages();
  EXPECT_EQ(CountThreadWindows(), windowsWithoutEditor);
  OpenEditor();
  // The editor's window, and its tooltip window (tooltips are on).
  EXPECT_EQ(CountThreadWindowsOfClass(TOOLTIPS_CLASSW), 1);
  EXPECT_EQ(CountThreadWindows(), windowsWithoutEditor + 2);
  plugin->CloseEditor();
  DispatchPendingMessages();
  EXPECT_EQ(CountThreadWindows(), windowsWithoutEditor);
}

// A VST2 host that destroys its window and then opens the editor again in a new one without
// closing it first gets a fresh editor there, not the one that went with the old window.
TEST(DeliverableEditorWinVst2, OpeningAgainAfterTheHostDestroyedItsWindowWithoutClosingMakesAFreshEditor)
{
  const ScopedDataHome dataHome("editor-win");
  std::string why;
  if (!WindowsCanBeShown(why))
    GTEST_SKIP() << "no windows for the editor tests: " << why;
  host::Vst2Plugin plugin(VELQUIN_VST2_DELIVERABLE, host::HostIdentity{});
  vst2::Effect* effect = plugin.Effect();
  auto dispatch = [effect](vst2::EffectOpcode opcode, void* ptr = nullptr) {
    return effect->dispatcher(effect, static_cast<std::int32_t>(opcode), 0, 0, ptr, 0.0f);
  };
  auto first = std::make_unique<TestHostWindow>(kEditorW, kEditorH);
  ASSERT_EQ(dispatch(vst2::EffectOpcode::EditOpen, first->Hwnd()), 1);
  ASSERT_NE(first->FirstChild(), nullptr);
  first.reset();
  DispatchPendingMessages();

  TestHostWindow second(kEditorW, kEditorH);
  ASSERT_EQ(dispatch(vst2::EffectOpcode::EditOpen, second.Hwnd()), 1);
  const HWND editor = second.FirstChild();
  ASSERT_NE(editor, nullptr) << "the editor shows in the new window";
  PumpFor([&] { dispatch(vst2::EffectOpcode::EditIdle); }, 150ms);
  int w = 0, h = 0;
  ASSERT_TRUE(ClientSize(editor, w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(kEditorW, kEditorH));
  // It draws: the picture is not the host window's black.
  const PixelImage shot = Screenshot(editor);
  EXPECT_GT(DifferingPixels(shot, PixelImage(w, h), 0, 0, w, h, 8), w * h / 2);

  // Opening again into the same window keeps the editor that shows there.
  ASSERT_EQ(dispatch(vst2::EffectOpcode::EditOpen, second.Hwnd()), 1);
  EXPECT_EQ(second.FirstChild(), editor);
  EXPECT_EQ(second.Children().size(), 1u);
  dispatch(vst2::EffectOpcode::EditClose);
  DispatchPendingMessages();
  EXPECT_TRUE(second.Children().empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, DeliverableEditorWin,
                         ::testing::Values(Deliverable{"VST2", VELQUIN_VST2_DELIVERABLE, kAPIVST2},
                                           Deliverable{"VST3", VELQUIN_VST3_BUNDLE, kAPIVST3}),
                         DeliverableName);

} // namespace
