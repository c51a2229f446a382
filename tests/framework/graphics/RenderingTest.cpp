#include "GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velquin;
using namespace velquin::test;

namespace {

// A passive filmstrip picture: the frame follows the value.
class FilmstripControl : public IControl, public IBitmapBase
{
public:
  FilmstripControl(const IRECT& bounds, const IBitmap& bitmap) : IControl(bounds), IBitmapBase(bitmap)
  {
    AttachIControl(this);
  }
  void Draw(IGraphics& g) override { DrawBitmap(g); }
};

// Draws a box that reaches beyond its rectangle while `wide` is set, like a knob's value box.
class OverflowControl : public IControl
{
public:
  using IControl::IControl;
  void Draw(IGraphics& g) override
  {
    g.FillRect(COLOR_WHITE, mRECT);
    if (wide)
      g.FillRect(IColor(255, 255, 0, 0), mRECT.GetPadded(10.f));
  }
  bool wide = false;
};

bool SameColor(const IColor& a, const IColor& b, int tolerance = 1)
{
  return std::abs(a.A - b.A) <= tolerance && std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance &&
         std::abs(a.B - b.B) <= tolerance;
}

struct FrameCase
{
  double value;
  int frame; // counted from 1
};

class FrameChoice : public ::testing::TestWithParam<std::tuple<float, FrameCase>>
{
};

} // namespace

TEST(Bitmaps, AreReportedInPointsWithStackedFrames)
{
  RecordingDelegate delegate;
  TestResources resources;
  resources.AddBitmap("Knob_test.png", MakeFilmstrip(20, 24, 51));
  auto g = MakeGraphics(delegate, resources);
  const IBitmap bitmap = g->LoadBitmap("Knob_test.png", 51);
  ASSERT_TRUE(bitmap.IsValid());
  EXPECT_EQ(bitmap.W(), 10);
  EXPECT_EQ(bitmap.H(), 51 * 12);
  EXPECT_EQ(bitmap.FrameWidth(), 10);
  EXPECT_EQ(bitmap.FrameHeight(), 12);
  EXPECT_EQ(bitmap.N(), 51);
  EXPECT_EQ(bitmap.GetResourceName(), "Knob_test.png");
}

TEST(Bitmaps, AreLookedUpByTheUpperCaseDoubleSizeName)
{
  EXPECT_EQ(PackedBitmapName("Knob_big.png"), "KNOB_BIG@2X.PNG");
  EXPECT_EQ(PackedBitmapName("VUneedle1.png"), "VUNEEDLE1@2X.PNG");
  EXPECT_EQ(PackedFontName("Roboto-Regular.ttf"), "ROBOTO-REGULAR.TTF");
}

TEST(Bitmaps, MissingResourceGivesAnInvalidBitmapThatDrawsNothing)
{
  RecordingDelegate delegate;
  TestResources resources;
  auto g = MakeGraphics(delegate, resources);
  const IBitmap missing = g->LoadBitmap("nothere.png", 2);
  EXPECT_FALSE(missing.IsValid());
  g->AttachControl(std::make_unique<FilmstripControl>(IRECT(0, 0, 20, 20), missing));
  g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*g, 10, 10), COLOR_BLACK);
}

TEST_P(FrameChoice, ShowsFrameOnePlusHalfRoundedValueTimesFramesMinusOne)
{
  const auto [scale, c] = GetParam();
  RecordingDelegate delegate;
  TestResources resources;
  resources.AddBitmap("strip.png", MakeFilmstrip(16, 16, 51));
  auto g = MakeGraphics(delegate, resources, scale);
  auto* control = g->AttachControl(std::make_unique<FilmstripControl>(IRECT(10, 10, 18, 18),
                                                                      g->LoadBitmap("strip.png", 51)));
  control->SetValue(c.value);
  g->DrawDirty();
  const IColor expected = FrameColor(c.frame - 1);
  // Centre and the four corners of the frame: no neighbouring frame bleeds in.
  for (const auto& [x, y] : {std::pair{14.f, 14.f}, {10.1f, 10.1f}, {17.9f, 10.1f}, {10.1f, 17.9f}, {17.9f, 17.9f}})
    EXPECT_TRUE(SameColor(PixelAtPoint(*g, x, y), expected))
      << "value " << c.value << " at (" << x << ", " << y << ") scale " << scale;
}

INSTANTIATE_TEST_SUITE_P(
  AtScalesOneAndTwo, FrameChoice,
  ::testing::Combine(::testing::Values(1.f, 2.f),
                     ::testing::Values(FrameCase{0.0, 1}, FrameCase{0.78, 40}, FrameCase{1.0, 51}, FrameCase{0.5, 26},
                                       FrameCase{0.0099, 1}, FrameCase{0.011, 2}, FrameCase{-0.2, 1},
                                       FrameCase{1.3, 51})));

