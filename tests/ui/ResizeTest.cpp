#include "framework/graphics/ICornerResizerControl.h"
#include "tests/ui/EditorTestSupport.h"

namespace velquin::test {
namespace {

constexpr float kGripX = 992.f, kGripY = 262.f;

class Resize : public EditorTest
{
protected:
  // A drag of the grip by a pointer that moves dxPx window pixels to the right: the editor
  // reports each position in points of its scale at that moment, as a window would.
  void DragGrip(float dxPx, int steps, IMouseMod mod = IMouseMod(true))
  {
    const float startPxX = kGripX * UI().GetDrawScale();
    const float startPxY = kGripY * UI().GetDrawScale();
    UI().OnMouseMove(kGripX, kGripY, IMouseMod());
    UI().OnMouseDown(kGripX, kGripY, mod);
    for (int i = 1; i <= steps; ++i)
    {
      const float px = startPxX + dxPx * static_cast<float>(i) / static_cast<float>(steps);
      UI().OnMouseMove(px / UI().GetDrawScale(), startPxY / UI().GetDrawScale(), mod);
    }
    UI().OnMouseUp((startPxX + dxPx) / UI().GetDrawScale(), startPxY / UI().GetDrawScale(), mod);
  }

  const IRECT kGripRect{984.f, 254.f, 1000.f, 270.f};
};

TEST_F(Resize, AttachingTheGripStoresTheEditorsScaleOnce)
{
  // The parameter disagrees with the scale the editor opens at (the mirror's 1.0): the grip's
  // command at attachment brings it back to what the editor shows.
  plug->GetParam(kGuiScale)->Set(1.5);
  OpenEditor();
  EXPECT_DOUBLE_EQ(Value(kGuiScale), 1.0);
  ASSERT_EQ(host.ChangesOf(kGuiScale).size(), 1u);
  EXPECT_DOUBLE_EQ(host.ChangesOf(kGuiScale)[0], plug->GetParam(kGuiScale)->ToNormalized(1.0));
}

TEST_F(Resize, DraggingTheGripRescalesTheEditorAndStoresEachNewScale)
{
  IGraphicsHeadless& ui = OpenEditor();
  // 100 pixels to the right of 1000: a tenth more.
  DragGrip(100.f, 4);
  EXPECT_FLOAT_EQ(ui.GetDrawScale(), 1.1f);
  EXPECT_EQ(ui.Width(), 1000);
  EXPECT_EQ(ui.Height(), 270);
  EXPECT_EQ(ui.WindowWidth(), 1100);
  EXPECT_DOUBLE_EQ(Value(kGuiScale), static_cast<double>(1.1f));
  EXPECT_DOUBLE_EQ(plug->GetGuiScale(), static_cast<double>(1.1f));
  // One stored scale per step of the drag, the host hearing each new one.
  EXPECT_EQ(host.ChangesOf(kGuiScale).size(), 4u);
  EXPECT_EQ(ui.NControls(), kNumEditorRows);
  EXPECT_EQ(ui.GetCornerResizer()->GetRECT(), kGripRect);
  ASSERT_FALSE(host.windowSizes.empty());
  EXPECT_EQ(host.windowSizes.back(), std::make_pair(1100, 297));
}

TEST_F(Resize, DraggingWithCtrlStillScales)
{
  IGraphicsHeadless& ui = OpenEditor();
  DragGrip(50.f, 2, IMouseMod(true, false, false, true));
  EXPECT_FLOAT_EQ(ui.GetDrawScale(), 1.05f);
  EXPECT_EQ(ui.Width(), 1000);
}

TEST_F(Resize, RescalesStopAtHalfAndThreeTimes)
{
  IGraphicsHeadless& ui = OpenEditor();
  DragGrip(5000.f, 5);
  EXPECT_FLOAT_EQ(ui.GetDrawScale(), 3.f);
  EXPECT_DOUBLE_EQ(Value(kGuiScale), 3.0);
  // In points of the new scale the grip is at (984, 254) again.
  DragGrip(-5000.f, 5);
  EXPECT_FLOAT_EQ(ui.GetDrawScale(), 0.5f);
  EXPECT_DOUBLE_EQ(Value(kGuiScale), 0.5);
  EXPECT_EQ(ui.GetCornerResizer()->GetRECT(), kGripRect);
}

TEST_F(Resize, AClickWithoutMovementStoresTheUnchangedScaleOnly)
{
  IGraphicsHeadless& ui = OpenEditor();
  Click(kGripX, kGripY);
  EXPECT_FLOAT_EQ(ui.GetDrawScale(), 1.f);
  EXPECT_DOUBLE_EQ(Value(kGuiScale), 1.0);
  EXPECT_TRUE(host.ChangesOf(kGuiScale).empty());
}

TEST_F(Resize, ADoubleClickOnTheGripResetsTheScaleAtTheNextIdleTick)
{
  IGraphicsHeadless& ui = OpenEditor();
  DragGrip(500.f, 5);
  ASSERT_FLOAT_EQ(ui.GetDrawScale(), 1.5f);
  DoubleClick(kGripX, kGripY);
  EXPECT_DOUBLE_EQ(Value(kGuiScale), 1.0);
  EXPECT_FLOAT_EQ(ui.GetDrawScale(), 1.5f);
  plug->OnIdle();
  EXPECT_FLOAT_EQ(ui.GetDrawScale(), 1.f);
  EXPECT_EQ(ui.WindowWidth(), 1000);
  EXPECT_EQ(ui.NControls(), kNumEditorRows);
}

TEST_F(Resize, TheGripLightsUpAndShowsTheDiagonalPointerWhileHovered)
{
  IGraphicsHeadless& ui = OpenEditor();
  Hover(kGripX, kGripY);
  EXPECT_TRUE(ui.GetCornerResizer()->GetMouseIsOver());
  EXPECT_EQ(ui.GetMouseCursor(), ECursor::SizeNWSE);
  Hover(500.f, 150.f);
  EXPECT_FALSE(ui.GetCornerResizer()->GetMouseIsOver());
  EXPECT_EQ(ui.GetMouseCursor(), ECursor::Arrow);
}

TEST_F(Resize, AGuiScaleFromAPresetResizesTheOpenEditorAtTheNextIdleTick)
{
  IGraphicsHeadless& ui = OpenEditor();
  SetParam(kGuiScale, 2.0, kPresetRecall);
  EXPECT_FLOAT_EQ(ui.GetDrawScale(), 1.f);
  plug->OnIdle();
  EXPECT_EQ(ui.WindowWidth(), 2000);
  EXPECT_EQ(ui.WindowHeight(), 540);
}

TEST_F(Resize, AResizeRequestedWhileClosedWaitsForTheEditor)
{
  plug->OnParamChange(kCmdResetGuiScale, kUI, -1);
  SetParam(kGuiScale, 2.0, kPresetRecall);
  plug->OnIdle();
  IGraphicsHeadless& ui = OpenEditor();
  EXPECT_FLOAT_EQ(ui.GetDrawScale(), 2.f); // opened at the plug-in's scale
  plug->OnIdle();
  EXPECT_FLOAT_EQ(ui.GetDrawScale(), 2.f);
}

} // namespace
} // namespace velquin::test
