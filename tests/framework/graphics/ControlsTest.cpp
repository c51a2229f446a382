#include "GraphicsTestSupport.h"

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::test;

namespace {

using Event = RecordingDelegate::Event;

struct Editor
{
  RecordingDelegate delegate;
  TestResources resources;
  std::unique_ptr<IGraphicsHeadless> g = MakeGraphics(delegate, resources);

  ProbeControl* Attach(const IRECT& r, int paramIdx = kNoParameter, int tag = kNoTag)
  {
    auto* c = static_cast<ProbeControl*>(g->AttachControl(std::make_unique<ProbeControl>(r, paramIdx), tag));
    c->log.clear();
    return c;
  }

  void Click(float x, float y, IMouseMod mod = IMouseMod(true))
  {
    g->OnMouseDown(x, y, mod);
    g->OnMouseUp(x, y, mod);
  }
};

const IMouseMod kLeft(true);

// The stock bases leave drawing to the controls built on them.
template <class Base> struct Drawless : Base
{
  using Base::Base;
  void Draw(IGraphics&) override {}
};
using TestKnob = Drawless<IKnobControlBase>;
using TestSwitch = Drawless<ISwitchControlBase>;

} // namespace

TEST(EventRouting, AClickReachesTheTopmostControlUnderThePointer)
{
  Editor e;
  ProbeControl* below = e.Attach(IRECT(0, 0, 50, 50));
  ProbeControl* above = e.Attach(IRECT(25, 25, 75, 75));
  e.Click(30, 30);
  EXPECT_EQ(above->log, (std::vector<std::string>{"down", "up"}));
  EXPECT_TRUE(below->log.empty());
  e.Click(10, 10);
  EXPECT_EQ(below->log, (std::vector<std::string>{"down", "up"}));
}

TEST(EventRouting, HiddenIgnoringAndEmptyControlsAreNeverHit)
{
  Editor e;
  ProbeControl* base = e.Attach(IRECT(0, 0, 100, 100));
  ProbeControl* hidden = e.Attach(IRECT(0, 0, 100, 100));
  ProbeControl* ignoring = e.Attach(IRECT(0, 0, 100, 100));
  ProbeControl* empty = e.Attach(IRECT(0, 0, 0, 0));
  ProbeControl* zeroWidth = e.Attach(IRECT(10, 0, 10, 100));
  hidden->Hide(true);
  ignoring->SetIgnoreMouse(true);
  for (const auto& [x, y] : {std::pair{0.f, 0.f}, {10.f, 10.f}, {50.f, 50.f}})
    e.Click(x, y);
  EXPECT_EQ(base->log.size(), 6u);
  EXPECT_TRUE(hidden->log.empty());
  EXPECT_TRUE(ignoring->log.empty());
  EXPECT_TRUE(empty->log.empty());
  EXPECT_TRUE(zeroWidth->log.empty());
}

TEST(EventRouting, RectanglesIncludeTheirTopLeftEdgeButNotTheirBottomRight)
{
  Editor e;
  ProbeControl* c = e.Attach(IRECT(10, 10, 20, 20));
  e.Click(10, 10);
  e.Click(20, 15);
  e.Click(15, 20);
  EXPECT_EQ(c->log, (std::vector<std::string>{"down", "up"}));
}

TEST(EventRouting, DisabledControlsTakeNoClicksButStillSeeThePointer)
{
  Editor e;
  ProbeControl* below = e.Attach(IRECT(0, 0, 50, 50));
  ProbeControl* disabled = e.Attach(IRECT(0, 0, 50, 50));
  disabled->SetDisabled(true);
  e.Click(10, 10);
  e.g->OnMouseWheel(10, 10, IMouseMod(), 120);
  e.g->EnableMouseOver(true);
  e.g->OnMouseMove(12, 12, IMouseMod());
  EXPECT_EQ(disabled->log, (std::vector<std::string>{"over"}));
  EXPECT_TRUE(below->log.empty());
}

