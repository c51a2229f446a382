// A small editor built the way the plug-in builds its own: opened through the editor
// lifecycle, laid out with stock controls, drawn at scales 1.0 and 2.0.
#include "GraphicsTestSupport.h"

#include "framework/graphics/EditorLifecycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <filesystem>

using namespace velquin;
using namespace velquin::test;

namespace {

constexpr int kGain = 0;
constexpr int kMode = 1;
const IColor kBackground{255, 40, 40, 48};
const IText kLabelStyle(14.f, COLOR_WHITE, kSansFamily, EAlign::Far, EVAlign::Middle);

class TestEditor : public RecordingDelegate
{
public:
  explicit TestEditor(float scale) : RecordingDelegate(2, 200, 100)
  {
    GetParam(kGain)->InitDouble("Gain", 0.0, 0.0, 1.0, 0.01);
    GetParam(kMode)->InitEnum("Mode", 0, 2);
    resources.AddBitmap("bg.png", Solid(400, 200, kBackground));
    resources.AddBitmap("knob.png", MakeFilmstrip(60, 60, 11)); // 30 x 30 points, 11 frames
    resources.AddBitmap("switch.png", MakeFilmstrip(20, 40, 2)); // 10 x 20 points, 2 frames
    mMakeGraphicsFunc = [this, scale]() -> IGraphics* {
      auto* g = new IGraphicsHeadless(*this, 200, 100, 60, scale);
      g->SetResourceLookup(resources.Lookup());
      return g;
    };
    mLayoutFunc = [this](IGraphics* g) {
      if (g->NControls() > 0)
        return;
      g->LoadFont(kSansFamily, kSansFile);
      g->AttachTextEntryControl();
      g->EnableMouseOver(true);
      g->AttachControl(std::make_unique<Picture>(0.f, 0.f, g->LoadBitmap("bg.png")));
      knob = static_cast<IBKnobControl*>(
        g->AttachControl(std::make_unique<IBKnobControl>(20.f, 20.f, g->LoadBitmap("knob.png", 11), kGain)));
      toggle = static_cast<IBSwitchControl*>(
        g->AttachControl(std::make_unique<IBSwitchControl>(70.f, 25.f, g->LoadBitmap("switch.png", 2), kMode)));
      label = static_cast<ITextControl*>(
        g->AttachControl(std::make_unique<ITextControl>(IRECT(100, 20, 190, 50), "1.0 dB", kLabelStyle)));
      // Partly outside the editor: drawing is cut at the edge.
      g->AttachControl(std::make_unique<ProbeControl>(IRECT(180, 80, 260, 140), kNoParameter, IColor(255, 0, 200, 0)));
    };
  }

  TestResources resources;
  IBKnobControl* knob = nullptr;
  IBSwitchControl* toggle = nullptr;
  ITextControl* label = nullptr;
};

class TestLayout : public ::testing::TestWithParam<float>
{
};

} // namespace

TEST_P(TestLayout, DrawsFramesTextAndEdgesWhereTheyBelong)
{
  const float scale = GetParam();
  TestEditor editor(scale);
  editor.GetParam(kGain)->Set(0.3);
  editor.GetParam(kMode)->Set(1);
  IGraphics* g = OpenEditor(editor, nullptr);
  ASSERT_NE(g, nullptr);
  g->DrawDirty();

  // Knob at 0.3 of 11 frames: frame 1 + int(0.5 + 3.0) = 4; switch at 1: its second frame.
  EXPECT_EQ(PixelAtPoint(*g, 35, 35), FrameColor(3));
  EXPECT_EQ(PixelAtPoint(*g, 20.2f, 20.2f), FrameColor(3));
  EXPECT_EQ(PixelAtPoint(*g, 75, 35), FrameColor(1));
  EXPECT_EQ(PixelAtPoint(*g, 10, 10), kBackground);

  // Right-aligned label: ink ends at the right edge and does not reach the left half.
  const int y0 = static_cast<int>(20 * scale), y1 = static_cast<int>(50 * scale);
  int inkLeft = INT_MAX, inkRight = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = static_cast<int>(100 * scale); x < static_cast<int>(190 * scale); ++x)
      if (g->GetCanvas().PixelAt(x, y).R > 150)
      {
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x + 1);
      }
  ASSERT_GE(inkRight, 0);
  EXPECT_NEAR(inkRight / scale, 190.f, 2.f);
  EXPECT_GT(inkLeft / scale, 130.f);

  // Cut at the editor's edge, and the canvas is exactly the editor at this scale.
  EXPECT_EQ(PixelAtPoint(*g, 199.5f, 99.5f), IColor(255, 0, 200, 0));
  EXPECT_EQ(g->GetCanvas().Width(), static_cast<int>(200 * scale));
  EXPECT_EQ(g->GetCanvas().Height(), static_cast<int>(100 * scale));

  // The plug-in moves the knob; only then is it drawn anew, with the new frame.
  editor.SendParameterValueFromDelegate(kGain, 1.0, true);
  g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*g, 35, 35), FrameColor(10));

  const std::filesystem::path folder(VELQUIN_TEST_OUTPUT_DIR);
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(static_cast<IGraphicsHeadless*>(g)->WritePng(
    (folder / ("test-layout-" + std::to_string(static_cast<int>(scale * 100)) + ".png")).string()));
  CloseEditor(editor);
}

TEST_P(TestLayout, AClickOnTheSwitchReachesThePlugInAsAnEditorChange)
{
  TestEditor editor(GetParam());
  IGraphics* g = OpenEditor(editor, nullptr);
  ASSERT_NE(g, nullptr);
  editor.events.clear();
  g->OnMouseDown(75, 35, IMouseMod(true));
  g->OnMouseUp(75, 35, IMouseMod(true));
  EXPECT_EQ(editor.GetParam(kMode)->Int(), 1);
  EXPECT_EQ(editor.ChangesOnly(), (std::vector<RecordingDelegate::Event>{{"change", kMode, kUI}}));
  g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*g, 75, 35), FrameColor(1));
  CloseEditor(editor);
}

INSTANTIATE_TEST_SUITE_P(AtScalesOneAndTwo, TestLayout, ::testing::Values(1.f, 2.f));
