// The built deliverables' editors in real X11 windows: each deliverable loaded through its
// entry point by the offline host's loaders (VST2: VSTPluginMain; VST3: GetPluginFactory), its
// editor embedded in a window of the test's, clicked and dragged through the X server, closed,
// reopened and read back.

// GoogleTest before Xlib: Xlib's macros (Bool, None, ...) would rewrite its declarations.
#include <gtest/gtest.h>

#include "X11TestSupport.h"

#include "tests/support/DefaultPresetFile.h"
#include "tests/support/EditorDeletionCases.h"

#include "framework/graphics/PngFile.h"
#include "resources/Resources.h"
#include "tools/host/HostedPlugin.h"
#include "tools/host/Vst2Plugin.h"
#include "tools/host/Vst3Plugin.h"

#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <X11/extensions/XTest.h>

using namespace velquin;
using namespace velquin::test;
using namespace std::chrono_literals;

namespace {

constexpr int kEditorW = 1000;
constexpr int kEditorH = 270;
constexpr int kGainIndex = 3;
// The Gain knob: 82 x 82 points at (60, 104).
constexpr int kGainX = 101, kGainY = 145;
// The corner grip: the last 16 x 16 points of the editor.
constexpr int kGripX = 992, kGripY = 262;

// Keys typed by another client reach a menu only once it holds the keyboard; until then they go
// elsewhere and are lost. Another client's grab fails with AlreadyGrabbed while the menu holds it.
// A loaded machine can take long to open the menu; the keys typed after the deadline are lost and
// leave the menu waiting for good, so the deadline is generous.
void WaitForAMenusKeyboardGrab(Display* typing)
{
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline)
  {
    const int grab = XGrabKeyboard(typing, DefaultRootWindow(typing), False, GrabModeAsync, GrabModeAsync,
                                   CurrentTime);
    if (grab == AlreadyGrabbed)
      return;
    if (grab == GrabSuccess)
      XUngrabKeyboard(typing, CurrentTime);
    XSync(typing, False);
    std::this_thread::sleep_for(10ms);
  }
}

struct Deliverable
{
  const char* name;
  const char* path;
};

void PrintTo(const Deliverable& deliverable, std::ostream* os)
{
  *os << deliverable.name;
}

std::string DeliverableName(const ::testing::TestParamInfo<Deliverable>& info)
{
  return info.param.name;
}

// Records what the plug-in tells the host; resizes the host window as a host does. A test may
// have the host act from inside what it hears, as some hosts do.
class EditorHostListener final : public host::HostListener
{
public:
  void OnParameterAutomated(int index, double normalized) override
  {
    automated.emplace_back(index, normalized);
    if (onAutomated)
      std::exchange(onAutomated, nullptr)();
  }
  void OnBeginEdit(int index) override
  {
    begun.push_back(index);
    if (onBeginEdit)
      std::exchange(onBeginEdit, nullptr)();
  }
  void OnEndEdit(int index) override { ended.push_back(index); }
  void OnResizeRequest(int width, int height) override
  {
    resizes.emplace_back(width, height);
    if (onResize)
    {
      std::exchange(onResize, nullptr)();
      return;
    }
    if (window)
    {
      XResizeWindow(window->GetDisplay(), window->GetWindow(), static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
      window->Sync();
    }
  }

  HostWindow* window = nullptr;
  std::vector<std::pair<int, double>> automated;
  std::vector<int> begun, ended;
  std::vector<std::pair<int, int>> resizes;
  std::function<void()> onBeginEdit;
  std::function<void()> onAutomated;
  std::function<void()> onResize;
};

// The packed background bitmap, drawn at scale 1 from its double-size image: each editor pixel
// is about the mean of a 2 x 2 block.
class Background
{
public:
  Background()
  {
    const auto bytes = FindResource("PNG", "BACKGROUND@2X.PNG");
    int channels = 0;
    mPixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &mW, &mH, &channels, 4);
  }
  ~Background() { stbi_image_free(mPixels); }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  bool Ok() const { return mPixels && mW == 2 * kEditorW && mH == 2 * kEditorH; }

