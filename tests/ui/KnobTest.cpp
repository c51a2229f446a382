/*
 * Drives the editor's knobs with gestures and checks both the control value and the parameter
 * behind it. On a drag, 328 points covers the full range of the big Gain knob and 200 points
 * covers a small knob; Shift makes the drag ten times finer. Wheel steps depend on the modifiers,
 * while a stepped parameter moves one step per wheel event. The tests also cover the value box
 * shown on hover and the text entry opened by a double click.
 */
#include <cmath>

#include "framework/graphics/ITextEntryControl.h"
#include "tests/ui/EditorTestSupport.h"
#include "ui/IBKnobMultiControlZK.h"

namespace velquin::test {
namespace {

constexpr float kGainX = 101.f, kGainY = 145.f;   // centre of the big Gain knob (82 points)
constexpr float kAttackX = 188.f, kAttackY = 157.f; // centre of the small Attack knob (50 points)

class Knob : public EditorTest
{
protected:
  // Every test starts with the editor open, so the controls can be looked up by their EditorRow
  // index.
  void SetUp() override
  {
    EditorTest::SetUp();
    OpenEditor();
  }
  // The normalized value, 0 to 1, as opposed to the plain value returned by Value().
  double Normalized(int paramIdx) { return plug->GetParam(paramIdx)->GetNormalized(); }

