/*
 * Checks the editor's layout against kRows, which holds one row per EditorRow: class, rectangle,
 * parameter, tag and tooltip, with each control compared in attach order. Further tests check the
 * control indices the plug-in keeps for later updates, and that reopening repeats the layout
 * without duplicating the needle scale. They also cover the corner resizer and scale limits,
 * opening at a stored GUI scale, and a failing drawing context, which must leave the editor empty
 * and off.
 */
#include <functional>
#include <string>

#include "framework/graphics/EditorLifecycle.h"
#include "framework/graphics/ICornerResizerControl.h"
#include "tests/ui/EditorTestSupport.h"
#include "ui/CommandControlsZK.h"
#include "ui/IBInfoMenuZK.h"
#include "ui/IBKnobMultiControlZK.h"
#include "ui/IBPresetMenuZK.h"
#include "ui/SimpleControlsZK.h"

namespace velquin::test {
namespace {

template <typename T>
bool Is(const IControl& c)
{
  // The cast also succeeds for a class derived from T, so a subclass passes the check.
  return dynamic_cast<const T*>(&c) != nullptr;
}

// A tooltip of nullptr skips the tooltip check, while "" expects an empty tooltip.
struct Row
{
  std::function<bool(const IControl&)> isClass;
  IRECT rect;
  int param;
  int tag;
  const char* tooltip; // "" = none
};

// The editor as designed: class, rectangle in points, parameter, tag and tooltip of each control.
const Row kRows[kNumEditorRows] = {
  {Is<IVParameterControlHiddenZK>, {0, 0, 0, 0}, kGuiScale, kNoTag, ""},
  {Is<IVParameterControlHiddenZK>, {0, 0, 0, 0}, kToggleTooltips, kNoTag, ""},
  {Is<IVParameterControlHiddenZK>, {0, 0, 0, 0}, kOnlineUpdateCheck, kNoTag, ""},
  {Is<IBBitmapControlZK>, {0, 0, 1000, 270}, kNoParameter, kNoTag, ""},
  {Is<IBKnobMultiControlZK>, {60, 104, 142, 186}, kGain, kNoTag, "Gain"},
  {Is<IBKnobMultiControlZK>, {858, 104, 940, 186}, kCeiling, kNoTag, "Ceiling"},
  {Is<IBKnobMultiControlZK>, {163, 132, 213, 182}, kAttack, kNoTag, "Attack"},
  {Is<IBKnobMultiControlZK>, {232, 132, 282, 182}, kRelease, kNoTag, "Release"},
  {Is<IBKnobMultiControlZK>, {718, 132, 768, 182}, kDrive, kNoTag, "Drive"},
  {Is<IBKnobMultiControlZK>, {787, 132, 837, 182}, kChLink, kNoTag, "Channel link"},
  {Is<IBSwitchControlZK>, {155, 74, 171, 114}, kSatMode, kNoTag, "Saturation: off/n"},
  {Is<IBSwitchControlZK>, {231, 74, 247, 114}, kAutoRelease, kNoTag, "Auto release: off/n"},
  {Is<IBSwitchControlZK>, {731, 74, 747, 114}, kLookAhead, kNoTag, "Look ahead: short/long"},
  {Is<IBSwitchControlZK>, {807, 74, 823, 114}, kLimitMode, kNoTag, "Limit mode: hard/soft"},
  {Is<IBSwitchControlZK>, {864, 76, 944, 100}, koutputmode, kNoTag, "Ceiling/volume mode"},
  {Is<IBRadioButtonsControl3>, {459, 62, 536, 92}, kMeterMode, kNoTag, "Meter mode: IN/GR/OUT"},
  {Is<IBRadioButtonsControl5>, {441, 231, 560, 262}, kOsMode, kNoTag, "Oversampling: 1x-16x"},
  {Is<IBBitmapControlZK>, {307, 94, 495, 210}, kNoParameter, kNoTag, ""},
  {Is<IBBitmapControlZK>, {505, 94, 693, 210}, kNoParameter, kNoTag, ""},
  {Is<IVTextControlZK>, {317, 186, 361, 198}, kNoParameter, kNoTag, ""},
  {Is<IVTextControlZK>, {515, 186, 559, 198}, kNoParameter, kNoTag, ""},
  {Is<IBBitmapControlZK>, {385, 160, 417, 177}, kNoParameter, kNoTag, ""},
  {Is<IBBitmapControlZK>, {583, 160, 615, 177}, kNoParameter, kNoTag, ""},
  {Is<IBBitmapControlZK>, {307, 94, 495, 210}, kNoParameter, kNoTag, ""},
  {Is<IBBitmapControlZK>, {505, 94, 693, 210}, kNoParameter, kNoTag, ""},
  {Is<IBBitmapControlZK>, {307, 94, 495, 210}, kNoParameter, kNoTag, ""},
  {Is<IBBitmapControlZK>, {505, 94, 693, 210}, kNoParameter, kNoTag, ""},
  {Is<IBBitmapControlZK>, {307, 94, 495, 210}, kNoParameter, kNoTag, ""},
  {Is<IBBitmapControlZK>, {505, 94, 693, 210}, kNoParameter, kNoTag, ""},
  {Is<IBPresetMenuZK>, {400, 8, 648, 30}, kNoParameter, 3, nullptr}, // the first draw replaces it
  {Is<IBInfoMenuZK>, {86, 18, 110, 42}, kNoParameter, 1, "Plugin info and options"},
  {Is<IBUpdateControlZK>, {279, 18, 291, 42}, kNoParameter, kNoTag, "Click to check for updates"},
};

std::string RectText(const IRECT& r)
{
  // Used only in failure messages, so a wrong rectangle can be read off directly.
  return "(" + std::to_string(r.L) + ", " + std::to_string(r.T) + ", " + std::to_string(r.R) + ", " +
         std::to_string(r.B) + ")";
}

using Layout = EditorTest;

TEST_F(Layout, AttachesTheThirtyTwoControlsInOrderWithTheirPlacesParametersTagsAndTooltips)
{
  IGraphicsHeadless& ui = OpenEditor();
  // The count is asserted first so that the loop never asks for a control that does not exist.
  ASSERT_EQ(ui.NControls(), kNumEditorRows);
  for (int i = 0; i < kNumEditorRows; ++i)
  {
    // Controls are numbered 1 to 32 in messages, one more than their index.
    SCOPED_TRACE("control " + std::to_string(i + 1));
    const IControl& c = Control(i);
    const Row& row = kRows[i];
    EXPECT_TRUE(row.isClass(c));
    EXPECT_EQ(c.GetRECT(), row.rect) << RectText(c.GetRECT());
    EXPECT_EQ(c.GetParamIdx(), row.param);
    EXPECT_EQ(c.GetTag(), row.tag);
    if (row.tooltip)
    {
      EXPECT_EQ(c.GetTooltip(), row.tooltip);
    }
  }
}

TEST_F(Layout, StoresTheIndicesOfTheControlsThatLaterUpdatesNeed)
{
  OpenEditor();
  // Each stored index must equal the control's position in attach order.
  const Velquin::EditorIndices idx = plug->GetEditorIndices();
  EXPECT_EQ(idx.levelNeedleL, kRowLevelNeedleL);
  EXPECT_EQ(idx.levelNeedleR, kRowLevelNeedleR);
  EXPECT_EQ(idx.peakNeedleL, kRowPeakNeedleL);
  EXPECT_EQ(idx.peakNeedleR, kRowPeakNeedleR);
  EXPECT_EQ(idx.dbTextL, kRowDbTextL);
  EXPECT_EQ(idx.dbTextR, kRowDbTextR);
  EXPECT_EQ(idx.vuLabelL, kRowVuLabelL);
  EXPECT_EQ(idx.vuLabelR, kRowVuLabelR);
  EXPECT_EQ(idx.ceilingKnob, kRowCeilingKnob);
  EXPECT_TRUE(plug->IsLayoutDone());
}

TEST_F(Layout, ReopeningAttachesTheSameControlsWithTheSameIndicesAndOneNeedleScale)
{
  OpenEditor();
  const Velquin::EditorIndices first = plug->GetEditorIndices();
  CloseEditor();
  IGraphicsHeadless& ui = OpenEditor();
  ASSERT_EQ(ui.NControls(), kNumEditorRows);
  for (int i = 0; i < kNumEditorRows; ++i)
    EXPECT_TRUE(kRows[i].isClass(Control(i))) << "control " << i + 1;
  const Velquin::EditorIndices second = plug->GetEditorIndices();
  EXPECT_EQ(second.levelNeedleL, first.levelNeedleL);
  EXPECT_EQ(second.dbTextR, first.dbTextR);
  EXPECT_EQ(second.ceilingKnob, first.ceilingKnob);
  // The layout table has 15 points, and LayoutScale(2) shows that a second copy would count 30. A
  // count of 15 therefore means the second layout did not add the points again.
  EXPECT_EQ(plug->GetNeedleScale().Count(), 15);
}

TEST_F(Layout, HasTheGripInTheCornerAndTheGuiScaleRangeAsScaleLimits)
{
  IGraphicsHeadless& ui = OpenEditor();
  ASSERT_NE(ui.GetCornerResizer(), nullptr);
  EXPECT_TRUE(Is<IBCornerResizerControlZK>(*ui.GetCornerResizer()));
  // A 16-point grip in the bottom-right corner of the 1000 by 270 editor.
  EXPECT_EQ(ui.GetCornerResizer()->GetRECT(), IRECT(984, 254, 1000, 270));
  // An index of -1 means the grip is not one of the attached controls.
  EXPECT_EQ(ui.GetControlIdx(ui.GetCornerResizer()), -1);
  EXPECT_FLOAT_EQ(ui.GetMinScale(), 0.5f);
  EXPECT_FLOAT_EQ(ui.GetMaxScale(), 3.0f);
  EXPECT_EQ(ui.GetResizerMode(), EUIResizerMode::Scale);
  EXPECT_NE(ui.GetTextEntryControl(), nullptr);
  EXPECT_FALSE(ui.MultiTouchEnabled());
  EXPECT_TRUE(ui.MouseOverEnabled());
}

TEST_F(Layout, OpensAtTheGuiScaleOfThePlugin)
{
  // A preset recall source sets the scale before the editor exists.
  SetParam(kGuiScale, 2.0, kPresetRecall);
  IGraphicsHeadless& ui = OpenEditor();
  EXPECT_FLOAT_EQ(ui.GetDrawScale(), 2.f);
  // At scale 2, the 1000 by 270 points become a 2000 by 540 window.
  EXPECT_EQ(ui.WindowWidth(), 2000);
  EXPECT_EQ(ui.WindowHeight(), 540);
}

TEST_F(Layout, WithoutADrawingContextAttachesNothingAndTheEditorIsOff)
{
  // The factory of the plug-in, with a context that cannot create its drawing context.
  auto factory = plug->mMakeGraphicsFunc;
  // The lambda calls the copied factory rather than mMakeGraphicsFunc, so it does not call itself.
  plug->mMakeGraphicsFunc = [factory]() {
    IGraphics* ui = factory();
    dynamic_cast<IGraphicsHeadless&>(*ui).SetDrawingContextFails(true);
    return ui;
  };
  IGraphicsHeadless& ui = OpenEditor();
  // With no drawing context, no controls are attached, the plug-in reports no UI, and the layout
  // is not done.
  EXPECT_EQ(ui.NControls(), 0);
  EXPECT_FALSE(plug->HasUI());
  EXPECT_FALSE(plug->IsLayoutDone());
  // Meter ticks never reach controls that do not exist.
  plug->OnIdle();
}

} // namespace
} // namespace velquin::test