  Rgb At(int x, int y) const
  {
    int sum[3] = {0, 0, 0};
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx)
      {
        const unsigned char* p = mPixels + (static_cast<std::size_t>(2 * y + dy) * mW + (2 * x + dx)) * 4;
        for (int c = 0; c < 3; ++c)
          sum[c] += p[c];
      }
    return {sum[0] / 4, sum[1] / 4, sum[2] / 4};
  }

private:
  unsigned char* mPixels = nullptr;
  int mW = 0, mH = 0;
};

class DeliverableEditor : public ::testing::TestWithParam<Deliverable>
{
protected:
  void SetUp() override
  {
    // Data folder of this test process only, never the user's.
    const char* base = std::getenv("VELQUIN_TEST_TMP");
    mDataHome = std::filesystem::path(base ? base : "/tmp") / ("editor-xdg-" + std::to_string(getpid()));
    std::filesystem::create_directories(mDataHome);
    setenv("XDG_DATA_HOME", mDataHome.c_str(), 1);

    if (!server.Start())
      GTEST_SKIP() << "no X server for the window tests: " << server.Error();
    window = std::make_unique<HostWindow>(kEditorW, kEditorH);
    ASSERT_TRUE(window->Ok());
    if (!window->HasXTest())
      GTEST_SKIP() << "the X server offers no XTest";
    Load();
    listener.window = window.get();
  }

  void TearDown() override
  {
    if (plugin)
    {
      plugin->CloseEditor();
      plugin->SetListener(nullptr);
    }
    plugin.reset();
    window.reset();
    server.Stop();
    std::filesystem::remove_all(mDataHome);
  }

  void Load()
  {
    const std::string path = GetParam().path;
    if (path.ends_with(".vst3"))
      plugin = std::make_unique<host::Vst3Plugin>(path, host::HostIdentity{});
    else
      plugin = std::make_unique<host::Vst2Plugin>(path, host::HostIdentity{});
    plugin->SetListener(&listener);
  }

  // The host may have deleted the plug-in from inside what it heard.
  void Pump(std::chrono::milliseconds duration)
  {
    PumpFor(
      [this] {
        if (plugin)
          plugin->EditorIdle();
      },
      duration);
  }

  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 3s)
  {
    return test::PumpUntil(
      [this] {
        if (plugin)
          plugin->EditorIdle();
      },
      done, timeout);
  }

  Window EditorWindow() const
  {
    const std::vector<Window> children = window->Children();
    return children.empty() ? 0 : children.front();
  }

  void OpenEditor()
  {
    ASSERT_TRUE(plugin->OpenEditor(window->ParentHandle()));
    ASSERT_NE(EditorWindow(), 0u);
    Pump(150ms);
  }

  void DragGainUp(int pixels)
  {
    window->MoveTo(kGainX, kGainY, EditorWindow());
    window->Press(Button1);
    Pump(40ms);
    for (int moved = 10; moved <= pixels; moved += 10)
    {
      window->MoveTo(kGainX, kGainY - moved, EditorWindow());
      Pump(20ms);
    }
    window->Release(Button1);
    Pump(60ms);
  }

  XvfbServer server;
  std::unique_ptr<HostWindow> window;
  std::unique_ptr<host::HostedPlugin> plugin;
  EditorHostListener listener;

private:
  std::filesystem::path mDataHome;
};

} // namespace

