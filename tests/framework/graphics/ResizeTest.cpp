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