TEST(Bitmaps, FrameIsCentredInTheControlRectangle)
{
  for (float scale : {1.f, 2.f})
  {
    RecordingDelegate delegate;
    TestResources resources;
    resources.AddBitmap("one.png", MakeFilmstrip(20, 20, 1)); // 10 x 10 points
    auto g = MakeGraphics(delegate, resources, scale);
    g->AttachControl(std::make_unique<FilmstripControl>(IRECT(20, 20, 40, 40), g->LoadBitmap("one.png")));
    g->DrawDirty();
    const IColor frame = FrameColor(0);
    EXPECT_EQ(PixelAtPoint(*g, 24.5f, 30.f), COLOR_BLACK) << scale;
    EXPECT_TRUE(SameColor(PixelAtPoint(*g, 25.2f, 25.2f), frame)) << scale;
    EXPECT_TRUE(SameColor(PixelAtPoint(*g, 34.8f, 34.8f), frame)) << scale;
    EXPECT_EQ(PixelAtPoint(*g, 35.2f, 30.f), COLOR_BLACK) << scale;
  }
}

TEST(Bitmaps, ShrinkAndEnlargeSmoothlyAtFractionalScales)
{
  // A ramp of 4 levels per source pixel. Nearest-pixel scaling repeats or skips source pixels
  // and leaves steps twice as high as their neighbours; filtered scaling keeps the slope even.
  constexpr int kSourceWidth = 64;
  PixelImage ramp(kSourceWidth, 8);
  for (int y = 0; y < ramp.height; ++y)
    for (int x = 0; x < ramp.width; ++x)
    {
      std::uint8_t* p = ramp.Row(y) + 4 * x;
      p[0] = p[1] = p[2] = static_cast<std::uint8_t>(4 * x);
      p[3] = 255;
    }
  for (float scale : {1.5f, 1.25f, 2.5f})
  {
    RecordingDelegate delegate(1, 40, 10);
    TestResources resources;
    resources.AddBitmap("ramp.png", ramp);
    auto g = MakeGraphics(delegate, resources, scale);
    g->AttachControl(std::make_unique<FilmstripControl>(IRECT(0, 0, 32, 4), g->LoadBitmap("ramp.png")));
    g->DrawDirty();

    const int width = static_cast<int>(std::lround(32 * scale));
    const double ratio = kSourceWidth / static_cast<double>(width); // source pixels per canvas pixel
    std::vector<int> row;
    for (int x = 0; x < width; ++x)
      row.push_back(g->GetCanvas().PixelAt(x, 2).R);
    for (int x = 2; x + 2 < width; ++x)
    {
      // The ideal value is the source ramp averaged over the pixel's footprint.
      const double ideal = 4.0 * ((x + 0.5) * ratio - 0.5);
      EXPECT_NEAR(row[static_cast<std::size_t>(x)], ideal, 2.5) << "x " << x << " scale " << scale;
      const int secondDifference = row[static_cast<std::size_t>(x + 1)] - 2 * row[static_cast<std::size_t>(x)] +
                                   row[static_cast<std::size_t>(x - 1)];
      EXPECT_LE(std::abs(secondDifference), 1) << "x " << x << " scale " << scale;
    }
  }
}

TEST(Bitmaps, TransparentPixelsLendNoColourToEdges)
{
  // White square on fully transparent red: straight-alpha filtering would tint the edge red.
  PixelImage image(20, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
    {
      std::uint8_t* p = image.Row(y) + 4 * x;
      const bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
      p[0] = 255;
      p[1] = inside ? 255 : 0;
      p[2] = inside ? 255 : 0;
      p[3] = inside ? 255 : 0;
    }
  RecordingDelegate delegate;
  TestResources resources;
  resources.AddBitmap("square.png", image);
  auto g = MakeGraphics(delegate, resources, 1.5f);
  g->AttachControl(std::make_unique<FilmstripControl>(IRECT(0, 0, 10, 10), g->LoadBitmap("square.png")));
  g->DrawDirty();
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x)
    {
      const IColor c = g->GetCanvas().PixelAt(x, y);
      EXPECT_LE(std::abs(c.R - c.G), 1) << x << "," << y;
      EXPECT_LE(std::abs(c.R - c.B), 1) << x << "," << y;
    }
}

