#include "GraphicsTestSupport.h"

#include "framework/core/IPlugInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace velquin;
using namespace velquin::test;

namespace {

const IMouseMod kLeft(true);

class ProbeGrip : public ICornerResizerControl
{
public:
  ProbeGrip(const IRECT& bounds, std::vector<std::string>& log) : ICornerResizerControl(bounds, 16.f), mLog(log) {}
  void OnInit() override { mLog.push_back("grip:init"); }
  void OnRescale() override
  {
    mLog.push_back("grip:rescale");
    ICornerResizerControl::OnRescale();
  }
  void OnResize() override
  {
    mLog.push_back("grip:resize");
    ICornerResizerControl::OnResize();
  }

private:
  std::vector<std::string>& mLog;
};

struct Editor
{
  RecordingDelegate delegate{2, 1000, 270};
  TestResources resources;
  std::unique_ptr<IGraphicsHeadless> g = MakeGraphics(delegate, resources);
  std::vector<std::string> log;

  ProbeControl* Attach(const IRECT& r, const char* name)
  {
    auto* c = static_cast<ProbeControl*>(g->AttachControl(std::make_unique<ProbeControl>(r)));
    c->name = name;
    c->sharedLog = &log;
    return c;
  }
  ProbeGrip* AttachGrip()
  {
    auto grip = std::make_unique<ProbeGrip>(g->GetBounds(), log);
    ProbeGrip* raw = grip.get();
    g->AttachCornerResizer(std::move(grip), EUIResizerMode::Scale, true);
    return g->GetCornerResizer() == raw ? raw : nullptr;
  }
};

} // namespace

TEST(ScaleLimits, AreOrderedAndKeptWithinHalfToThree)
{
  Editor e;
  e.g->SetScaleConstraints(3.f, 0.5f);
  EXPECT_EQ(e.g->GetMinScale(), 0.5f);
  EXPECT_EQ(e.g->GetMaxScale(), 3.f);
  e.g->SetScaleConstraints(0.1f, 10.f);
  EXPECT_EQ(e.g->GetMinScale(), 0.5f);
  EXPECT_EQ(e.g->GetMaxScale(), 3.f);
  e.g->SetScaleConstraints(0.75f, 2.f);
  e.g->SetScaleConstraints(std::nanf(""), 1.f);
  EXPECT_EQ(e.g->GetMinScale(), 0.75f);
  EXPECT_EQ(e.g->GetMaxScale(), 2.f);
}

TEST(Resize, ClampsTheScaleToTheLimits)
{
  struct Case
  {
    float requested, expected;
  };
  Editor e;
  e.g->SetScaleConstraints(0.5f, 3.f);
  for (const Case c : {Case{0.2f, 0.5f}, Case{5.f, 3.f}, Case{1.5f, 1.5f}, Case{0.5f, 0.5f}, Case{3.f, 3.f}})
  {
    e.g->Resize(1000, 270, c.requested);
    EXPECT_EQ(e.g->GetDrawScale(), c.expected) << c.requested;
  }
  e.g->Resize(1000, 270, 3.f);
  EXPECT_EQ(e.g->WindowWidth(), 3000);
  EXPECT_EQ(e.g->WindowHeight(), 810);
  EXPECT_EQ(e.g->GetCanvas().Width(), 3000);
  EXPECT_EQ(e.g->PlatformWidth(), 3000);
  e.g->Resize(1000, 270, 0.5f);
  EXPECT_EQ(e.g->WindowWidth(), 500);
  EXPECT_EQ(e.g->WindowHeight(), 135);
}

