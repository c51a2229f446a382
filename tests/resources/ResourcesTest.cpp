#include "resources/Resources.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "resources/generator/MeterGeometry.h"

namespace {

namespace meter = velquin::art::meter;

constexpr double kPi = 3.14159265358979323846;

// A decoded RGBA image.
struct Image
{
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;

  const unsigned char* At(int x, int y) const
  {
    return &rgba[(static_cast<size_t>(y) * width + x) * 4];
  }
};

Image Decode(std::string_view packedName)
{
  const std::span<const unsigned char> bytes = velquin::FindResource("PNG", packedName);
  Image image;
  int channels = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &image.width,
                            &image.height, &channels, 4),
      stbi_image_free);
  if (pixels)
    image.rgba.assign(pixels.get(),
                      pixels.get() + static_cast<size_t>(image.width) * image.height * 4);
  return image;
}

struct Bitmap
{
  const char* packedName;
  int widthPx, heightPx, frames;
};

// Every bitmap the editor asks for, at twice its point size.
const Bitmap kBitmaps[] = {
    {"BACKGROUND@2X.PNG", 2000, 540, 1},
    {"BUTTON_RESIZE@2X.PNG", 32, 64, 2},
    {"KNOB_BIG@2X.PNG", 164, 8364, 51},
    {"KNOB_SMALL@2X.PNG", 100, 5100, 51},
    {"SWITCH_TOGGLE1@2X.PNG", 32, 160, 2},
    {"OUTPUTMODE@2X.PNG", 160, 96, 2},
    {"BUTTONVU@2X.PNG", 50, 120, 2},
    {"BUTTONOS@2X.PNG", 38, 124, 2},
    {"VUBASE@2X.PNG", 376, 232, 1},
    {"VULABEL@2X.PNG", 64, 68, 2},
    {"VUNEEDLE1@2X.PNG", 376, 11832, 51},
    {"VUNEEDLE@2X.PNG", 376, 11832, 51},
    {"VUGLASS@2X.PNG", 376, 232, 1},
    {"BUTTON_PREVIOUS@2X.PNG", 44, 88, 2},
    {"BUTTON_NEXT@2X.PNG", 44, 88, 2},
    {"PLUGINMENU@2X.PNG", 48, 96, 2},
    {"ICONUPDATEAVAILABLE@2X.PNG", 24, 96, 2},
};

bool FramesEqual(const Image& strip, int frames, int a, int b)
{
  const size_t frameBytes = strip.rgba.size() / frames;
  return std::equal(strip.rgba.begin() + frameBytes * a, strip.rgba.begin() + frameBytes * (a + 1),
                    strip.rgba.begin() + frameBytes * b);
}

TEST(PackedBitmaps, EveryBitmapDecodesAtTwiceItsPointSizeWithWholeFrames)
{
  for (const Bitmap& b : kBitmaps)
  {
    SCOPED_TRACE(b.packedName);
    ASSERT_FALSE(velquin::FindResource("PNG", b.packedName).empty());
    const Image image = Decode(b.packedName);
    ASSERT_FALSE(image.rgba.empty()) << stbi_failure_reason();
    EXPECT_EQ(image.width, b.widthPx);
    EXPECT_EQ(image.height, b.heightPx);
    EXPECT_EQ(image.height % b.frames, 0);
    // Points are whole numbers: every frame has even pixel sides.
    EXPECT_EQ(image.width % 2, 0);
    EXPECT_EQ((image.height / b.frames) % 2, 0);
  }
}

TEST(PackedBitmaps, EveryFilmstripShowsSomethingDifferentAtItsEnds)
{
  for (const Bitmap& b : kBitmaps)
  {
    if (b.frames < 2) continue;
    SCOPED_TRACE(b.packedName);
    const Image image = Decode(b.packedName);
    ASSERT_FALSE(image.rgba.empty());
    EXPECT_FALSE(FramesEqual(image, b.frames, 0, b.frames - 1));
  }
}

