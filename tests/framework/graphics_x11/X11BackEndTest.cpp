// The editor's X11 window on a private X server: a small editor opened through the editor
// lifecycle into a host window, driven by pointer and keyboard events that the server delivers,
// checked by reading the window back.

// GoogleTest before Xlib: Xlib's macros (Bool, None, ...) would rewrite its declarations.
#include <gtest/gtest.h>

#include "X11TestSupport.h"
#include "tests/framework/graphics/GraphicsTestSupport.h"

#include "framework/graphics/EditorLifecycle.h"
#include "framework/graphics/IGraphicsX11.h"
#include "framework/graphics/IPopupMenu.h"
#include "framework/graphics/MakeGraphics.h"
#include "framework/graphics/X11Cursors.h"
#include "framework/graphics/X11Input.h"

#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

using namespace velquin;
using namespace velquin::test;
using namespace std::chrono_literals;

namespace {

// Parameter indices of the editor below.
constexpr int kGain = 0;
constexpr int kMode = 1;
const IColor kBackground{255, 40, 40, 48};
const IColor kProbeColor{255, 200, 60, 30};
// 50 x 35 points; the tests' point (140, 70) lies inside it.
const IRECT kProbeRect(120.f, 60.f, 170.f, 95.f);
const IRECT kKnobRect(20.f, 20.f, 50.f, 50.f); // 30 x 30 points

// Opens its menu when pressed, as the editor's menu buttons do.
class MenuButton : public ProbeControl
{
public:
  // Two items, so a click on the second row chooses index 1.
  explicit MenuButton(const IRECT& bounds) : ProbeControl(bounds)
  {
    menu.AddItem("One");
    menu.AddItem("Two");
  }
  // Logs the press, then opens the menu over its own bounds; the tests read the outcome right
  // after the press is handled.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override
  {
    Log("down");
    GetUI()->CreatePopupMenu(*this, menu, mRECT);
  }
  IPopupMenu menu;
};

const IRECT kMenuButtonRect(120.f, 5.f, 170.f, 25.f);

// A 200 x 100 editor made by the platform's factory: a background, a knob, a switch and a
// probe that records what reaches it.
class WindowedEditor : public RecordingDelegate
{
public:
  // Two parameters on a 200 x 100 editor.
  explicit WindowedEditor(float scale) : RecordingDelegate(2, 200, 100)
  {
    GetParam(kGain)->InitDouble("Gain", 0.3, 0.0, 1.0, 0.01);
    GetParam(kMode)->InitEnum("Mode", 0, 2);
    resources.AddBitmap("bg.png", Solid(400, 200, kBackground));
    resources.AddBitmap("knob.png", MakeFilmstrip(60, 60, 11));
    resources.AddBitmap("switch.png", MakeFilmstrip(20, 40, 2));
    // The factory captures the scale, so each opening builds its graphics at the scale the test
    // asked for, with the test's bitmaps reachable by name.
    mMakeGraphicsFunc = [this, scale]() -> IGraphics* {
      IGraphics* g = MakeGraphics(*this, 200, 100, 60, scale);
      g->SetResourceLookup(resources.Lookup());
      return g;
    };
    // Lays out only a graphics that has no controls yet, so a second run of the layout on the same
    // graphics does not attach everything twice.
    mLayoutFunc = [this](IGraphics* g) {
      if (g->NControls() > 0)
        return;
      g->LoadFont(kSansFamily, kSansFile);
      g->AttachTextEntryControl();
      g->EnableMouseOver(true);
      g->AttachControl(std::make_unique<Picture>(0.f, 0.f, g->LoadBitmap("bg.png")));
      // The attached controls are kept as raw pointers so the tests can reach them.
      knob = static_cast<IBKnobControl*>(
        g->AttachControl(std::make_unique<IBKnobControl>(20.f, 20.f, g->LoadBitmap("knob.png", 11), kGain)));
      g->AttachControl(std::make_unique<IBSwitchControl>(70.f, 25.f, g->LoadBitmap("switch.png", 2), kMode));
      probe = static_cast<ProbeControl*>(g->AttachControl(std::make_unique<ProbeControl>(kProbeRect, kNoParameter, kProbeColor)));
      menuButton = static_cast<MenuButton*>(g->AttachControl(std::make_unique<MenuButton>(kMenuButtonRect)));
    };
  }