TEST(Resize, CallsTheGripsOnRescaleThenEveryControlsOnResizeThenTheLayout)
{
  Editor e;
  e.Attach(IRECT(0, 0, 10, 10), "a");
  e.Attach(IRECT(0, 0, 10, 10), "b");
  ProbeGrip* grip = e.AttachGrip();
  ASSERT_NE(grip, nullptr);
  int layouts = 0;
  e.delegate.mLayoutFunc = [&](IGraphics* g) {
    EXPECT_EQ(g, e.g.get());
    e.log.push_back("layout");
    ++layouts;
  };
  e.log.clear();
  e.g->Resize(1000, 270, 2.f);
  EXPECT_EQ(e.log, (std::vector<std::string>{"grip:rescale", "a:resize", "b:resize", "grip:resize", "layout"}));
  e.log.clear();
  e.g->Resize(1000, 270, 2.f); // nothing changes, nothing is called
  EXPECT_TRUE(e.log.empty());
  EXPECT_EQ(layouts, 1);
}

TEST(CornerResizer, AttachingSetsScaleModeAndCallsInitResizeRescaleOnce)
{
  Editor e;
  e.g->SetResizerMode(EUIResizerMode::Size);
  ProbeGrip* grip = e.AttachGrip();
  ASSERT_NE(grip, nullptr);
  EXPECT_EQ(e.log, (std::vector<std::string>{"grip:init", "grip:resize", "grip:rescale"}));
  EXPECT_EQ(e.g->GetResizerMode(), EUIResizerMode::Scale);
  EXPECT_EQ(e.g->NControls(), 0) << "the grip has no index";
  EXPECT_EQ(e.g->GetControlIdx(grip), -1);

  e.log.clear();
  EXPECT_EQ(e.AttachGrip(), nullptr) << "a second grip is discarded";
  EXPECT_TRUE(e.log.empty());
  EXPECT_EQ(e.g->GetCornerResizer(), grip);
}

TEST(CornerResizer, StaysInTheBottomRightCornerAtEveryScale)
{
  Editor e;
  ProbeGrip* grip = e.AttachGrip();
  for (float scale : {1.f, 0.5f, 1.37f, 3.f})
  {
    e.g->Resize(1000, 270, scale);
    EXPECT_EQ(grip->GetRECT(), IRECT(984, 254, 1000, 270)) << scale;
    EXPECT_EQ(grip->GetTargetRECT(), IRECT(984, 254, 1000, 270)) << scale;
  }
}

TEST(CornerResizer, DraggingRescalesAndTheReleaseRescalesEveryControl)
{
  Editor e;
  e.Attach(IRECT(0, 0, 10, 10), "a");
  ProbeGrip* grip = e.AttachGrip();
  e.g->SetScaleConstraints(0.5f, 3.f);
  e.log.clear();

  e.g->OnMouseDown(992, 262, kLeft);
  EXPECT_TRUE(e.g->GetResizingInProgress());
  // 100 pixels to the right at scale 1: the corner follows, 1000 -> 1100 pixels wide.
  e.g->OnMouseMove(1092, 262, kLeft);
  EXPECT_FLOAT_EQ(e.g->GetDrawScale(), 1.1f);
  EXPECT_EQ(e.g->WindowWidth(), 1100);
  EXPECT_EQ(std::count(e.log.begin(), e.log.end(), "grip:rescale"), 1);
  EXPECT_EQ(std::count(e.log.begin(), e.log.end(), "a:rescale"), 0) << "controls rescale when the drag ends";
  // Far beyond: clamped at the top of the range.
  e.g->OnMouseMove(5000, 262, kLeft);
  EXPECT_FLOAT_EQ(e.g->GetDrawScale(), 3.f);
  e.g->OnMouseUp(5000, 262, kLeft);
  EXPECT_FALSE(e.g->GetResizingInProgress());
  EXPECT_EQ(std::count(e.log.begin(), e.log.end(), "a:rescale"), 1);
  EXPECT_EQ(e.log.back(), "grip:rescale");
  EXPECT_EQ(grip->GetRECT(), IRECT(984, 254, 1000, 270));
}

TEST(CornerResizer, AClickWithoutMovementStillEndsTheGestureWithOneRescale)
{
  Editor e;
  e.Attach(IRECT(0, 0, 10, 10), "a");
  e.AttachGrip();
  e.log.clear();
  e.g->OnMouseDown(992, 262, kLeft);
  e.g->OnMouseUp(992, 262, kLeft);
  EXPECT_EQ(e.log, (std::vector<std::string>{"a:rescale", "grip:rescale"}));
  EXPECT_EQ(e.g->GetDrawScale(), 1.f);
}