TEST(PackedBitmaps, ListsExactlyTheEditorsBitmaps)
{
  std::vector<std::string_view> names = velquin::ResourceNames("PNG");
  std::vector<std::string_view> expected;
  for (const Bitmap& b : kBitmaps) expected.push_back(b.packedName);
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST(PackedFonts, AllThreeFontsArePackedAndParse)
{
  const std::vector<std::string_view> names = velquin::ResourceNames("TTF");
  EXPECT_EQ(names,
            (std::vector<std::string_view>{"ROBOTO-REGULAR.TTF", "VERDANA.TTF", "VERDANAB.TTF"}));
  for (std::string_view name : names)
  {
    SCOPED_TRACE(name);
    const std::span<const unsigned char> bytes = velquin::FindResource("TTF", name);
    ASSERT_GT(bytes.size(), 1000u);
    stbtt_fontinfo font;
    ASSERT_NE(stbtt_InitFont(&font, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)), 0);
    // Everything the editor writes: preset names, readouts such as "-INF" and "-12.50".
    for (int cp : {'A', 'z', '0', '9', '-', '.', '%', ' '})
      EXPECT_NE(stbtt_FindGlyphIndex(&font, cp), 0) << "code point " << cp;
  }
}

TEST(PackedResourceLookup, MissingNamesAndWrongTypesGiveAnEmptySpan)
{
  EXPECT_TRUE(velquin::FindResource("PNG", "NOSUCH@2X.PNG").empty());
  EXPECT_TRUE(velquin::FindResource("PNG", "KNOB_BIG.PNG").empty()); // only the 2x one is packed
  EXPECT_TRUE(velquin::FindResource("TTF", "KNOB_BIG@2X.PNG").empty());
  EXPECT_TRUE(velquin::FindResource("PNG", "").empty());
  EXPECT_TRUE(velquin::FindResource("", "").empty());
  EXPECT_TRUE(velquin::ResourceNames("WAV").empty());
}

TEST(PackedResourceLookup, NamesMatchWhateverTheirCase)
{
  const std::span<const unsigned char> upper = velquin::FindResource("PNG", "KNOB_BIG@2X.PNG");
  const std::span<const unsigned char> mixed = velquin::FindResource("png", "Knob_big@2x.png");
  ASSERT_FALSE(upper.empty());
  EXPECT_EQ(upper.data(), mixed.data());
  EXPECT_EQ(upper.size(), mixed.size());
}

// ---- Needles and the printed scale ----------------------------------------------------

constexpr double kPxPerPt = 2.0;

struct Tip
{
  double radiusPx;
  double dialDeg; // 0 straight up, clockwise positive
};

// The opaque needle pixel farthest from the pivot, in frame `frame` (1-based).
Tip NeedleTip(const Image& strip, int frame)
{
  const int frameHeight = strip.height / meter::kNeedleFrames;
  const double px = meter::kPivotXPt * kPxPerPt, py = meter::kPivotYPt * kPxPerPt;
  Tip tip{-1.0, 0.0};
  for (int y = 0; y < frameHeight; ++y)
  {
    for (int x = 0; x < strip.width; ++x)
    {
      if (strip.At(x, (frame - 1) * frameHeight + y)[3] < 100) continue;
      const double dx = x + 0.5 - px, dy = y + 0.5 - py;
      const double r = std::hypot(dx, dy);
      if (r > tip.radiusPx) tip = {r, std::atan2(dx, -dy) * 180.0 / kPi};
    }
  }
  return tip;
}

class NeedleStrip : public testing::TestWithParam<const char*>
{};