  TestResources resources;
  IBKnobControl* knob = nullptr;
  ProbeControl* probe = nullptr;
  MenuButton* menuButton = nullptr;
};

class X11Editor : public ::testing::Test
{
protected:
  // Every test drives input through XTest, so a server without it skips. The 400 x 300 host leaves
  // room outside the 200 x 100 editor for the pointer to leave it.
  void SetUp() override
  {
    if (!server.Start())
      GTEST_SKIP() << "no X server for the window tests: " << server.Error();
    host = std::make_unique<HostWindow>(400, 300);
    ASSERT_TRUE(host->Ok());
    if (!host->HasXTest())
      GTEST_SKIP() << "the X server offers no XTest";
  }

  // Closes the editor while its host window and the server still exist, then takes those down in
  // reverse order of creation.
  void TearDown() override
  {
    if (editor)
      CloseEditor(*editor);
    editor.reset();
    host.reset();
    server.Stop();
  }

  // Opens the editor into the host window, expects the X11 back end, and pumps events for 100 ms
  // so the window is mapped and drawn before the test looks at it.
  IGraphicsX11& Open(float scale = 1.f)
  {
    editor = std::make_unique<WindowedEditor>(scale);
    IGraphics* g = OpenEditor(*editor, host->ParentHandle());
    auto* x11 = dynamic_cast<IGraphicsX11*>(g);
    EXPECT_NE(x11, nullptr);
    graphics = x11;
    Pump(100ms);
    return *x11;
  }

  // Handles the editor's pending events repeatedly for the whole duration, as a host's event loop
  // would.
  void Pump(std::chrono::milliseconds duration)
  {
    PumpFor([this] { ProcessEditorEvents(*editor); }, duration);
  }

  // Pumps until done() holds; the result tells whether it did before the helper gave up.
  bool PumpUntil(const std::function<bool()>& done)
  {
    return test::PumpUntil([this] { ProcessEditorEvents(*editor); }, done);
  }

  Window EditorWindow() const { return graphics->GetWindow(); }

  // Editor points to window pixels at the editor's scale.
  int Px(float points) const { return static_cast<int>(std::lround(points * graphics->GetDrawScale())); }

  // Reads the editor window's pixels back through the host's connection.
  PixelImage Shot() { return host->Screenshot(EditorWindow()); }

  XvfbServer server;
  std::unique_ptr<HostWindow> host;
  std::unique_ptr<WindowedEditor> editor;
  IGraphicsX11* graphics = nullptr;
};

// Acts on the top-level windows that appear besides the host's (menus, submenus), from a
// connection of its own on another thread, as a user would: for each point it waits for one
// more new window and moves the pointer to that point of it; at the last point it clicks.
class Clicker
{
public:
  // mThread is declared after title and sawWindow, so both exist before the thread starts.
  // Meanwhile the main thread runs the menu, and the destructor joins the thread at the end of the
  // test.
  Clicker(std::vector<std::pair<int, int>> hoverThenClick, Window exclude)
    : mThread([this, hoverThenClick, exclude] { Run(hoverThenClick, exclude); })
  {
  }
  ~Clicker() { mThread.join(); }
  std::string title;
  std::atomic<bool> sawWindow{false};

private:
  // Uses a connection of its own, so its requests never interleave with those of the main thread.
  // Each step waits up to 5 s for a viewable top-level window that is neither excluded nor already
  // used; growing known makes the second step pick the submenu, not the menu again.
  void Run(const std::vector<std::pair<int, int>>& points, Window exclude)
  {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
      return;
    std::vector<Window> known;
    for (std::size_t step = 0; step < points.size(); ++step)
    {
      Window window = 0;
      const auto deadline = std::chrono::steady_clock::now() + 5s;
      while (!window && std::chrono::steady_clock::now() < deadline)
      {
        window = NewTopLevel(display, exclude, known);
        if (!window)
          std::this_thread::sleep_for(10ms);
      }
      // With no new window in time the run stops; sawWindow stays false and the test's
      // expectations fail.
      if (!window)
        break;
      sawWindow = true;
      known.push_back(window);
      // The title is taken from the first window, the menu itself.
      if (step == 0)
      {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name)
        {
          title = name;
          XFree(name);
        }
      }
      std::this_thread::sleep_for(50ms); // let it draw
      int rootX = 0, rootY = 0;
      Window child = 0;
      // XTest moves the pointer in root coordinates, so the window-relative point is translated:
      // (30, 32) on a menu placed at root (300, 200) becomes (330, 232).
      XTranslateCoordinates(display, window, DefaultRootWindow(display), points[step].first, points[step].second,
                            &rootX, &rootY, &child);
      XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
      XSync(display, False);
      // Earlier points only hover, which is what opens a submenu; just the last point gets a press
      // and release of button 1.
      if (step + 1 == points.size())
      {
        std::this_thread::sleep_for(30ms);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
      }
    }
    XCloseDisplay(display);
  }