  // A further knob bound to the stepped "OS Mode" (0 to 4), topmost at (900, 190).
  IBKnobMultiControlZK& AttachSteppedKnob()
  {
    IBitmap strip = UI().LoadBitmap("Knob_small.png", 51);
    UI().AttachControl(std::make_unique<IBKnobMultiControlZK>(900, 190, kOsMode, strip, IText(), COLOR_BLACK, 6, 4.0,
                                                              0.f));
    // The knob was attached last, so its index is NControls() - 1. The tests aim at (925, 215),
    // which lies inside its rectangle.
    return dynamic_cast<IBKnobMultiControlZK&>(Control(UI().NControls() - 1));
  }
};

TEST_F(Knob, ThreeHundredTwentyEightPointsUpwardTakeABigKnobThroughItsWholeRange)
{
  // The drag is 41 moves of 8 points. It reaches normalized 1, which is 24 in plain Gain terms.
  Drag(kGainX, kGainY, kGainX, kGainY - 328.f, 41);
  EXPECT_NEAR(Control(kRowGainKnob).GetValue(), 1.0, 1e-9);
  EXPECT_DOUBLE_EQ(Value(kGain), 24.0);
}

TEST_F(Knob, ShiftMakesTheDragTenTimesFiner)
{
  // The same 328 points with Shift held reach only 0.1.
  Drag(kGainX, kGainY, kGainX, kGainY - 328.f, 41, IMouseMod(true, false, true));
  EXPECT_NEAR(Control(kRowGainKnob).GetValue(), 0.1, 1e-9);
  EXPECT_NEAR(Normalized(kGain), 0.1, 1e-3);
}

TEST_F(Knob, TwoHundredPointsTakeASmallKnobThroughItsWholeRange)
{
  // Half the 200 points gives half the range. The second drag starts from the same spot and adds
  // the other half, reaching the Attack top of 1000.
  Drag(kAttackX, kAttackY, kAttackX, kAttackY - 100.f, 10);
  EXPECT_NEAR(Control(kRowAttackKnob).GetValue(), 0.5, 1e-9);
  Drag(kAttackX, kAttackY, kAttackX, kAttackY - 100.f, 10);
  EXPECT_NEAR(Control(kRowAttackKnob).GetValue(), 1.0, 1e-9);
  EXPECT_DOUBLE_EQ(Value(kAttack), 1000.0);
}

TEST_F(Knob, ADragPastTheTopStopsThereAndTheFirstMoveBackLowersAtOnce)
{
  UI().OnMouseMove(kGainX, kGainY, IMouseMod());
  UI().OnMouseDown(kGainX, kGainY, IMouseMod(true));
  // The control clamps at 1.0 while the pointer is 400 points up.
  UI().OnMouseMove(kGainX, kGainY - 400.f, IMouseMod(true));
  EXPECT_DOUBLE_EQ(Control(kRowGainKnob).GetValue(), 1.0);
  // Moving back by 32.8 points, a tenth of 328, lowers the value to 0.9 at once. The overshoot
  // past the top is not kept.
  UI().OnMouseMove(kGainX, kGainY - 400.f + 32.8f, IMouseMod(true));
  EXPECT_NEAR(Control(kRowGainKnob).GetValue(), 0.9, 1e-6);
  UI().OnMouseUp(kGainX, kGainY, IMouseMod(true));
}

TEST_F(Knob, HidesThePointerWhileHeld)
{
  UI().OnMouseMove(kGainX, kGainY, IMouseMod());
  UI().OnMouseDown(kGainX, kGainY, IMouseMod(true));
  EXPECT_TRUE(UI().CursorHidden());
  UI().OnMouseUp(kGainX, kGainY, IMouseMod(true));
  EXPECT_FALSE(UI().CursorHidden());
}

TEST_F(Knob, CtrlClickSetsTheDefaultAndADragWithCtrlHeldLeavesIt)
{
  SetParam(kCeiling, -6.0, kHost);
  // The idle tick lets the editor follow the host's -6 before the Ctrl-click.
  plug->OnIdleTick();
  const IMouseMod ctrl(true, false, false, true);
  const float x = 899.f, y = 145.f;
  UI().OnMouseMove(x, y, IMouseMod());
  UI().OnMouseDown(x, y, ctrl);
  EXPECT_DOUBLE_EQ(Value(kCeiling), 0.0);
  UI().OnMouseMove(x, y - 100.f, ctrl);
  UI().OnMouseUp(x, y - 100.f, ctrl);
  EXPECT_DOUBLE_EQ(Value(kCeiling), 0.0);
}

TEST_F(Knob, WheelStepsAreAHundredthAThousandthWithShiftAndATenthWithCtrl)
{
  struct Case
  {
    IMouseMod mod;
    double step;
  };
  // The third IMouseMod flag is Shift and the fourth is Ctrl, as the Shift drag test and the
  // Ctrl-click test show. With both held, Ctrl wins and the step is 0.1.
  const Case cases[] = {
    {IMouseMod(), 0.01},
    {IMouseMod(false, false, true), 0.001},
    {IMouseMod(false, false, false, true), 0.1},
    {IMouseMod(false, false, true, true), 0.1},
  };
  for (const Case& c : cases)
  {
    // Each case starts again from 0 so that its own step can be read directly.
    SetParam(kGain, 0.0, kHost);
    plug->OnIdleTick();
    Wheel(kGainX, kGainY, 1, c.mod);
    EXPECT_NEAR(Control(kRowGainKnob).GetValue(), c.step, 1e-12);
    EXPECT_NEAR(Normalized(kGain), c.step, 1e-6);
  }
}

TEST_F(Knob, AWheelNotchNearTheTopStopsAtOne)
{
  // 0.995 plus a 0.01 step is 1.005, which is clamped to 1.
  Control(kRowGainKnob).SetValue(0.995);
  Wheel(kGainX, kGainY, 1);
  EXPECT_DOUBLE_EQ(Control(kRowGainKnob).GetValue(), 1.0);
  EXPECT_DOUBLE_EQ(Value(kGain), 24.0);
}

TEST_F(Knob, ASteppedParameterMovesOneStepPerWheelEventWhateverTheNotchesOrModifiers)
{
  IBKnobMultiControlZK& knob = AttachSteppedKnob();
  // Three notches still move only one step.
  Wheel(925.f, 215.f, 3);
  EXPECT_DOUBLE_EQ(Value(kOsMode), 1.0);
  Wheel(925.f, 215.f, 1, IMouseMod(false, false, true, true));
  EXPECT_DOUBLE_EQ(Value(kOsMode), 2.0);
  Wheel(925.f, 215.f, -2);
  EXPECT_DOUBLE_EQ(Value(kOsMode), 1.0);
  // Less than a notch arrives as 0 and moves nothing.
  UI().OnMouseWheel(925.f, 215.f, IMouseMod(), 60);
  EXPECT_DOUBLE_EQ(Value(kOsMode), 1.0);
  // At the top it stays there.
  SetParam(kOsMode, 4.0, kUI);
  plug->OnIdleTick();
  Wheel(925.f, 215.f, 1);
  EXPECT_DOUBLE_EQ(Value(kOsMode), 4.0);
  // OS Mode 4 is the top of 0 to 4, so the knob reads normalized 1.
  EXPECT_DOUBLE_EQ(knob.GetValue(), 1.0);
}

TEST_F(Knob, ADragOnASteppedParameterCutsTowardZeroToAStep)
{
  AttachSteppedKnob();
  // 120 of 200 points: 0.6 of the range, 2.4 in real terms, set as 2.
  Drag(925.f, 215.f, 925.f, 95.f, 12);
  EXPECT_DOUBLE_EQ(Value(kOsMode), 2.0);
}

TEST_F(Knob, ShowsItsValueBoxOnlyWhileThePointerIsOverIt)
{
  auto& knob = dynamic_cast<IBKnobMultiControlZK&>(Control(kRowGainKnob));
  EXPECT_FALSE(knob.IsHovered());
  Hover(kGainX, kGainY);
  EXPECT_TRUE(knob.IsHovered());
  Hover(10.f, 10.f);
  EXPECT_FALSE(knob.IsHovered());
}

TEST_F(Knob, TheValueBoxIsAsWideAsTheEntryLengthInZerosCentredOnTheKnob)
{
  auto& gain = dynamic_cast<IBKnobMultiControlZK&>(Control(kRowGainKnob));
  auto& attack = dynamic_cast<IBKnobMultiControlZK&>(Control(kRowAttackKnob));
  IRECT measured;
  // The width of the entry length written in zeros: 6 for Gain and 8 for Attack.
  const float sixZeros = UI().MeasureText(gain.GetText(), "000000", measured);
  const float eightZeros = UI().MeasureText(attack.GetText(), "00000000", measured);
  EXPECT_NEAR(gain.GetValueTextRect().W(), sixZeros, 1e-3);
  EXPECT_NEAR(attack.GetValueTextRect().W(), eightZeros, 1e-3);
  EXPECT_FLOAT_EQ(gain.GetValueTextRect().MW(), kGainX);
  EXPECT_FLOAT_EQ(gain.GetValueTextRect().MH(), kGainY);
  EXPECT_GT(gain.GetValueTextRect().H(), 8.f);
}

TEST_F(Knob, ADoubleClickOpensTheTextEntryOverTheValueBoxAndATypedValueIsSet)
{
  auto& gain = dynamic_cast<IBKnobMultiControlZK&>(Control(kRowGainKnob));
  DoubleClick(kGainX, kGainY);
  ITextEntryControl* entry = UI().GetTextEntryControl();
  ASSERT_TRUE(entry->IsEditing());
  // The entry opens exactly over the value box.
  EXPECT_EQ(entry->GetRECT(), gain.GetValueTextRect());
  Type("12.5");
  PressKey(EKey::Enter);
  EXPECT_FALSE(entry->IsEditing());
  EXPECT_DOUBLE_EQ(Value(kGain), 12.5);
  EXPECT_NEAR(gain.GetValue(), plug->GetParam(kGain)->ToNormalized(12.5), 1e-12);
}

} // namespace
} // namespace velquin::test