TEST_P(DeliverableEditor, OpensInAChildWindowAtItsSizeAndShowsTheEditorBitmaps)
{
  int w = 0, h = 0;
  ASSERT_TRUE(plugin->EditorSize(w, h));
  EXPECT_EQ(w, kEditorW);
  EXPECT_EQ(h, kEditorH);
  OpenEditor();
  ASSERT_TRUE(window->Size(EditorWindow(), w, h));
  EXPECT_EQ(w, kEditorW);
  EXPECT_EQ(h, kEditorH);

  const PixelImage shot = window->Screenshot(EditorWindow());
  const Background background;
  ASSERT_TRUE(background.Ok());
  // Places where nothing but the background lies: its picture shows through.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{20, 250}, {990, 120}, {350, 30}, {700, 240}, {5, 100}})
  {
    SCOPED_TRACE("at " + std::to_string(x) + ", " + std::to_string(y));
    EXPECT_TRUE(Near(PixelOf(shot, x, y), background.At(x, y), 12));
  }
  // Over the Gain knob the picture is the knob's, not the background's.
  int differing = 0;
  for (int y = 110; y < 180; y += 5)
    for (int x = 70; x < 135; x += 5)
      differing += Near(PixelOf(shot, x, y), background.At(x, y), 12) ? 0 : 1;
  EXPECT_GT(differing, 20);
}

TEST_P(DeliverableEditor, DraggingTheGainKnobAutomatesGainAndMovesTheKnob)
{
  OpenEditor();
  const double before = plugin->ParameterValue(kGainIndex);
  const PixelImage shotBefore = window->Screenshot(EditorWindow());
  DragGainUp(60);
  ASSERT_TRUE(PumpUntil([&] { return !listener.ended.empty(); }));

  EXPECT_GT(plugin->ParameterValue(kGainIndex), before);
  ASSERT_FALSE(listener.automated.empty());
  EXPECT_TRUE(std::all_of(listener.automated.begin(), listener.automated.end(),
                          [](const auto& a) { return a.first == kGainIndex; }));
  EXPECT_NEAR(listener.automated.back().second, plugin->ParameterValue(kGainIndex), 1e-6);
  EXPECT_EQ(listener.begun, std::vector<int>{kGainIndex});
  EXPECT_EQ(listener.ended, std::vector<int>{kGainIndex});

  const PixelImage shotAfter = window->Screenshot(EditorWindow());
  EXPECT_GT(DifferingPixels(shotBefore, shotAfter, 60, 104, 142, 186), 50);
  // The meters and the right-hand side of the editor did not change with it.
  EXPECT_EQ(DifferingPixels(shotBefore, shotAfter, 700, 60, 1000, 200), 0);
}

TEST_P(DeliverableEditor, ClosingAndReopeningShowsTheSameEditorAgain)
{
  OpenEditor();
  DragGainUp(40);
  const PixelImage first = window->Screenshot(EditorWindow());
  plugin->CloseEditor();
  window->Sync();
  EXPECT_TRUE(window->Children().empty());

  OpenEditor();
  const PixelImage again = window->Screenshot(EditorWindow());
  // Everything but the live meters looks as it did.
  EXPECT_EQ(DifferingPixels(first, again, 0, 0, 300, kEditorH), 0);
  EXPECT_EQ(DifferingPixels(first, again, 700, 0, kEditorW, kEditorH), 0);
}

TEST_P(DeliverableEditor, DraggingTheCornerGripRescalesAndTheHostWindowFollows)
{
  OpenEditor();
  const Window editor = EditorWindow();
  window->MoveTo(kGripX, kGripY, editor);
  window->Press(Button1);
  Pump(40ms);
  // Its top-left corner stays where it is while it grows: positions relative to it hold.
  for (int moved = 20; moved <= 100; moved += 20)
  {
    window->MoveTo(kGripX + moved, kGripY, editor);
    Pump(30ms);
  }
  window->Release(Button1);
  Pump(100ms);

  ASSERT_FALSE(listener.resizes.empty());
  const auto [w, h] = listener.resizes.back();
  EXPECT_GT(w, kEditorW);
  // The scale keeps the editor's proportions.
  EXPECT_NEAR(static_cast<double>(w) / h, static_cast<double>(kEditorW) / kEditorH, 0.02);
  int ew = 0, eh = 0;
  ASSERT_TRUE(window->Size(EditorWindow(), ew, eh));
  EXPECT_EQ(ew, w);
  EXPECT_EQ(eh, h);
  int rw = 0, rh = 0;
  ASSERT_TRUE(plugin->EditorSize(rw, rh));
  EXPECT_EQ(rw, w);
  EXPECT_EQ(rh, h);
}

