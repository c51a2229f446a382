#include "GraphicsTestSupport.h"

#include "framework/graphics/EditorLifecycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace velquin;
using namespace velquin::test;

namespace {

class CountedControl : public ProbeControl
{
public:
  CountedControl(const IRECT& r, int paramIdx, std::vector<std::string>& log) : ProbeControl(r, paramIdx), mLog(log) {}
  ~CountedControl() override { mLog.push_back("control destroyed"); }

private:
  std::vector<std::string>& mLog;
};

class LifecycleDelegate : public RecordingDelegate
{
public:
  LifecycleDelegate()
  {
    mMakeGraphicsFunc = [this]() -> IGraphics* {
      log.push_back("factory");
      auto* g = new IGraphicsHeadless(*this, 100, 50, 60, 1.f);
      g->SetDrawingContextFails(failDrawingContext);
      g->SetResourceLookup(resources.Lookup());
      return g;
    };
    mLayoutFunc = [this](IGraphics* g) {
      log.push_back(g->DrawingContextReady() ? "layout" : "layout without drawing context");
      if (!g->DrawingContextReady() || g->NControls() > 0)
        return;
      g->AttachControl(std::make_unique<CountedControl>(IRECT(0, 0, 10, 10), 1, log));
    };
  }
  void OnUIOpen() override
  {
    log.push_back("open");
    RecordingDelegate::OnUIOpen();
  }
  void OnUIClose() override { log.push_back("close"); }

  TestResources resources;
  std::vector<std::string> log;
  bool failDrawingContext = false;
};

} // namespace

TEST(EditorLifecycle, OpensWithFactoryWindowLayoutThenOnUIOpen)
{
  LifecycleDelegate d;
  d.GetParam(1)->Set(4.0);
  IGraphics* g = OpenEditor(d, nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(d.GetUI(), g);
  EXPECT_TRUE(g->DrawingContextReady());
  EXPECT_EQ(d.log, (std::vector<std::string>{"factory", "layout", "open"}));
  EXPECT_DOUBLE_EQ(g->GetControl(0)->GetValue(), 0.4);
  EXPECT_EQ(OpenEditor(d, nullptr), g) << "an open editor is not opened twice";
  EXPECT_EQ(d.log.size(), 3u);

  // While open, values sent by the plug-in reach the controls.
  d.SendParameterValueFromDelegate(1, 7.0, false);
  EXPECT_DOUBLE_EQ(g->GetControl(0)->GetValue(), 0.7);
  CloseEditor(d);
}

TEST(EditorLifecycle, ClosingDestroysTheControlsThenCallsOnUIClose)
{
  LifecycleDelegate d;
  OpenEditor(d, nullptr);
  d.log.clear();
  CloseEditor(d);
  EXPECT_EQ(d.log, (std::vector<std::string>{"control destroyed", "close"}));
  EXPECT_EQ(d.GetUI(), nullptr);
  EXPECT_EQ(d.GetEditorSink(), nullptr);
  d.SendParameterValueFromDelegate(1, 7.0, false); // reaches nothing, harms nothing
  CloseEditor(d);
  EXPECT_EQ(d.log.size(), 2u);
}

TEST(EditorLifecycle, EveryOpeningBuildsANewContext)
{
  LifecycleDelegate d;
  for (int i = 0; i < 3; ++i)
  {
    IGraphics* g = OpenEditor(d, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->NControls(), 1);
    CloseEditor(d);
  }
  EXPECT_EQ(std::count(d.log.begin(), d.log.end(), "factory"), 3);
}

TEST(EditorLifecycle, ALayoutSeesAMissingDrawingContext)
{
  LifecycleDelegate d;
  d.failDrawingContext = true;
  IGraphics* g = OpenEditor(d, nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->DrawingContextReady());
  EXPECT_EQ(g->NControls(), 0);
  EXPECT_EQ(d.log, (std::vector<std::string>{"factory", "layout without drawing context", "open"}));
  EXPECT_TRUE(g->DrawDirty().empty());
  CloseEditor(d);
}

TEST(EditorLifecycle, APlugInWithoutEditorOpensNothing)
{
  LifecycleDelegate d;
  d.SetHasUI(false);
  EXPECT_EQ(OpenEditor(d, nullptr), nullptr);
  d.SetHasUI(true);
  d.mMakeGraphicsFunc = nullptr;
  EXPECT_EQ(OpenEditor(d, nullptr), nullptr);
  EXPECT_TRUE(d.log.empty());
}