  // XQueryTree lists the root's children from bottom to top of the stacking order, so the last
  // match kept is the topmost new window; 0 means none yet.
  static Window NewTopLevel(Display* display, Window exclude, const std::vector<Window>& known)
  {
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
      return 0;
    for (unsigned i = 0; i < count; ++i)
    {
      XWindowAttributes attributes{};
      if (children[i] != exclude && std::find(known.begin(), known.end(), children[i]) == known.end() &&
          XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
        found = children[i];
    }
    if (children)
      XFree(children);
    return found;
  }

  std::thread mThread;
};

// True if the probe logged the entry at any point, not only last.
bool Logged(const ProbeControl& probe, const std::string& what)
{
  return std::find(probe.log.begin(), probe.log.end(), what) != probe.log.end();
}

} // namespace

TEST_F(X11Editor, OpensAChildWindowOfTheHostWindowAtTheEditorSizeTimesTheDrawScale)
{
  // At scale 1.5 the 200 x 100 editor becomes a 300 x 150 window.
  IGraphicsX11& g = Open(1.5f);
  ASSERT_TRUE(g.DrawingContextReady());
  const std::vector<Window> children = host->Children();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0], g.GetWindow());
  int w = 0, h = 0;
  ASSERT_TRUE(host->Size(g.GetWindow(), w, h));
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 150);
  // A host watches this descriptor to know when to call the editor.
  EXPECT_GE(g.PlatformEventFd(), 0);
}

TEST_F(X11Editor, TheWindowShowsExactlyWhatTheEditorDrew)
{
  IGraphicsX11& g = Open(1.f);
  const PixelImage shot = Shot();
  const PixelImage drawn = g.GetCanvas().ToStraightRGBA();
  ASSERT_EQ(shot.width, 200);
  ASSERT_EQ(shot.height, 100);
  // The last argument is the tolerance; 0 demands identical pixels.
  EXPECT_EQ(DifferingPixels(shot, drawn, 0, 0, 200, 100, 0), 0);
  // And what it drew is the layout: background, the knob's fourth frame (0.3 of 11 frames), the probe.
  EXPECT_TRUE(Near(PixelOf(shot, 5, 5), {kBackground.R, kBackground.G, kBackground.B}, 0));
  const IColor frame = FrameColor(3);
  EXPECT_TRUE(Near(PixelOf(shot, 35, 35), {frame.R, frame.G, frame.B}, 0));
  EXPECT_TRUE(Near(PixelOf(shot, 140, 70), {kProbeColor.R, kProbeColor.G, kProbeColor.B}, 0));
  // A local server takes the picture through shared memory.
  EXPECT_TRUE(g.UsesSharedMemory());
}