TEST(CornerResizer, ShowsTheDiagonalResizePointerWhileHovered)
{
  Editor e;
  e.AttachGrip();
  e.g->EnableMouseOver(true);
  e.g->SetMouseCursor(ECursor::Hand);
  e.g->OnMouseMove(990, 260, IMouseMod());
  EXPECT_EQ(e.g->GetMouseCursor(), ECursor::SizeNWSE);
  EXPECT_TRUE(e.g->GetCornerResizer()->GetMouseIsOver());
  EXPECT_EQ(e.g->GetMouseOver(), -1);
  e.g->OnMouseMove(500, 100, IMouseMod());
  EXPECT_EQ(e.g->GetMouseCursor(), ECursor::Hand);
}

TEST(BitmapKnob, ReloadsItsBitmapForTheNewScaleOnRescale)
{
  Editor e;
  e.resources.AddBitmap("knob.png", MakeFilmstrip(20, 20, 3));
  auto* knob = static_cast<IBKnobControl*>(
    e.g->AttachControl(std::make_unique<IBKnobControl>(100.f, 50.f, e.g->LoadBitmap("knob.png", 3), 0)));
  EXPECT_EQ(knob->GetRECT(), IRECT(100, 50, 110, 60));
  e.AttachGrip();
  e.g->OnMouseDown(992, 262, kLeft);
  e.g->OnMouseMove(1492, 262, kLeft);
  e.g->OnMouseUp(1492, 262, kLeft);
  EXPECT_FLOAT_EQ(e.g->GetDrawScale(), 1.5f);
  EXPECT_FLOAT_EQ(knob->GetBitmap().GetDrawScale(), 1.5f);
  EXPECT_EQ(knob->GetBitmap().GetResourceName(), "knob.png");
  e.g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*e.g, 105, 55), FrameColor(0));
}

namespace {

IPlugConfig EditorPlugConfig()
{
  IPlugConfig config;
  config.nParams = 1;
  config.nPresets = 1;
  config.channelIOStr = "2-2";
  config.pluginName = "Test";
  config.plugHasUI = true;
  config.plugWidth = 100;
  config.plugHeight = 50;
  return config;
}

struct WindowHost : IHostCallbacks
{
  void InformHostOfParamChange(int, double) override {}
  void BeginInformHostOfParamChange(int) override {}
  void EndInformHostOfParamChange(int) override {}
  void InformHostOfPresetChange() override {}
  void InformHostOfLatencyChange(int) override {}
  bool ResizeEditorWindow(int width, int height) override
  {
    sizes.emplace_back(width, height);
    return true;
  }
  std::vector<std::pair<int, int>> sizes;
};

} // namespace

TEST(Resize, TellsTheHostTheNewWindowSize)
{
  IPlugInstance plug(EditorPlugConfig(), InstanceInfo{kAPIVST3, nullptr});
  WindowHost host;
  plug.SetHostCallbacks(&host);
  IGraphicsHeadless g(plug, 100, 50);
  g.OpenWindow(nullptr);
  g.Resize(100, 50, 2.f);
  EXPECT_EQ(host.sizes, (std::vector<std::pair<int, int>>{{200, 100}}));
}