TEST(EventRouting, DragsAndTheReleaseGoToTheControlThatWasPressed)
{
  Editor e;
  ProbeControl* pressed = e.Attach(IRECT(0, 0, 20, 20));
  ProbeControl* other = e.Attach(IRECT(50, 50, 90, 90));
  e.g->OnMouseDown(10, 10, kLeft);
  e.g->OnMouseMove(13, 6, kLeft);
  e.g->OnMouseMove(60, 60, kLeft);
  e.g->OnMouseUp(60, 60, kLeft);
  EXPECT_EQ(pressed->log, (std::vector<std::string>{"down", "drag", "drag", "up"}));
  EXPECT_EQ(pressed->drags, (std::vector<std::pair<float, float>>{{3.f, -4.f}, {47.f, 54.f}}));
  EXPECT_TRUE(other->log.empty());
}

TEST(EventRouting, ADoubleClickIsASecondClickForControlsThatAskForIt)
{
  Editor e;
  ProbeControl* single = e.Attach(IRECT(0, 0, 20, 20));
  ProbeControl* dbl = e.Attach(IRECT(50, 0, 70, 20));
  single->SetDblAsSingleClick(true);
  for (ProbeControl* c : {single, dbl})
  {
    const float x = c->GetRECT().MW();
    e.Click(x, 10);
    e.g->OnMouseDblClick(x, 10, kLeft);
    e.g->OnMouseUp(x, 10, kLeft);
  }
  EXPECT_EQ(single->log, (std::vector<std::string>{"down", "up", "down", "up"}));
  EXPECT_EQ(dbl->log, (std::vector<std::string>{"down", "up", "dblclick", "up"}));
}

TEST(EventRouting, TheWheelArrivesInWholeNotches)
{
  Editor e;
  ProbeControl* c = e.Attach(IRECT(0, 0, 20, 20));
  for (int delta : {120, 240, -120, 60, -60, -359, 0})
    e.g->OnMouseWheel(5, 5, IMouseMod(), delta);
  EXPECT_EQ(c->wheelSteps, (std::vector<float>{1.f, 2.f, -1.f, 0.f, 0.f, -2.f, 0.f}));
}

TEST(MouseOver, TracksTheControlUnderThePointerAndItsIndex)
{
  Editor e;
  ProbeControl* a = e.Attach(IRECT(0, 0, 20, 20));
  ProbeControl* b = e.Attach(IRECT(30, 0, 50, 20));
  e.g->OnMouseMove(5, 5, IMouseMod());
  EXPECT_TRUE(a->log.empty()) << "tracking is off until switched on";
  EXPECT_EQ(e.g->GetMouseOver(), -1);

  e.g->EnableMouseOver(true);
  e.g->OnMouseMove(5, 5, IMouseMod());
  e.g->OnMouseMove(6, 5, IMouseMod());
  EXPECT_EQ(e.g->GetMouseOver(), 0);
  EXPECT_TRUE(a->GetMouseIsOver());
  e.g->OnMouseMove(35, 5, IMouseMod());
  EXPECT_EQ(e.g->GetMouseOver(), 1);
  e.g->OnMouseMove(100, 80, IMouseMod());
  EXPECT_EQ(e.g->GetMouseOver(), -1);
  EXPECT_EQ(a->log, (std::vector<std::string>{"over", "over", "out"}));
  EXPECT_EQ(b->log, (std::vector<std::string>{"over", "out"}));
  EXPECT_FALSE(b->GetMouseIsOver());

  e.g->OnMouseMove(35, 5, IMouseMod());
  e.g->OnMouseOut();
  EXPECT_EQ(b->log.back(), "out");
  EXPECT_EQ(e.g->GetMouseOver(), -1);
}

TEST(Controls, AreFoundByIndexInAttachOrderAndByTag)
{
  Editor e;
  ProbeControl* first = e.Attach(IRECT(0, 0, 1, 1));
  ProbeControl* tagged = e.Attach(IRECT(0, 0, 1, 1), kNoParameter, 3);
  EXPECT_EQ(e.g->NControls(), 2);
  EXPECT_EQ(e.g->GetControl(0), first);
  EXPECT_EQ(e.g->GetControl(1), tagged);
  EXPECT_EQ(e.g->GetControl(2), nullptr);
  EXPECT_EQ(e.g->GetControl(-1), nullptr);
  EXPECT_EQ(e.g->GetControlWithTag(3), tagged);
  EXPECT_EQ(e.g->GetControlWithTag(7), nullptr);
  EXPECT_EQ(e.g->GetControlIdx(tagged), 1);
  EXPECT_EQ(tagged->GetTag(), 3);
  EXPECT_EQ(first->GetTag(), kNoTag);
}