// Drags upward in six 5-pixel steps, from (35, 35) to (35, 5), which raises the gain above its
// initial 0.3.
TEST_F(X11Editor, ADragOnTheKnobChangesItsParameterAndRedrawsOnlyTheKnob)
{
  IGraphicsX11& g = Open(1.f);
  const PixelImage before = Shot();
  editor->events.clear();

  host->MoveTo(35, 35, EditorWindow());
  host->Press(Button1);
  Pump(50ms);
  for (int step = 1; step <= 6; ++step)
  {
    host->MoveTo(35, 35 - 5 * step, EditorWindow());
    Pump(20ms);
  }
  host->Release(Button1);
  // The gesture is complete once the editor has reported its end.
  ASSERT_TRUE(PumpUntil([&] { return !editor->events.empty() && editor->events.back().what == "end"; }));
  Pump(50ms);

  EXPECT_GT(editor->GetParam(kGain)->GetNormalized(), 0.3);
  ASSERT_GE(editor->events.size(), 3u);
  EXPECT_EQ(editor->events.front().what, "begin");
  EXPECT_EQ(editor->events.front().index, kGain);
  EXPECT_EQ(editor->events[1].what, "change");

  // The picture changed at the knob and nowhere else.
  const PixelImage after = Shot();
  // The knob lies at 20..50 in both directions.
  EXPECT_GT(DifferingPixels(before, after, 20, 20, 50, 50), 0);
  const int total = DifferingPixels(before, after, 0, 0, 200, 100);
  // Every differing pixel lies within the knob grown by 2 pixels on each side (18..52).
  EXPECT_EQ(total, DifferingPixels(before, after, 18, 18, 52, 52));
  // The latest frame redrew the knob's area only.
  editor->SendParameterValueFromDelegate(kGain, 0.0, true);
  Pump(50ms);
  for (const PixelRect& r : g.LastRedrawnRegions())
  {
    EXPECT_GE(r.l, 18);
    EXPECT_LE(r.r, 52);
  }
}