// The screen's scale (DPI / 96 on Windows) multiplies the pixels and leaves the user's scale
// alone: what the grip stores as "GUI Scale" is the user's, the window and the host get device
// pixels, and a drag follows the pointer in device pixels.
TEST(ScreenScale, MultipliesTheWindowsPixelsAndLeavesTheUsersScaleAlone)
{
  IPlugInstance plug(EditorPlugConfig(), InstanceInfo{kAPIVST3, nullptr});
  WindowHost host;
  plug.SetHostCallbacks(&host);
  TestResources resources;
  IGraphicsHeadless g(plug, 1000, 270);
  g.SetResourceLookup(resources.Lookup());
  // Before the window exists: nothing shown, nothing told.
  g.SetScreenScaleFromHost(1.5f);
  EXPECT_TRUE(host.sizes.empty());
  g.OpenWindow(nullptr);
  EXPECT_EQ(g.GetDrawScale(), 1.f);
  EXPECT_EQ(g.GetTotalScale(), 1.5f);
  EXPECT_EQ(std::make_pair(g.WindowWidth(), g.WindowHeight()), std::make_pair(1500, 405));
  EXPECT_EQ(std::make_pair(g.GetCanvas().Width(), g.GetCanvas().Height()), std::make_pair(1500, 405));

  g.Resize(1000, 270, 1.25f);
  EXPECT_EQ(g.GetDrawScale(), 1.25f);
  EXPECT_EQ(host.sizes.back(), std::make_pair(1875, 506)) << "1000 x 270 points at 1.25 x 1.5";

  // A screen of twice the DPI while open: the window and the host follow, the user's scale stays.
  g.SetScreenScaleFromHost(2.f);
  EXPECT_EQ(g.GetDrawScale(), 1.25f);
  EXPECT_EQ(host.sizes.back(), std::make_pair(2500, 675));
  EXPECT_EQ(std::make_pair(g.GetCanvas().Width(), g.GetCanvas().Height()), std::make_pair(2500, 675));

  // Once the host told the scale, what the window system says no longer counts.
  g.SetScreenScaleFromSystem(1.f);
  EXPECT_EQ(g.GetScreenScale(), 2.f);
}

TEST(ScreenScale, TheGripFollowsThePointerInDevicePixels)
{
  Editor e;
  e.g->SetScreenScaleFromHost(2.f);
  e.AttachGrip();
  ASSERT_EQ(e.g->WindowWidth(), 2000);
  // The grip at the corner, in points; 200 device pixels to the right are 100 points at 2.
  e.g->OnMouseDown(992, 262, kLeft);
  e.g->OnMouseMove(1092, 262, kLeft);
  EXPECT_FLOAT_EQ(e.g->GetDrawScale(), 1.1f) << "2000 + 200 device pixels: the user's scale 1.1";
  EXPECT_EQ(e.g->WindowWidth(), 2200);
  e.g->OnMouseUp(1092, 262, kLeft);
}

// Text and bitmaps are drawn at the device scale: a context at the user's scale 1 on a screen of
// 1.5 draws exactly what one at the user's scale 1.5 on a screen of 1 draws.
TEST(ScreenScale, DrawsWhatTheSameTotalScaleDrawsPixelForPixel)
{
  RecordingDelegate delegate{2, 200, 100};
  TestResources resources;
  resources.AddBitmap("knob.png", MakeFilmstrip(60, 60, 11));
  auto layout = [&](IGraphics& g) {
    g.LoadFont(kSansFamily, kSansFile);
    g.AttachControl(std::make_unique<Picture>(20.f, 20.f, g.LoadBitmap("knob.png", 11)));
    g.AttachControl(std::make_unique<ITextControl>(IRECT(80, 20, 190, 60), "Gain 3.5 dB",
                                                   IText(14.f, COLOR_WHITE, kSansFamily)));
  };
  auto onScreen = MakeGraphics(delegate, resources, 1.f);
  onScreen->SetScreenScaleFromHost(1.5f);
  layout(*onScreen);
  onScreen->DrawDirty();
  RecordingDelegate other{2, 200, 100};
  auto byUser = MakeGraphics(other, resources, 1.5f);
  layout(*byUser);
  byUser->DrawDirty();
  const PixelImage a = onScreen->GetCanvas().ToStraightRGBA();
  const PixelImage b = byUser->GetCanvas().ToStraightRGBA();
  ASSERT_EQ(std::make_pair(a.width, a.height), std::make_pair(300, 150));
  ASSERT_EQ(std::make_pair(b.width, b.height), std::make_pair(300, 150));
  EXPECT_EQ(a.rgba, b.rgba);
}