TEST(Drawing, FillRectBlendsByWeightAndAdds)
{
  RecordingDelegate delegate;
  TestResources resources;
  auto g = MakeGraphics(delegate, resources);
  struct Fills : IControl
  {
    using IControl::IControl;
    void Draw(IGraphics& g) override
    {
      const IBlend half(EBlend::Default, 0.5f);
      g.FillRect(COLOR_WHITE, IRECT(0, 0, 10, 10), &half);
      g.FillRect(IColor(255, 100, 0, 0), IRECT(10, 0, 20, 10));
      const IBlend add(EBlend::Add);
      g.FillRect(IColor(255, 100, 50, 0), IRECT(10, 0, 20, 10), &add);
      // Half a point wide: half covered.
      g.FillRect(COLOR_WHITE, IRECT(20, 0, 20.5f, 10));
    }
  };
  g->AttachControl(std::make_unique<Fills>(IRECT(0, 0, 30, 10)));
  g->DrawDirty();
  EXPECT_TRUE(SameColor(PixelAtPoint(*g, 5, 5), IColor(255, 128, 128, 128)));
  EXPECT_TRUE(SameColor(PixelAtPoint(*g, 15, 5), IColor(255, 200, 50, 0)));
  EXPECT_TRUE(SameColor(PixelAtPoint(*g, 20, 5), IColor(255, 128, 128, 128)));
}

namespace {

// Extent of the pixels that differ from the black background, in canvas pixels.
struct Ink
{
  int l = INT_MAX, t = INT_MAX, r = -1, b = -1;
};

Ink FindInk(const IGraphics& g)
{
  Ink ink;
  const Canvas& c = g.GetCanvas();
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x)
      if (c.PixelAt(x, y).R > 60)
      {
        ink.l = std::min(ink.l, x);
        ink.r = std::max(ink.r, x + 1);
        ink.t = std::min(ink.t, y);
        ink.b = std::max(ink.b, y + 1);
      }
  return ink;
}

class TextBox : public IControl
{
public:
  TextBox(const IRECT& bounds, const IText& text) : IControl(bounds) { mText = text; }
  void Draw(IGraphics& g) override { g.DrawText(mText, "HHHH", mRECT); }
};

} // namespace

TEST(Text, IsPlacedByItsHorizontalAndVerticalAlignment)
{
  const IRECT box(20, 10, 180, 90);
  struct Case
  {
    EAlign align;
    EVAlign valign;
  };
  for (float scale : {1.f, 2.f})
    for (const Case c : {Case{EAlign::Near, EVAlign::Top}, Case{EAlign::Center, EVAlign::Middle},
                         Case{EAlign::Far, EVAlign::Bottom}})
    {
      RecordingDelegate delegate;
      TestResources resources;
      auto g = MakeGraphics(delegate, resources, scale);
      const IText style(20.f, COLOR_WHITE, kSansFamily, c.align, c.valign);
      g->AttachControl(std::make_unique<TextBox>(box, style));
      g->DrawDirty();

      IRECT measured = box;
      const float width = g->MeasureText(style, "HHHH", measured);
      EXPECT_NEAR(measured.W(), width, 1e-4);
      const Ink ink = FindInk(*g);
      ASSERT_GE(ink.r, 0);
      const float inkL = ink.l / scale, inkR = ink.r / scale, inkT = ink.t / scale, inkB = ink.b / scale;
      // The ink lies inside the measured box, which lies where the alignment says.
      EXPECT_GE(inkL, measured.L - 1.f);
      EXPECT_LE(inkR, measured.R + 1.f);
      EXPECT_GE(inkT, measured.T - 1.f);
      EXPECT_LE(inkB, measured.B + 1.f);
      switch (c.align)
      {
        case EAlign::Near: EXPECT_NEAR(measured.L, box.L, 1e-4); EXPECT_NEAR(inkL, box.L, 3.f); break;
        case EAlign::Center: EXPECT_NEAR(0.5f * (inkL + inkR), box.MW(), 1.f); break;
        case EAlign::Far: EXPECT_NEAR(measured.R, box.R, 1e-4); EXPECT_NEAR(inkR, box.R, 3.f); break;
      }
      switch (c.valign)
      {
        case EVAlign::Top: EXPECT_NEAR(measured.T, box.T, 1e-4); break;
        case EVAlign::Middle: EXPECT_NEAR(measured.MH(), box.MH(), 1e-4); break;
        case EVAlign::Bottom: EXPECT_NEAR(measured.B, box.B, 1e-4); break;
      }
    }
}

TEST(Text, MeasuresTheSameInPointsAtEveryScaleAndGrowsWithLength)
{
  RecordingDelegate delegate;
  TestResources resources;
  auto g = MakeGraphics(delegate, resources, 1.f);
  const IText style(12.f, COLOR_WHITE, kSansFamily);
  IRECT r;
  const float six = g->MeasureText(style, "000000", r);
  const float sixHeight = r.H();
  const float three = g->MeasureText(style, "000", r);
  EXPECT_NEAR(six, 2.f * three, 1e-3);
  g->Resize(200, 100, 2.f);
  EXPECT_NEAR(g->MeasureText(style, "000000", r), six, 1e-4);
  EXPECT_NEAR(r.H(), sixHeight, 1e-4);
  EXPECT_GT(sixHeight, 12.f); // ascent to descent is taller than the em size
  IRECT unknown;
  EXPECT_EQ(g->MeasureText(IText(12.f, COLOR_WHITE, "No Such Font"), "000", unknown), 0.f);
}