// A host that wakes the editor only when its connection's descriptor is readable never sees the
// events that the editor's own waits for the server read into Xlib's queue: those must be
// handled before the editor's work returns. Here an exposure arrives while the editor waits
// for the server to take a frame (the host holds the server meanwhile).
TEST_F(X11Editor, AnExposureThatArrivesWhileAFrameIsShownIsRepaintedInTheSameCall)
{
  IGraphicsX11& g = Open(1.f);
  Display* hostDisplay = host->GetDisplay();
  const Window window = EditorWindow();
  // At scale 1 this is l = 120, t = 60, w = 50, h = 35.
  const int l = Px(kProbeRect.L), t = Px(kProbeRect.T);
  const int w = Px(kProbeRect.R) - l, h = Px(kProbeRect.B) - t;

  // Someone else's drawing over the probe (the editor is not told), then a change elsewhere
  // that the next call shows.
  GC gc = XCreateGC(hostDisplay, window, 0, nullptr);
  XSetForeground(hostDisplay, gc, WhitePixel(hostDisplay, DefaultScreen(hostDisplay)));
  XFillRectangle(hostDisplay, window, gc, l, t, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XFreeGC(hostDisplay, gc);
  host->Sync();
  // The white fill must show, so only a repaint can bring the probe's colour back.
  ASSERT_FALSE(Near(PixelOf(Shot(), l + w / 2, t + h / 2), {kProbeColor.R, kProbeColor.G, kProbeColor.B}, 0));
  // Gives the next call a changed frame to show.
  editor->SendParameterValueFromDelegate(kGain, 0.8, true);
  std::this_thread::sleep_for(30ms); // the next frame is due

  // The host holds the server, so the editor's wait for its frame stalls. The thread then sends an
  // Expose over the probe and releases the server, so the editor's wait ends with that Expose
  // already read into its queue.
  XGrabServer(hostDisplay);
  host->Sync();
  std::thread exposer([&] {
    std::this_thread::sleep_for(100ms); // the editor waits for the server by now
    XEvent expose{};
    expose.xexpose.type = Expose;
    expose.xexpose.display = hostDisplay;
    expose.xexpose.window = window;
    expose.xexpose.x = l;
    expose.xexpose.y = t;
    expose.xexpose.width = w;
    expose.xexpose.height = h;
    XSendEvent(hostDisplay, window, False, ExposureMask, &expose);
    XUngrabServer(hostDisplay);
    XSync(hostDisplay, False);
  });
  // A single call must both show the frame and repaint the exposed area.
  g.ProcessPlatformEvents();
  exposer.join();

  // Nothing may be left in the editor's Xlib queue, and the window must match the canvas
  // everywhere, the overwritten probe included.
  EXPECT_EQ(XEventsQueued(g.GetDisplay(), QueuedAlready), 0);
  const PixelImage shot = Shot();
  EXPECT_EQ(DifferingPixels(shot, g.GetCanvas().ToStraightRGBA(), 0, 0, 200, 100, 0), 0);
}

TEST_F(X11Editor, TwoQuickClicksInOnePlaceMakeADoubleClickAndSlowOnesDoNot)
{
  Open(1.f);
  host->Click(140, 70, 1, EditorWindow());
  host->Click(140, 70, 1, EditorWindow());
  // The second quick press arrives as a double click, not as a second press.
  ASSERT_TRUE(PumpUntil([&] { return Logged(*editor->probe, "dblclick"); }));
  const auto downs = std::count(editor->probe->log.begin(), editor->probe->log.end(), "down");
  EXPECT_EQ(downs, 1);

  editor->probe->log.clear();
  // Waiting 100 ms beyond the double-click interval before each click makes each one a plain
  // press.
  std::this_thread::sleep_for(std::chrono::milliseconds(IGraphicsX11::kDoubleClickMs + 100));
  host->Click(140, 70, 1, EditorWindow());
  Pump(30ms);
  std::this_thread::sleep_for(std::chrono::milliseconds(IGraphicsX11::kDoubleClickMs + 100));
  host->Click(140, 70, 1, EditorWindow());
  Pump(100ms);
  EXPECT_EQ(std::count(editor->probe->log.begin(), editor->probe->log.end(), "down"), 2);
  EXPECT_FALSE(Logged(*editor->probe, "dblclick"));
}

TEST_F(X11Editor, WheelButtonsArriveAsWholeNotches)
{
  Open(1.f);
  host->MoveTo(140, 70, EditorWindow());
  // Each wheel button's press counts as one notch, up for button 4 and down for button 5; releases
  // add nothing, so four events give two steps.
  host->Press(Button4);
  host->Release(Button4);
  host->Press(Button5);
  host->Release(Button5);
  ASSERT_TRUE(PumpUntil([&] { return editor->probe->wheelSteps.size() == 2; }));
  EXPECT_EQ(editor->probe->wheelSteps, (std::vector<float>{1.f, -1.f}));
}

TEST_F(X11Editor, ThePointerOverAControlAndLeavingTheWindowReachTheControls)
{
  IGraphicsX11& g = Open(1.f);
  host->MoveTo(140, 70, EditorWindow());
  ASSERT_TRUE(PumpUntil([&] { return g.GetMouseOver() == g.GetControlIdx(editor->probe); }));
  // (350, 250) lies inside the 400 x 300 host but outside the 200 x 100 editor.
  host->MoveTo(350, 250); // inside the host window, outside the editor
  ASSERT_TRUE(PumpUntil([&] { return g.GetMouseOver() == -1; }));
  EXPECT_TRUE(Logged(*editor->probe, "out"));
}

TEST_F(X11Editor, TypedTextReachesTheTextEntryAndSetsTheValue)
{
  IGraphicsX11& g = Open(1.f);
  // Opens text entry over the knob's rect.
  g.PromptUserInput(*editor->knob, kKnobRect);
  Pump(50ms); // takes the keyboard focus
  host->MoveTo(35, 35, EditorWindow());
  // End, then eight BackSpace presses clear the pre-filled text before the new value is typed.
  host->TypeKey(XK_End);
  for (int i = 0; i < 8; ++i)
    host->TypeKey(XK_BackSpace);
  host->Type("0.75");
  // Return commits the text and ends editing, which sets the parameter.
  host->TypeKey(XK_Return);
  ASSERT_TRUE(PumpUntil([&] { return !g.GetTextEntryControl()->IsEditing(); }));
  EXPECT_NEAR(editor->GetParam(kGain)->Value(), 0.75, 1e-9);
}

TEST_F(X11Editor, ARescaleResizesTheWindow)
{
  IGraphicsX11& g = Open(1.f);
  // The same 200 x 100 points at scale 2 make a 400 x 200 window.
  g.Resize(200, 100, 2.f);
  Pump(50ms);
  int w = 0, h = 0;
  ASSERT_TRUE(host->Size(g.GetWindow(), w, h));
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 200);
  // The whole enlarged picture is shown.
  const IColor frame = FrameColor(3);
  // The knob's centre (35, 35) and a point of the probe (140, 70) are doubled to (70, 70) and
  // (280, 140).
  EXPECT_TRUE(Near(PixelOf(Shot(), 70, 70), {frame.R, frame.G, frame.B}, 0));
  EXPECT_TRUE(Near(PixelOf(Shot(), 280, 140), {kProbeColor.R, kProbeColor.G, kProbeColor.B}, 0));
}