TEST_P(DeliverableEditor, OpeningAndClosingAHundredTimesLeavesNothingBehind)
{
  auto openFds = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  // The first opening loads what stays for the life of the module (fonts, caches).
  OpenEditor();
  plugin->CloseEditor();
  const auto fdsBefore = openFds();
  for (int i = 0; i < 100; ++i)
  {
    ASSERT_TRUE(plugin->OpenEditor(window->ParentHandle())) << "opening " << i;
    plugin->EditorIdle();
    plugin->CloseEditor();
  }
  window->Sync();
  EXPECT_TRUE(window->Children().empty());
  EXPECT_EQ(openFds(), fdsBefore);
}

// Screenshots of the whole editor as each deliverable shows it, at scales 1 and 2, written to
// <build>/screenshots-x11/ for people to look at.
TEST_P(DeliverableEditor, ScreenshotsOfTheWholeEditorAtScalesOneAndTwo)
{
  const std::filesystem::path outDir = std::filesystem::path(VELQUIN_BUILD_DIR) / "screenshots-x11";
  std::filesystem::create_directories(outDir);
  const std::string format = GetParam().name;

  OpenEditor();
  const PixelImage atOne = window->Screenshot(EditorWindow());
  EXPECT_EQ(atOne.width, kEditorW);
  EXPECT_EQ(atOne.height, kEditorH);
  EXPECT_TRUE(WritePngFile(atOne, (outDir / (format + "-scale-1.0.png")).string()));
  plugin->CloseEditor();
  plugin->SetListener(nullptr);
  plugin.reset();

  const char* home = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(home, nullptr);
  WriteDefaultPresetWithGuiScale(home, format.c_str(), 2.0);
  Load();
  int w = 0, h = 0;
  ASSERT_TRUE(plugin->EditorSize(w, h));
  EXPECT_EQ(w, 2 * kEditorW);
  EXPECT_EQ(h, 2 * kEditorH);
  XResizeWindow(window->GetDisplay(), window->GetWindow(), static_cast<unsigned>(w), static_cast<unsigned>(h));
  window->Sync();
  OpenEditor();
  const PixelImage atTwo = window->Screenshot(EditorWindow());
  EXPECT_EQ(atTwo.width, 2 * kEditorW);
  EXPECT_EQ(atTwo.height, 2 * kEditorH);
  EXPECT_TRUE(WritePngFile(atTwo, (outDir / (format + "-scale-2.0.png")).string()));

  // The same editor, twice the pixels: a point of the background looks alike in both.
  EXPECT_TRUE(Near(PixelOf(atOne, 20, 250), PixelOf(atTwo, 41, 501), 16));
}

// The host closes the editor, or closes and reopens it, from inside what an editor handler tells
// it: the edit that a click on a knob begins, or the new size that a drag on the grip asks for.
// The handler's work ends cleanly (the sanitizer build checks), the host hears every edit it
// heard begin end, and the reopened editor works.
TEST_P(DeliverableEditor, TheHostClosingOrReopeningTheEditorFromInsideAnEditorsCallEndsItCleanly)
{
  for (const bool reopen : {false, true})
  {
    for (const bool duringResize : {false, true})
    {
      SCOPED_TRACE(std::string(reopen ? "reopen" : "close") + (duringResize ? " on a new size" : " on a begun edit"));
      OpenEditor();
      listener.begun.clear();
      listener.ended.clear();
      bool acted = false;
      auto act = [&] {
        plugin->CloseEditor();
        if (reopen)
          plugin->OpenEditor(window->ParentHandle());
        acted = true;
      };
      if (duringResize)
      {
        listener.onResize = act;
        // The grip is the editor's bottom-right corner, at whatever scale the last case left.
        const Window editor = EditorWindow();
        int w = 0, h = 0;
        ASSERT_TRUE(window->Size(editor, w, h));
        XResizeWindow(window->GetDisplay(), window->GetWindow(), static_cast<unsigned>(w), static_cast<unsigned>(h));
        window->Sync();
        window->MoveTo(w - 8, h - 8, editor);
        window->Press(Button1);
        Pump(40ms);
        window->MoveTo(w + 32, h - 8, editor);
        Pump(60ms);
        window->Release(Button1);
      }
      else
      {
        listener.onBeginEdit = act;
        DragGainUp(40);
      }
      Pump(100ms);
      EXPECT_TRUE(acted);
      EXPECT_EQ(listener.begun.size(), listener.ended.size()) << "every edit the host heard begin ended";
      EXPECT_EQ(plugin->EditorOpen(), reopen);
      if (!reopen)
      {
        EXPECT_TRUE(window->Children().empty());
        continue;
      }
      // The new editor takes the next drag as any editor does.
      ASSERT_EQ(window->Children().size(), 1u);
      const double before = plugin->ParameterValue(kGainIndex);
      DragGainUp(40);
      EXPECT_GT(plugin->ParameterValue(kGainIndex), before);
      plugin->CloseEditor();
    }
  }
}