TEST(Redraw, RepaintsOnlyTheDirtyRegion)
{
  RecordingDelegate delegate;
  TestResources resources;
  auto g = MakeGraphics(delegate, resources, 2.f);
  auto* a = static_cast<ProbeControl*>(g->AttachControl(std::make_unique<ProbeControl>(IRECT(10, 10, 40, 40))));
  auto* b = static_cast<ProbeControl*>(
    g->AttachControl(std::make_unique<ProbeControl>(IRECT(100, 10, 140, 40), kNoParameter, IColor(255, 0, 255, 0))));
  g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*g, 120, 20), IColor(255, 0, 255, 0));

  // B changes its look without asking for a redraw; only A is dirty.
  b->color = IColor(255, 0, 0, 255);
  a->color = IColor(255, 255, 0, 0);
  a->SetDirty(false);
  const int bDraws = b->draws;
  const std::vector<PixelRect> redrawn = g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*g, 20, 20), IColor(255, 255, 0, 0));
  EXPECT_EQ(PixelAtPoint(*g, 120, 20), IColor(255, 0, 255, 0));
  EXPECT_EQ(b->draws, bDraws);
  ASSERT_EQ(redrawn.size(), 1u);
  EXPECT_LE(redrawn[0].r, 90); // A's area in pixels at scale 2, with a pixel of margin
  EXPECT_TRUE(g->DrawDirty().empty());
}

TEST(Redraw, CoveringControlsAreDrawnAgainOverADirtyOne)
{
  RecordingDelegate delegate;
  TestResources resources;
  auto g = MakeGraphics(delegate, resources);
  auto* under = static_cast<ProbeControl*>(g->AttachControl(std::make_unique<ProbeControl>(IRECT(0, 0, 50, 50))));
  g->AttachControl(std::make_unique<ProbeControl>(IRECT(25, 25, 75, 75), kNoParameter, IColor(255, 0, 0, 255)));
  g->DrawDirty();
  under->color = IColor(255, 255, 0, 0);
  under->SetDirty(false);
  g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*g, 10, 10), IColor(255, 255, 0, 0));
  EXPECT_EQ(PixelAtPoint(*g, 30, 30), IColor(255, 0, 0, 255)); // still covered
}

TEST(Redraw, DrawingBeyondTheRectangleIsShownAndLeavesNoTraces)
{
  RecordingDelegate delegate;
  TestResources resources;
  auto g = MakeGraphics(delegate, resources, 1.5f);
  auto* c = static_cast<OverflowControl*>(g->AttachControl(std::make_unique<OverflowControl>(IRECT(50, 40, 70, 60))));
  g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*g, 45, 50), COLOR_BLACK);

  c->wide = true;
  c->SetDirty(false);
  g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*g, 45, 50), IColor(255, 255, 0, 0));
  EXPECT_EQ(PixelAtPoint(*g, 41, 31), IColor(255, 255, 0, 0));

  c->wide = false;
  c->SetDirty(false);
  g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*g, 45, 50), COLOR_BLACK);
  EXPECT_EQ(PixelAtPoint(*g, 41, 31), COLOR_BLACK);
  EXPECT_EQ(PixelAtPoint(*g, 60, 50), COLOR_WHITE);
}

TEST(Redraw, HiddenControlsAreNotDrawnAndHidingClearsThem)
{
  RecordingDelegate delegate;
  TestResources resources;
  auto g = MakeGraphics(delegate, resources);
  auto* c = g->AttachControl(std::make_unique<ProbeControl>(IRECT(10, 10, 30, 30)));
  g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*g, 20, 20), COLOR_WHITE);
  c->Hide(true);
  g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*g, 20, 20), COLOR_BLACK);
}

TEST(Redraw, DrawingOutsideTheCanvasIsCut)
{
  RecordingDelegate delegate;
  TestResources resources;
  auto g = MakeGraphics(delegate, resources, 1.25f);
  g->AttachControl(std::make_unique<ProbeControl>(IRECT(-50, -50, 500, 500)));
  g->DrawDirty();
  EXPECT_EQ(PixelAtPoint(*g, 199.5f, 99.5f), COLOR_WHITE);
  EXPECT_EQ(g->GetCanvas().Width(), 250);
  EXPECT_EQ(g->GetCanvas().Height(), 125);
}