TEST_F(X11Editor, ThePointerCanBeHiddenAndGivenTheResizeShape)
{
  IGraphicsX11& g = Open(1.f);
  // The resize shape maps to the core cursor font's bottom-right corner.
  EXPECT_EQ(X11Cursors::FontShape(ECursor::SizeNWSE), static_cast<unsigned>(XC_bottom_right_corner));
  // Returns the previous cursor, the arrow.
  EXPECT_EQ(g.SetMouseCursor(ECursor::SizeNWSE), ECursor::Arrow);
  g.HideMouseCursor(true, true);
  EXPECT_TRUE(g.CursorHidden());
  g.HideMouseCursor(false);
  EXPECT_FALSE(g.CursorHidden());
  // Flushes the cursor requests so any error from them comes up within this test.
  host->Sync();
}

TEST_F(X11Editor, AMenuItemClickedInTheDrawnMenuReachesTheControl)
{
  IGraphicsX11& g = Open(1.f);
  IPopupMenu menu;
  menu.AddItem("First");
  menu.AddItem("Second");
  menu.AddItem("Third");
  // Second item: 2 pixels of border, one item of 20 points, then the middle of the next.
  Clicker clicker({{30, 2 + 20 + 10}}, host->GetWindow());
  g.CreatePopupMenu(*editor->probe, menu, kProbeRect);
  // Checked right after CreatePopupMenu returns: the menu ran until the clicker's click chose an
  // item.
  EXPECT_TRUE(clicker.sawWindow);
  EXPECT_EQ(editor->probe->lastMenu, &menu);
  EXPECT_EQ(menu.GetChosenItemIdx(), 1);
}

TEST_F(X11Editor, ASubmenuOpensOnHoverAndItsItemCanBeChosen)
{
  IGraphicsX11& g = Open(1.f);
  IPopupMenu menu;
  auto sub = std::make_unique<IPopupMenu>();
  sub->AddItem("Inner A");
  sub->AddItem("Inner B");
  IPopupMenu* subPtr = sub.get();
  menu.AddItem("Plain");
  menu.AddItem("More", std::move(sub));
  // The first point hovers "More" in the menu, opening the submenu; the second lands on the same
  // row of the submenu's new window, which is "Inner B".
  Clicker clicker({{30, 2 + 20 + 10}, {30, 2 + 20 + 10}}, host->GetWindow());
  g.CreatePopupMenu(*editor->probe, menu, kProbeRect);
  // The choice is reported with the submenu, and the outer menu has none.
  EXPECT_EQ(editor->probe->lastMenu, subPtr);
  EXPECT_EQ(subPtr->GetChosenItemIdx(), 1);
  EXPECT_EQ(menu.GetChosenItemIdx(), -1);
}

