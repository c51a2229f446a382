#include "tests/ui/EditorTestSupport.h"
#include "ui/CommandControlsZK.h"
#include "ui/SimpleControlsZK.h"

namespace velquin::test {
namespace {

class SwitchAndButton : public EditorTest
{
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    OpenEditor();
  }
};

TEST_F(SwitchAndButton, EachSwitchTogglesItsParameterOnEveryClick)
{
  struct Case
  {
    float x, y;
    int param;
  };
  const Case switches[] = {
    {163.f, 94.f, kSatMode}, {239.f, 94.f, kAutoRelease}, {739.f, 94.f, kLookAhead},
    {815.f, 94.f, kLimitMode}, {904.f, 88.f, koutputmode},
  };
  for (const Case& c : switches)
  {
    SCOPED_TRACE(plug->GetParam(c.param)->GetName());
    EXPECT_DOUBLE_EQ(Value(c.param), 0.0);
    Click(c.x, c.y);
    EXPECT_DOUBLE_EQ(Value(c.param), 1.0);
    Click(c.x, c.y);
    EXPECT_DOUBLE_EQ(Value(c.param), 0.0);
  }
}

TEST_F(SwitchAndButton, ADoubleClickOnASwitchActsAsTwoClicks)
{
  DoubleClick(163.f, 94.f);
  EXPECT_DOUBLE_EQ(Value(kSatMode), 0.0);
  EXPECT_DOUBLE_EQ(Control(kRowSaturationSwitch).GetValue(), 0.0);
}

TEST_F(SwitchAndButton, SwitchesStepThroughTheFramesOfTheirBitmap)
{
  // A one-frame bitmap adds 1 per click and wraps after 2; four frames step by thirds.
  IBSwitchControlZK one(0, 0, kNoParameter, UI().LoadBitmap("background.png", 1));
  one.OnMouseDown(0, 0, IMouseMod(true));
  EXPECT_DOUBLE_EQ(one.GetValue(), 1.0);
  one.OnMouseDown(0, 0, IMouseMod(true));
  EXPECT_DOUBLE_EQ(one.GetValue(), 0.0);

  IBSwitchControlZK four(0, 0, kNoParameter, UI().LoadBitmap("VULabel.png", 4));
  const double expected[] = {1.0 / 3.0, 2.0 / 3.0, 1.0, 0.0};
  for (const double v : expected)
  {
    four.OnMouseDown(0, 0, IMouseMod(true));
    EXPECT_NEAR(four.GetValue(), v, 1e-12);
  }
}

TEST_F(SwitchAndButton, ARadioButtonSetsItsValueAndAGapSetsNothing)
{
  // OS buttons are 19 points wide, 25 apart: button 3 starts at 491.
  Click(500.f, 245.f);
  EXPECT_DOUBLE_EQ(Value(kOsMode), 2.0);
  Click(462.f, 245.f); // between button 1 (441-460) and button 2 (466-485)
  EXPECT_DOUBLE_EQ(Value(kOsMode), 2.0);
  Click(545.f, 245.f);
  EXPECT_DOUBLE_EQ(Value(kOsMode), 4.0);
  Click(445.f, 245.f);
  EXPECT_DOUBLE_EQ(Value(kOsMode), 0.0);

  Click(495.f, 75.f); // GR
  EXPECT_DOUBLE_EQ(Value(kMeterMode), 1.0);
  Click(520.f, 75.f); // OUT
  EXPECT_DOUBLE_EQ(Value(kMeterMode), 2.0);
  Click(465.f, 75.f); // IN
  EXPECT_DOUBLE_EQ(Value(kMeterMode), 0.0);
}

TEST_F(SwitchAndButton, TheSelectedRadioButtonShowsItsSecondFrame)
{
  // With "Meter Mode" at GR the middle button is lit; the button bitmap's frame 2 differs from
  // frame 1, so the pixel under the GR button changes while the IN button's stays.
  plug->GetParam(kMeterMode)->Set(0.0);
  UI().SetAllControlsDirty();
  UI().DrawDirty();
  const IColor inBefore = UI().GetCanvas().PixelAt(472, 77);
  const IColor grBefore = UI().GetCanvas().PixelAt(498, 77);
  SetParam(kMeterMode, 1.0, kHost);
  UI().SetAllControlsDirty();
  UI().DrawDirty();
  EXPECT_EQ(UI().GetCanvas().PixelAt(472, 77), grBefore);
  EXPECT_EQ(UI().GetCanvas().PixelAt(498, 77), inBefore);
}

TEST_F(SwitchAndButton, TheUpdateIconSendsTheUpdateCheckOnceForAClickAndOnceForADoubleClick)
{
  Click(285.f, 30.f);
  plug->OnIdle();
  ASSERT_EQ(desktop->openedUrls.size(), 1u);
  DoubleClick(285.f, 30.f);
  plug->OnIdle();
  EXPECT_EQ(desktop->openedUrls.size(), 2u);
}

TEST_F(SwitchAndButton, TheUpdateIconKeepsValueZeroAndLightsUpWhileHovered)
{
  auto& icon = dynamic_cast<IBUpdateControlZK&>(Control(kRowUpdateIcon));
  icon.SetValue(1.0);
  EXPECT_DOUBLE_EQ(icon.GetValue(), 0.0);
  Hover(285.f, 30.f);
  EXPECT_TRUE(icon.IsHovered());
  Hover(10.f, 200.f);
  EXPECT_FALSE(icon.IsHovered());
}

TEST_F(SwitchAndButton, TheHiddenControlsAndReadoutsNeverTakeThePointer)
{
  // The readouts lie over the meter bases; a click there reaches no control that reacts.
  Click(340.f, 192.f);
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_DOUBLE_EQ(plug->GetParam(i)->Value(), plug->GetParam(i)->GetDefault()) << i;
  EXPECT_TRUE(Control(kRowDbTextL).GetIgnoreMouse());
  EXPECT_TRUE(Control(kRowHiddenGuiScale).GetRECT().Empty());
}

} // namespace
} // namespace velquin::test