TEST(Controls, AttachingRunsOnInitAndShowsTheParameterValue)
{
  Editor e;
  e.delegate.GetParam(1)->Set(2.5);
  auto* c = static_cast<ProbeControl*>(e.g->AttachControl(std::make_unique<ProbeControl>(IRECT(0, 0, 1, 1), 1)));
  EXPECT_EQ(c->log, std::vector<std::string>{"init"});
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.25);
  EXPECT_EQ(c->GetUI(), e.g.get());
  EXPECT_EQ(c->GetDelegate(), &e.delegate);
  EXPECT_EQ(c->GetParam(), e.delegate.GetParam(1));
}

TEST(SetDirty, WithTriggerClampsAndSendsTheValueAsAnEditorChange)
{
  Editor e;
  ProbeControl* sender = e.Attach(IRECT(0, 0, 10, 10), 2);
  ProbeControl* peer = e.Attach(IRECT(20, 0, 30, 10), 2);
  ProbeControl* unrelated = e.Attach(IRECT(40, 0, 50, 10), 3);
  int actions = 0;
  sender->SetActionFunction([&](IControl*) { ++actions; });
  e.g->DrawDirty();

  sender->SetValue(1.7);
  sender->SetDirty(true);
  EXPECT_DOUBLE_EQ(sender->GetValue(), 1.0);
  EXPECT_DOUBLE_EQ(e.delegate.GetParam(2)->Value(), 10.0);
  EXPECT_EQ(e.delegate.events, (std::vector<Event>{{"begin", 2, kUI}, {"change", 2, kUI}, {"end", 2, kUI}}));
  EXPECT_DOUBLE_EQ(peer->GetValue(), 1.0);
  EXPECT_TRUE(peer->IsDirty());
  EXPECT_DOUBLE_EQ(unrelated->GetValue(), 0.0);
  EXPECT_FALSE(unrelated->IsDirty());
  EXPECT_EQ(actions, 1);
}

TEST(SetDirty, WithoutTriggerOnlyRedraws)
{
  Editor e;
  ProbeControl* c = e.Attach(IRECT(0, 0, 10, 10), 2);
  e.g->DrawDirty();
  c->SetValue(1.7);
  c->SetDirty(false);
  EXPECT_TRUE(c->IsDirty());
  EXPECT_DOUBLE_EQ(c->GetValue(), 1.7);
  EXPECT_TRUE(e.delegate.events.empty());
  EXPECT_DOUBLE_EQ(e.delegate.GetParam(2)->Value(), 0.0);
}

TEST(SetDirty, ChangesDuringADragShareOneHostGesture)
{
  Editor e;
  auto* knob = static_cast<IKnobControlBase*>(
    e.g->AttachControl(std::make_unique<TestKnob>(IRECT(0, 0, 50, 50), 1, EDirection::Vertical, 4.0)));
  e.g->OnMouseDown(25, 25, kLeft);
  e.g->OnMouseMove(25, 15, kLeft);
  e.g->OnMouseMove(25, 5, kLeft);
  e.g->OnMouseUp(25, 5, kLeft);
  EXPECT_EQ(e.delegate.events,
            (std::vector<Event>{{"begin", 1, kUI}, {"change", 1, kUI}, {"change", 1, kUI}, {"end", 1, kUI}}));
  // 20 points up on a 50-point knob with gearing 4: 20 / 50 / 4.
  EXPECT_NEAR(knob->GetValue(), 0.1, 1e-6);
}