namespace {

// The plug-in menu's entries as the keyboard steps through them (separators are skipped).
constexpr int kDownsToTooltips = 7;   // title, About, manual, changelog, update, data folder, Tooltips
constexpr int kDownsToMinGuiScale = 9; // ... Tooltips, Reset GUI scale, Set min GUI scale
constexpr int kInfoMenuX = 98, kInfoMenuY = 30;

} // namespace

// The host deletes the instance from inside what one of the editor's handlers tells it. The
// handler's work ends cleanly, nothing of the instance is touched after it is freed and nothing
// of it is left (the sanitizer build checks both), the host hears nothing more of it, the editor's
// window is gone, and a new instance of the module works as the first did.
TEST_P(DeliverableEditor, TheHostDeletingTheInstanceFromInsideAnEditorsCallEndsItCleanly)
{
  for (const DeletionCase& c : kDeletionCases)
  {
    SCOPED_TRACE(c.name);
    if (!plugin)
      Load();
    OpenEditor();
    bool deleted = false;
    DeleteTheInstanceWhenTheHostHears(c.hears, listener, plugin, deleted);

    std::thread keys;
    switch (c.act)
    {
    case EditorAct::DragGainKnob: DragGainUp(40); break;
    case EditorAct::ChooseTooltips:
    case EditorAct::ChooseMinGuiScale:
    {
      const int downs = c.act == EditorAct::ChooseTooltips ? kDownsToTooltips : kDownsToMinGuiScale;
      // The menu's loop runs on this thread, inside the host's idle call: another client types.
      keys = std::thread([this, downs] {
        Display* typing = XOpenDisplay(nullptr);
        WaitForAMenusKeyboardGrab(typing);
        std::vector<KeySym> sequence(static_cast<std::size_t>(downs), XK_Down);
        sequence.push_back(XK_Return);
        for (const KeySym key : sequence)
        {
          XTestFakeKeyEvent(typing, XKeysymToKeycode(typing, key), True, CurrentTime);
          XTestFakeKeyEvent(typing, XKeysymToKeycode(typing, key), False, CurrentTime);
          XSync(typing, False);
          std::this_thread::sleep_for(20ms);
        }
        XCloseDisplay(typing);
      });
      window->Click(kInfoMenuX, kInfoMenuY, 1, EditorWindow());
      break;
    }
    case EditorAct::DragCornerGrip:
    {
      const Window editor = EditorWindow();
      window->MoveTo(kGripX, kGripY, editor);
      window->Press(Button1);
      Pump(40ms);
      // Once the instance is gone, so is the editor's window that the positions are relative to.
      for (int moved = 20; moved <= 100 && !deleted; moved += 20)
      {
        window->MoveTo(kGripX + moved, kGripY, editor);
        Pump(30ms);
      }
      window->Release(Button1);
      break;
    }
    }
    const bool ended = PumpUntil([&] { return deleted; });
    if (keys.joinable())
      keys.join();
    ASSERT_TRUE(ended) << "the host heard what it was to answer";
    Pump(100ms);
    window->Sync();
    EXPECT_TRUE(window->Children().empty()) << "the editor's window went with the instance";
    EXPECT_TRUE(window->OtherTopLevelWindows().empty());
    listener.onBeginEdit = listener.onAutomated = listener.onResize = nullptr;
  }

  Load();
  OpenEditor();
  const double before = plugin->ParameterValue(kGainIndex);
  DragGainUp(40);
  EXPECT_GT(plugin->ParameterValue(kGainIndex), before);
}

