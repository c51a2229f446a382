// Draws every packed bitmap at scale 1.0 through the graphics context, each frame of a strip
// side by side, into <build dir>/resources-render/<name>.png, and the three packed fonts into
// fonts.png, so the artwork can be looked at as the editor draws it.
#include "framework/graphics/IControls.h"
#include "framework/graphics/IGraphicsHeadless.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace velquin;

namespace {

struct PackedBitmap
{
  const char* name;
  int frames;
  int frameW; // points
  int frameH;
};

// The editor's bitmaps: requested name, frame count and frame size in points.
constexpr PackedBitmap kBitmaps[] = {
  {"background.png", 1, 1000, 270},   {"button_resize.png", 2, 16, 16}, {"Knob_big.png", 51, 82, 82},
  {"Knob_small.png", 51, 50, 50},     {"switch_toggle1.png", 2, 16, 40}, {"outputmode.png", 2, 80, 24},
  {"buttonVU.png", 2, 25, 30},        {"buttonOS.png", 2, 19, 31},       {"VUbase.png", 1, 188, 116},
  {"VULabel.png", 2, 32, 17},         {"VUneedle1.png", 51, 188, 116},   {"VUneedle.png", 51, 188, 116},
  {"VUglass.png", 1, 188, 116},       {"button_previous.png", 2, 22, 22}, {"button_next.png", 2, 22, 22},
  {"pluginmenu.png", 2, 24, 24},      {"iconupdateavailable.png", 2, 12, 24},
};

std::filesystem::path OutputFolder()
{
  const std::filesystem::path folder(VELQUIN_RENDER_DIR);
  std::filesystem::create_directories(folder);
  return folder;
}

class EmptyDelegate : public IGEditorDelegate
{
public:
  EmptyDelegate() : IGEditorDelegate(0, true, 1000, 270) {}
};

// Shows every frame of a bitmap in a row of cells.
class ContactSheet : public IControl
{
public:
  ContactSheet(const IRECT& bounds, const IBitmap& bitmap, int columns)
    : IControl(bounds), mBitmap(bitmap), mColumns(columns)
  {
  }
  void Draw(IGraphics& g) override
  {
    for (int f = 0; f < mBitmap.N(); ++f)
    {
      const float x = static_cast<float>((f % mColumns) * mBitmap.FrameWidth());
      const float y = static_cast<float>((f / mColumns) * mBitmap.FrameHeight());
      g.DrawBitmap(mBitmap, IRECT::MakeXYWH(x, y, static_cast<float>(mBitmap.FrameWidth()),
                                            static_cast<float>(mBitmap.FrameHeight())),
                   f + 1);
    }
  }

private:
  IBitmap mBitmap;
  int mColumns;
};

// Something was drawn over the black that an editor starts from.
bool HasDrawnPixels(const Canvas& canvas)
{
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x)
      if (canvas.PixelAt(x, y) != COLOR_BLACK)
        return true;
  return false;
}

std::string Upper(std::string s)
{
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

} // namespace

TEST(ResourcesRender, EveryPackedBitmapIsOneTheEditorUses)
{
  std::vector<std::string> expected;
  for (const PackedBitmap& b : kBitmaps)
    expected.push_back(PackedBitmapName(b.name));
  std::vector<std::string> packed;
  for (std::string_view name : ResourceNames("PNG"))
    packed.push_back(Upper(std::string(name)));
  std::sort(expected.begin(), expected.end());
  std::sort(packed.begin(), packed.end());
  EXPECT_EQ(packed, expected);
}

TEST(ResourcesRender, EveryBitmapDrawsAtItsSizeInPointsAtScaleOne)
{
  const std::filesystem::path folder = OutputFolder();
  for (const PackedBitmap& b : kBitmaps)
  {
    EmptyDelegate delegate;
    // Long strips are laid out ten frames to a row.
    const int columns = std::min(b.frames, 10);
    const int rows = (b.frames + columns - 1) / columns;
    IGraphicsHeadless g(delegate, b.frameW * columns, b.frameH * rows, 60, 1.f);
    g.SetResourceLookup(FindResource);
    ASSERT_TRUE(g.OpenWindow(nullptr));
    const IBitmap bitmap = g.LoadBitmap(b.name, b.frames);
    ASSERT_TRUE(bitmap.IsValid()) << b.name;
    EXPECT_EQ(bitmap.FrameWidth(), b.frameW) << b.name;
    EXPECT_EQ(bitmap.FrameHeight(), b.frameH) << b.name;
    EXPECT_EQ(bitmap.H(), b.frameH * b.frames) << b.name;

    g.AttachControl(std::make_unique<ContactSheet>(g.GetBounds(), bitmap, columns));
    g.DrawDirty();
    EXPECT_EQ(g.GetCanvas().Width(), b.frameW * columns);
    EXPECT_TRUE(HasDrawnPixels(g.GetCanvas())) << b.name;
    const std::string file = (folder / b.name).string();
    EXPECT_TRUE(g.WritePng(file)) << file;
  }
}

TEST(ResourcesRender, ThePackedFontsRegisterUnderTheEditorsFamilyNames)
{
  EmptyDelegate delegate;
  IGraphicsHeadless g(delegate, 420, 90, 60, 1.f);
  g.SetResourceLookup(FindResource);
  ASSERT_TRUE(g.OpenWindow(nullptr));
  ASSERT_TRUE(g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
  ASSERT_TRUE(g.LoadFont("Verdana Normal", "verdana.ttf"));
  ASSERT_TRUE(g.LoadFont("Verdana Bold", "verdanab.ttf"));
  EXPECT_FALSE(g.LoadFont("Missing", "missing.ttf"));

  float y = 0.f;
  for (const char* family : {"Roboto-Regular", "Verdana Normal", "Verdana Bold"})
  {
    const IText style(17.f, IColor(255, 211, 212, 213), family, EAlign::Near, EVAlign::Middle);
    IRECT box(4, y, 416, y + 30);
    EXPECT_GT(g.MeasureText(style, "-144.0 dB Gain", box), 40.f) << family;
    g.AttachControl(std::make_unique<ITextControl>(IRECT(4, y, 416, y + 30),
                                                   (std::string(family) + ": -144.0 dB  Preset  1x-16x").c_str(),
                                                   style));
    y += 30.f;
  }
  g.DrawDirty();
  EXPECT_TRUE(HasDrawnPixels(g.GetCanvas()));
  EXPECT_TRUE(g.WritePng((OutputFolder() / "fonts.png").string()));
}