TEST_F(X11Editor, AMenuOpenedByAPressIgnoresThatPressAndLeavesNoDragBehind)
{
  Open(1.f);
  // The press opens the menu; its release (over the menu) must not choose; a click then does.
  Clicker clicker({{30, 2 + 20 + 10}}, host->GetWindow());
  // (145, 15) lies inside the menu button's rect (120..170 by 5..25).
  host->MoveTo(145, 15, EditorWindow());
  host->Press(Button1);
  host->Release(Button1);
  // The release over the menu must not choose: exactly one selection, made by the clicker's click
  // on index 1.
  ASSERT_TRUE(PumpUntil([&] { return editor->menuButton->menuSelections == 1; }));
  EXPECT_EQ(editor->menuButton->lastMenu, &editor->menuButton->menu);
  EXPECT_EQ(editor->menuButton->menu.GetChosenItemIdx(), 1);
  // Moving the pointer afterwards drags nothing.
  host->MoveTo(150, 40, EditorWindow());
  host->MoveTo(150, 60, EditorWindow());
  Pump(60ms);
  // The press that opened the menu must leave no drag in progress once the menu is gone.
  EXPECT_TRUE(editor->menuButton->drags.empty());
}

TEST_F(X11Editor, AClickOutsideTheMenuDismissesIt)
{
  IGraphicsX11& g = Open(1.f);
  IPopupMenu menu;
  menu.AddItem("Only");
  // Far to the left of the menu, outside it.
  Clicker clicker({{-60, 5}}, host->GetWindow());
  g.CreatePopupMenu(*editor->probe, menu, kProbeRect);
  // A dismissal still reports once to the control, with no menu.
  EXPECT_EQ(editor->probe->menuSelections, 1);
  EXPECT_EQ(editor->probe->lastMenu, nullptr);
}

TEST_F(X11Editor, TheMessageBoxShowsTheCaptionAndClosesWithItsButton)
{
  IGraphicsX11& g = Open(1.f);
  // The OK button is centred at the bottom: 16 points of margin below a 26-point button.
  std::atomic<bool> done{false};
  // Takes the box as any viewable top-level window other than the host's, checks its title, then
  // clicks the middle of the OK button: 16 from the bottom for the margin plus 13, half the
  // button's height.
  std::thread closer([&] {
    Display* display = XOpenDisplay(nullptr);
    Window box = 0;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!box && std::chrono::steady_clock::now() < deadline)
    {
      Window root = 0, parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
      for (unsigned i = 0; i < count; ++i)
      {
        XWindowAttributes a{};
        if (children[i] != host->GetWindow() && XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
          box = children[i];
      }
      if (children)
        XFree(children);
      std::this_thread::sleep_for(10ms);
    }
    if (box)
    {
      char* name = nullptr;
      if (XFetchName(display, box, &name) && name)
      {
        EXPECT_STREQ(name, "About Velquin");
        XFree(name);
      }
      XWindowAttributes a{};
      XGetWindowAttributes(display, box, &a);
      int rootX = 0, rootY = 0;
      Window child = 0;
      XTranslateCoordinates(display, box, DefaultRootWindow(display), a.width / 2, a.height - 16 - 13, &rootX, &rootY,
                            &child);
      std::this_thread::sleep_for(50ms);
      XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
      XSync(display, False);
    }
    done = box != 0;
    XCloseDisplay(display);
  });
  // Blocks until the box is closed, so the thread is joined afterwards; done is true only if the
  // box was found and clicked.
  g.ShowMessageBox("Velquin 2.1.15\nA look-ahead limiter.", "About Velquin");
  closer.join();
  EXPECT_TRUE(done);
}