TEST_P(NeedleStrip, FrameTipsSweepEvenlyFromRestToFullScale)
{
  const Image strip = Decode(GetParam());
  ASSERT_EQ(strip.height, 51 * 232);
  // Frame f shows position (f - 1) / 50; positions map linearly onto the needle's swing.
  for (int frame : {1, 11, 26, 40, 51})
  {
    SCOPED_TRACE(frame);
    const double position = (frame - 1) / 50.0;
    const double expectedDeg =
        meter::kRestDeg + (meter::kFullScaleDeg - meter::kRestDeg) * position;
    const Tip tip = NeedleTip(strip, frame);
    ASSERT_GT(tip.radiusPx, 0.0) << "no needle drawn";
    EXPECT_NEAR(tip.dialDeg, expectedDeg, 1.0);
    EXPECT_NEAR(tip.radiusPx, meter::kNeedleTipRadiusPt * kPxPerPt, 3.0);
  }
  // At rest the needle leans left, at full scale right, symmetrically.
  EXPECT_LT(NeedleTip(strip, 1).dialDeg, -30.0);
  EXPECT_GT(NeedleTip(strip, 51).dialDeg, 30.0);
}

TEST_P(NeedleStrip, IsTransparentAwayFromTheNeedle)
{
  const Image strip = Decode(GetParam());
  ASSERT_FALSE(strip.rgba.empty());
  // The face's corners are never under a needle in any frame.
  for (int frame = 0; frame < 51; ++frame)
  {
    const int top = frame * 232;
    EXPECT_EQ(strip.At(20, top + 20)[3], 0);
    EXPECT_EQ(strip.At(355, top + 20)[3], 0);
    EXPECT_EQ(strip.At(20, top + 215)[3], 0);
    EXPECT_EQ(strip.At(355, top + 215)[3], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(LevelAndPeak, NeedleStrip,
                         testing::Values("VUNEEDLE@2X.PNG", "VUNEEDLE1@2X.PNG"));

// Darkest channel maximum in a 5x5 neighbourhood: low where dark ink is printed.
int DarkestInk(const Image& image, double xPx, double yPx)
{
  int darkest = 255;
  for (int dy = -2; dy <= 2; ++dy)
  {
    for (int dx = -2; dx <= 2; ++dx)
    {
      const unsigned char* p = image.At(static_cast<int>(xPx) + dx, static_cast<int>(yPx) + dy);
      darkest = std::min(darkest, static_cast<int>(std::max({p[0], p[1], p[2]})));
    }
  }
  return darkest;
}

TEST(MeterFace, ScaleMarksSitWhereTheNeedleShowsTheirLevel)
{
  const Image face = Decode("VUBASE@2X.PNG");
  ASSERT_FALSE(face.rgba.empty());
  const double px = meter::kPivotXPt * kPxPerPt, py = meter::kPivotYPt * kPxPerPt;
  // Just outside the printed arc, where the tick marks stand.
  const double r = (meter::kScaleRadiusPt + 2.5) * kPxPerPt;
  auto at = [&](double position) {
    const double deg = meter::kRestDeg + (meter::kFullScaleDeg - meter::kRestDeg) * position;
    return std::pair{px + r * std::sin(deg * kPi / 180.0), py - r * std::cos(deg * kPi / 180.0)};
  };
  // Needle positions of the printed levels: -20, -10, -7, -5, -3, -1, 0, +1, +3 dB.
  for (double position : {0.035, 0.135, 0.26, 0.42, 0.575, 0.71, 0.78, 0.85, 0.965})
  {
    SCOPED_TRACE(position);
    const auto [x, y] = at(position);
    EXPECT_LT(DarkestInk(face, x, y), 90) << "no tick mark";
  }
  // Between -10 and -7 dB, and between -7 and -6 dB, nothing is printed on the card.
  for (double position : {0.1975, 0.2975})
  {
    SCOPED_TRACE(position);
    const auto [x, y] = at(position);
    EXPECT_GT(DarkestInk(face, x, y), 170) << "unexpected mark";
  }
}

TEST(MeterFace, ScaleAboveZeroDbIsRed)
{
  const Image face = Decode("VUBASE@2X.PNG");
  ASSERT_FALSE(face.rgba.empty());
  const double px = meter::kPivotXPt * kPxPerPt, py = meter::kPivotYPt * kPxPerPt;
  const double r = (meter::kScaleRadiusPt + 2.0) * kPxPerPt;
  // In the red band between the tick marks above 0 dB (0.78) and +1 dB (0.85), and
  // between +1.5 dB (0.88) and +2 dB (0.91).
  for (double position : {0.80, 0.895})
  {
    SCOPED_TRACE(position);
    const double deg = meter::kRestDeg + (meter::kFullScaleDeg - meter::kRestDeg) * position;
    const unsigned char* p = face.At(static_cast<int>(px + r * std::sin(deg * kPi / 180.0)),
                                     static_cast<int>(py - r * std::cos(deg * kPi / 180.0)));
    EXPECT_GT(p[0], 150);
    EXPECT_LT(p[1], 90);
    EXPECT_LT(p[2], 90);
  }
}

TEST(MeterFace, ReadoutAreaStaysLightUnderTheGlassSoTheDarkDbTextReads)
{
  const Image face = Decode("VUBASE@2X.PNG");
  const Image glass = Decode("VUGLASS@2X.PNG");
  ASSERT_FALSE(face.rgba.empty());
  ASSERT_FALSE(glass.rgba.empty());
  // The readout draws (90, 90, 85) text in points (10, 92)-(54, 104) of the meter.
  for (int y = 92 * 2; y < 104 * 2; ++y)
  {
    for (int x = 10 * 2; x < 54 * 2; ++x)
    {
      const unsigned char* f = face.At(x, y);
      const unsigned char* g = glass.At(x, y);
      const double a = g[3] / 255.0;
      const double luma = (1.0 - a) * (0.299 * f[0] + 0.587 * f[1] + 0.114 * f[2]) +
                          a * (0.299 * g[0] + 0.587 * g[1] + 0.114 * g[2]);
      ASSERT_EQ(f[3], 255) << "face not opaque at " << x << "," << y;
      ASSERT_GT(luma, 165.0) << "too dark behind the readout at " << x << "," << y;
    }
  }
}

TEST(MeterFace, GlassIsMostlyClear)
{
  const Image glass = Decode("VUGLASS@2X.PNG");
  ASSERT_FALSE(glass.rgba.empty());
  double alphaSum = 0.0;
  for (size_t i = 3; i < glass.rgba.size(); i += 4) alphaSum += glass.rgba[i];
  EXPECT_LT(alphaSum / (glass.rgba.size() / 4) / 255.0, 0.15);
}

// ---- Knobs ------------------------------------------------------------------------------

// Dial angle of the white pointer's centroid in frame `frame` (1-based) of a knob strip.
double PointerDeg(const Image& strip, int frame)
{
  const int size = strip.width;
  double sx = 0.0, sy = 0.0;
  int count = 0;
  for (int y = 0; y < size; ++y)
  {
    for (int x = 0; x < size; ++x)
    {
      const unsigned char* p = strip.At(x, (frame - 1) * size + y);
      if (p[3] > 200 && std::min({p[0], p[1], p[2]}) > 215)
      {
        sx += x + 0.5 - size / 2.0;
        sy += y + 0.5 - size / 2.0;
        ++count;
      }
    }
  }
  return count == 0 ? 999.0 : std::atan2(sx, -sy) * 180.0 / kPi;
}

TEST(KnobStrips, PointerTurnsThreeHundredDegreesFromMinimumToMaximum)
{
  for (const char* name : {"KNOB_BIG@2X.PNG", "KNOB_SMALL@2X.PNG"})
  {
    SCOPED_TRACE(name);
    const Image strip = Decode(name);
    ASSERT_FALSE(strip.rgba.empty());
    ASSERT_EQ(strip.height, strip.width * 51);
    // Frame f at value (f - 1) / 50, the pointer at -150 + 300 * value degrees.
    for (int frame : {1, 13, 26, 39, 51})
    {
      SCOPED_TRACE(frame);
      EXPECT_NEAR(PointerDeg(strip, frame), -150.0 + 300.0 * (frame - 1) / 50.0, 3.0);
    }
  }
}

} // namespace