TEST(Delegate, ValuesSentByThePlugInReachEveryControlOfTheParameterWithoutEcho)
{
  Editor e;
  ProbeControl* a = e.Attach(IRECT(0, 0, 10, 10), 2);
  ProbeControl* b = e.Attach(IRECT(20, 0, 30, 10), 2);
  ProbeControl* other = e.Attach(IRECT(40, 0, 50, 10), 1);
  e.delegate.SetUI(e.g.get(), e.g.get());
  e.g->DrawDirty();
  e.delegate.SendParameterValueFromDelegate(2, 5.0, false);
  EXPECT_DOUBLE_EQ(a->GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(b->GetValue(), 0.5);
  EXPECT_TRUE(a->IsDirty());
  EXPECT_DOUBLE_EQ(other->GetValue(), 0.0);
  EXPECT_FALSE(other->IsDirty());
  EXPECT_TRUE(e.delegate.events.empty());
  e.delegate.SetUI(nullptr, nullptr);
}

TEST(KnobBase, TheWholeRangeTakesGearingTimesTheHeightAndShiftIsTenTimesFiner)
{
  Editor e;
  auto* knob = static_cast<IKnobControlBase*>(
    e.g->AttachControl(std::make_unique<TestKnob>(IRECT(0, 0, 50, 50), 1, EDirection::Vertical, 4.0)));
  e.g->OnMouseDown(25, 25, kLeft);
  EXPECT_TRUE(e.g->CursorHidden());
  EXPECT_TRUE(e.g->CursorLocked());
  for (int i = 0; i < 10; ++i)
    e.g->OnMouseMove(25, 25 - 20.f * (i + 1), kLeft);
  EXPECT_NEAR(knob->GetValue(), 1.0, 1e-9);
  e.g->OnMouseMove(25, -200, kLeft); // further up at the top changes nothing
  EXPECT_NEAR(knob->GetValue(), 1.0, 1e-9);
  e.g->OnMouseMove(25, -180, IMouseMod(true, false, true));
  EXPECT_NEAR(knob->GetValue(), 1.0 - 20.0 / 50.0 / 40.0, 1e-9);
  e.g->OnMouseUp(25, -180, kLeft);
  EXPECT_FALSE(e.g->CursorHidden());
}

TEST(SwitchBase, StepsThroughItsStatesAndWraps)
{
  Editor e;
  e.delegate.GetParam(0)->InitEnum("Mode", 0, 3);
  auto* sw = e.g->AttachControl(std::make_unique<TestSwitch>(IRECT(0, 0, 10, 10), 0));
  EXPECT_EQ(static_cast<ISwitchControlBase*>(sw)->GetNumStates(), 3);
  std::vector<double> seen;
  for (int i = 0; i < 4; ++i)
  {
    e.Click(5, 5);
    seen.push_back(sw->GetValue());
  }
  EXPECT_EQ(seen, (std::vector<double>{0.5, 1.0, 0.0, 0.5}));
  EXPECT_EQ(e.delegate.GetParam(0)->Int(), 1);
  e.g->OnMouseDblClick(5, 5, kLeft); // a double click is another click
  EXPECT_DOUBLE_EQ(sw->GetValue(), 1.0);
}

TEST(Cursor, ShapesAreSetAndThePreviousOneReturned)
{
  Editor e;
  EXPECT_EQ(e.g->SetMouseCursor(ECursor::SizeNWSE), ECursor::Arrow);
  EXPECT_EQ(static_cast<int>(e.g->GetMouseCursor()), 5);
  EXPECT_EQ(e.g->SetMouseCursor(ECursor::Hand), ECursor::SizeNWSE);
}

TEST(Cursor, ReleasingTheCaptureEndsTheDragAndShowsThePointer)
{
  Editor e;
  e.g->AttachControl(std::make_unique<TestKnob>(IRECT(0, 0, 50, 50), 1));
  e.g->OnMouseDown(25, 25, kLeft);
  e.g->ReleaseMouseCapture();
  EXPECT_FALSE(e.g->CursorHidden());
  EXPECT_EQ(e.delegate.events, (std::vector<Event>{{"begin", 1, kUI}, {"end", 1, kUI}}));
  e.g->OnMouseMove(25, 0, kLeft);
  EXPECT_TRUE(e.delegate.ChangesOnly().empty());
}