// The host destroys its window (another client may, or the host from another thread) while one
// of the editor's menus or its About box waits for the user: the loop ends, and closing the
// editor, opening it in a new window and deleting the instance work.
TEST_P(DeliverableEditor, AMenuOrTheAboutBoxEndsWhenTheHostWindowGoesWhileItIsOpen)
{
  // The preset caption, in points.
  constexpr int kPresetMenuX = 500, kPresetMenuY = 19;
  for (const bool aboutBox : {false, true})
  {
    SCOPED_TRACE(aboutBox ? "About box" : "preset menu");
    OpenEditor();
    std::atomic<bool> destroyed{false};
    // Runs while the test's thread is inside the plug-in's loop: it alone uses the host window.
    std::thread otherClient([&] {
      Display* keys = XOpenDisplay(nullptr);
      auto waitFor = [&](const std::function<bool(std::size_t)>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline)
        {
          if (condition(window->OtherTopLevelWindows().size()))
            return true;
          std::this_thread::sleep_for(10ms);
        }
        return false;
      };
      if (!waitFor([](std::size_t n) { return n > 0; }))
        return XCloseDisplay(keys), void();
      if (aboutBox)
      {
        // "About ...": the first item, then the second after the separator.
        WaitForAMenusKeyboardGrab(keys);
        for (const KeySym key : {XK_Down, XK_Down, XK_Return})
        {
          XTestFakeKeyEvent(keys, XKeysymToKeycode(keys, key), True, CurrentTime);
          XTestFakeKeyEvent(keys, XKeysymToKeycode(keys, key), False, CurrentTime);
          XSync(keys, False);
          std::this_thread::sleep_for(20ms);
        }
        // The menu goes and the box comes with the next idle tick.
        waitFor([](std::size_t n) { return n == 0; });
        if (!waitFor([](std::size_t n) { return n > 0; }))
          return XCloseDisplay(keys), void();
      }
      std::this_thread::sleep_for(50ms);
      window->DestroyWindow();
      destroyed = true;
      XCloseDisplay(keys);
    });
    if (aboutBox)
      window->Click(kInfoMenuX, kInfoMenuY, 1, EditorWindow());
    else
      window->Click(kPresetMenuX, kPresetMenuY, 1, EditorWindow());
    // The other client gives up on each of its waits after 5 s: outlast them, so that a slow
    // machine fails at the step that went wrong rather than here.
    const bool ended = PumpUntil([&] { return destroyed.load(); }, 20s);
    otherClient.join();
    ASSERT_TRUE(ended);
    Pump(100ms);
    EXPECT_TRUE(window->OtherTopLevelWindows().empty()) << "the menu or box went with the window";

    plugin->CloseEditor();
    window = std::make_unique<HostWindow>(kEditorW, kEditorH);
    listener.window = window.get();
    OpenEditor();
    EXPECT_EQ(window->Children().size(), 1u);
    plugin->CloseEditor();
  }
  plugin->SetListener(nullptr);
  plugin.reset();
}

INSTANTIATE_TEST_SUITE_P(Formats, DeliverableEditor,
                         ::testing::Values(Deliverable{"VST2", VELQUIN_VST2_DELIVERABLE},
                                           Deliverable{"VST3", VELQUIN_VST3_BUNDLE}),
                         DeliverableName);