TEST_F(X11Editor, OpeningAndClosingAHundredTimesLeavesNoWindowsOrConnectionsBehind)
{
  // Counts this process's open descriptors; the iterator's own descriptor shows up in both counts
  // alike.
  auto openFds = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  editor = std::make_unique<WindowedEditor>(1.f);
  const auto fdsBefore = openFds();
  // One editor object is opened and closed 100 times. Equal descriptor counts and no child windows
  // afterwards show that no X connection or window survives a close.
  for (int i = 0; i < 100; ++i)
  {
    ASSERT_NE(OpenEditor(*editor, host->ParentHandle()), nullptr);
    ProcessEditorEvents(*editor);
    CloseEditor(*editor);
  }
  host->Sync();
  EXPECT_TRUE(host->Children().empty());
  EXPECT_EQ(openFds(), fdsBefore);
  const auto opens = std::count_if(editor->events.begin(), editor->events.end(),
                                   [](const RecordingDelegate::Event& e) { return e.what == "open"; });
  const auto closes = std::count_if(editor->events.begin(), editor->events.end(),
                                    [](const RecordingDelegate::Event& e) { return e.what == "close"; });
  // Each opening and each closing reaches the delegate exactly once.
  EXPECT_EQ(opens, 100);
  EXPECT_EQ(closes, 100);
}

TEST_F(X11Editor, AHostThatDestroysItsWindowFirstLeavesTheEditorToCloseQuietly)
{
  IGraphicsX11& g = Open(1.f);
  // The editor's window goes away with its parent before the editor is closed.
  host->DestroyWindow();
  // Drawing and closing after the window went away: no error may reach Xlib's default handler,
  // which would end the process.
  editor->SendParameterValueFromDelegate(kGain, 0.9, true);
  g.Resize(200, 100, 1.5f);
  Pump(100ms);
  CloseEditor(*editor);
  // Closing still detaches the graphics from the delegate.
  EXPECT_EQ(editor->GetUI(), nullptr);
}

TEST_F(X11Editor, AParentThatIsNoWindowGivesNoDrawingContext)
{
  editor = std::make_unique<WindowedEditor>(1.f);
  // A parent handle that names no window.
  void* bogus = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x7ffffff0));
  IGraphics* g = OpenEditor(*editor, bogus);
  ASSERT_NE(g, nullptr);
  // Opening still yields a graphics, but without a drawing context; pumping and closing it must
  // still work.
  EXPECT_FALSE(g->DrawingContextReady());
  ProcessEditorEvents(*editor);
  CloseEditor(*editor);
}

TEST(X11Input, ButtonStateAndKeysAreTranslated)
{
  // The state argument holds the buttons as they were before the event: a press adds the event's
  // button, a release removes it, so releasing button 1 with buttons 1 and 3 held leaves only R
  // set.
  const IMouseMod pressed = MouseModFromX11(ShiftMask, Button1, true);
  EXPECT_TRUE(pressed.L);
  EXPECT_TRUE(pressed.S);
  EXPECT_FALSE(pressed.R);
  const IMouseMod released = MouseModFromX11(Button1Mask | Button3Mask, Button1, false);
  EXPECT_FALSE(released.L);
  EXPECT_TRUE(released.R);
  EXPECT_EQ(WheelNotchesFromX11Button(Button4), 1);
  EXPECT_EQ(WheelNotchesFromX11Button(Button5), -1);
  // Buttons other than 4 and 5 are not wheel notches.
  EXPECT_EQ(WheelNotchesFromX11Button(Button1), 0);
}

TEST(X11Factory, WithoutAHostWindowTheEditorDrawsIntoMemory)
{
  RecordingDelegate delegate;
  std::unique_ptr<IGraphics> inMemory(MakeGraphics(delegate, 100, 50, 60, 1.f));
  EXPECT_NE(dynamic_cast<IGraphicsHeadless*>(inMemory.get()), nullptr);
  int parentStandIn = 0;
  // While this scope object exists, the factory makes the X11 kind instead of drawing into memory;
  // that graphics is made but never opened.
  const ScopedEditorParentWindow opening(&parentStandIn);
  std::unique_ptr<IGraphics> windowed(MakeGraphics(delegate, 100, 50, 60, 1.f));
  EXPECT_NE(dynamic_cast<IGraphicsX11*>(windowed.get()), nullptr);
}
