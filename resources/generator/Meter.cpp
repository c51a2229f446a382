// The VU meters: an ivory face with a printed dB scale in a dark bezel, the level and
// peak-hold needles, the mode label and the glass over it all.
#include <cmath>
#include <cstdio>

#include "Artwork.h"
#include "MeterGeometry.h"

namespace velquin::art {

namespace {

using namespace meter;

constexpr Point kPivot{kPivotXPt, kPivotYPt};
// The card is inset 4 pt inside the meter frame; the bezel fills the margin.
constexpr double kFaceLeft = 4.0, kFaceTop = 4.0, kFaceRight = kWidthPt - 4.0,
                 kFaceBottom = kHeightPt - 4.0, kFaceRadius = 3.0;
// Radius of the scale figures about the pivot, outside the tick marks.
constexpr double kLabelRadius = 107.5;

Path FacePath()
{
  Path p;
  p.AddRoundRect(kFaceLeft, kFaceTop, kFaceRight, kFaceBottom, kFaceRadius);
  return p;
}

double DegOfDb(double db)
{
  // Marks go through the same position-to-angle mapping as the needle frames, so a needle at a
  // given level lines up with its printed mark.
  return NeedleDeg(PositionOfDb(db));
}

struct Mark
{
  double db;
  const char* label; // printed without sign; the ends of the scale carry the signs
};
constexpr Mark kMarks[] = {{-20, "20"}, {-10, "10"}, {-7, "7"}, {-6, "6"}, {-5, "5"},
                           {-4, "4"},   {-3, "3"},   {-2, "2"}, {-1, "1"}, {0, "0"},
                           {1, "1"},    {2, "2"},    {3, "3"}};
constexpr double kMinorMarks[] = {-15, -2.5, -1.5, -0.5, 0.5, 1.5, 2.5};

// Tapered needle pointing straight up from the pivot, for rotation into place.
Path NeedleShape(double baseWidth, double tipWidth)
{
  // The needle starts 0.5 pt outside the hub cover, so its root stays hidden under the hub.
  const double r0 = kNeedleHubRadiusPt + 0.5, r1 = kNeedleTipRadiusPt;
  Path p;
  p.AddPolygon({{kPivot.x - baseWidth / 2, kPivot.y - r0},
                {kPivot.x - tipWidth / 2, kPivot.y - r1 + tipWidth / 2},
                {kPivot.x + tipWidth / 2, kPivot.y - r1 + tipWidth / 2},
                {kPivot.x + baseWidth / 2, kPivot.y - r0}});
  // A circle of the tip width rounds off the narrow end of the trapezoid.
  p.AddCircle({kPivot.x, kPivot.y - r1 + tipWidth / 2}, tipWidth / 2);
  return p;
}

Canvas DrawNeedles(double baseWidth, double tipWidth, Rgba colour, double shadowAlpha)
{
  const Path upright = NeedleShape(baseWidth, tipWidth);
  // The probe canvas only supplies a face mask at the frames' size.
  Canvas probe(kWidthPt, kHeightPt);
  const Mask face = probe.MaskOf(FacePath());
  return Filmstrip(kWidthPt, kHeightPt, kNeedleFrames, [&](Canvas& frame, int index) {
    // Frames span position 0 to 1 evenly, first to last.
    const double position = static_cast<double>(index) / (kNeedleFrames - 1);
    const Path needle = upright.Transformed(Affine::Rotate(NeedleDeg(position), kPivot));
    if (shadowAlpha > 0.0)
      frame.DropShadow(needle, {1.4, 2.2}, 1.6, Hex(0x000000, static_cast<float>(shadowAlpha)));
    frame.Fill(needle, Solid(colour));
    // Clipping to the face cuts both needle and shadow at the card's edge so neither reaches the
    // bezel.
    frame.ClipTo(face);
  });
}

} // namespace

Canvas DrawMeterBase(const Fonts& fonts)
{
  Canvas c(kWidthPt, kHeightPt);

  // Bezel: dark satin frame with a lit top edge.
  Path outer;
  outer.AddRoundRect(0, 0, kWidthPt, kHeightPt, 6.0);
  c.Fill(outer, LinearGradient({0, 0}, {0, kHeightPt},
                               {{0.0, Hex(0x3a3e44)}, {0.5, Hex(0x222428)}, {1.0, Hex(0x141518)}}));
  Path topEdge;
  // The inner outline starts 0.8 pt lower but reaches the bottom, so the light band shows along
  // the top and thinly down the sides only.
  topEdge.AddRoundRect(0, 0, kWidthPt, kHeightPt, 6.0)
      .AddRoundRect(0.6, 0.8, kWidthPt - 0.6, kHeightPt, 5.5, true);
  c.Fill(topEdge, Solid(Hex(0x7a8088, 0.55f)));
  Path lip;
  lip.AddRoundRect(kFaceLeft - 1.2, kFaceTop - 1.2, kFaceRight + 1.2, kFaceBottom + 1.2,
                   kFaceRadius + 1.0);
  c.Fill(lip, Solid(Hex(0x07080a)));
  Path lipLight;
  // The outer outline reaches 0.4 pt further down than the inner one, leaving a light line only
  // under the bottom edge of the dark lip.
  lipLight
      .AddRoundRect(kFaceLeft - 1.2, kFaceTop - 1.2, kFaceRight + 1.2, kFaceBottom + 1.6,
                    kFaceRadius + 1.0)
      .AddRoundRect(kFaceLeft - 1.2, kFaceTop - 1.2, kFaceRight + 1.2, kFaceBottom + 1.2,
                    kFaceRadius + 1.0, true);
  c.Fill(lipLight, Solid(Hex(0x5a5f66, 0.7f)));

  // Ivory card, lit warmly from behind the scale.
  const Path face = FacePath();
  const Mask faceMask = c.MaskOf(face);
  c.FillMask(faceMask, LinearGradient({0, kFaceTop}, {0, kFaceBottom},
                                      {{0.0, colour::kFaceLight}, {1.0, colour::kFaceDark}}));
  // A warm glow centred on the pivot's x at y 58 fades out over 120 pt.
  c.FillMask(faceMask, RadialGradient({kPivot.x, 58}, 120,
                                      {{0.0, Hex(0xfff8e6, 0.55f)}, {1.0, Hex(0xfff8e6, 0.0f)}}));
  // The small amount varies the card's brightness by at most 1.8%.
  c.Texture(WhiteNoise(c.WidthPx(), c.HeightPx(), 11), faceMask, 0.018);

  // Scale arc: ink up to 0 dB, red band above.
  const double zeroDeg = DegOfDb(0.0);
  Path arc;
  // The ink arc runs from the rest angle to 0 dB; the red band continues from there to full scale
  // and extends 4.5 pt outward.
  arc.AddArcBand(kPivot, kScaleRadiusPt - 0.45, kScaleRadiusPt + 0.45, kRestDeg, zeroDeg);
  c.Fill(arc, Solid(colour::kInk));
  Path red;
  red.AddArcBand(kPivot, kScaleRadiusPt - 0.45, kScaleRadiusPt + 4.5, zeroDeg, kFullScaleDeg);
  c.Fill(red, Solid(colour::kRed));

  // Ticks.
  Path ticks;
  for (const Mark& m : kMarks)
  {
    const double deg = DegOfDb(m.db);
    // Major ticks run from the inner edge of the scale arc 6.95 pt outward; minor ticks below stop
    // 4.25 pt out and are thinner.
    ticks.AddLine(Polar(kPivot, kScaleRadiusPt - 0.45, deg),
                  Polar(kPivot, kScaleRadiusPt + 6.5, deg), 1.0, false);
  }
  for (double db : kMinorMarks)
  {
    const double deg = DegOfDb(db);
    ticks.AddLine(Polar(kPivot, kScaleRadiusPt - 0.45, deg),
                  Polar(kPivot, kScaleRadiusPt + 3.8, deg), 0.7, false);
  }
  c.Fill(ticks, Solid(colour::kInk));

  // Figures, upright, centred on their tick's direction.
  const TextStyle figures{&fonts.condensedBold, 8.5, 0.0};
  for (const Mark& m : kMarks)
  {
    const Point at = Polar(kPivot, kLabelRadius, DegOfDb(m.db));
    // Positive marks are printed red, matching the red band; 0 and below stay in ink.
    c.Fill(TextCentredOn(figures, m.label, at.x, at.y),
           Solid(m.db > 0 ? colour::kRed : colour::kInk));
  }
  const TextStyle signs{&fonts.bold, 10.0, 0.0};
  // The signs sit 5.5 degrees beyond each end of the scale, 1 pt inside the figures.
  const Point minus = Polar(kPivot, kLabelRadius - 1.0, kRestDeg - 5.5);
  const Point plus = Polar(kPivot, kLabelRadius - 1.0, kFullScaleDeg + 5.5);
  c.Fill(TextCentredOn(signs, "\xE2\x88\x92", minus.x, minus.y), Solid(colour::kInk));
  c.Fill(TextCentredOn(signs, "+", plus.x, plus.y), Solid(colour::kRed));

  // Readout window for the peak value, bottom left.
  Path window;
  // The window pads the readout box by 2.5 pt on the left and 1.5 pt on the other sides.
  window.AddRoundRect(layout::kReadoutLeft - 2.5, layout::kReadoutTop - 1.5,
                      layout::kReadoutRight + 1.5, layout::kReadoutBottom + 1.5, 2.0);
  c.Fill(window, Solid(Hex(0xcfc19c, 0.45f)));
  c.InnerShadow(window, {0, 0.6}, 1.2, Hex(0x5a4f36, 0.45f));
  const TextStyle caption{&fonts.condensedBold, 6.0, 0.6};
  // The caption sits just above the window's top edge.
  c.Fill(TextAt(caption, "PEAK", layout::kReadoutLeft - 2.0, layout::kReadoutTop - 3.5),
         Solid(Hex(0x6d675a)));

  // Hub cover the needles emerge from.
  Canvas hub(kWidthPt, kHeightPt);
  Path cover;
  cover.AddCircle(kPivot, kNeedleHubRadiusPt);
  // The shadow is offset upward and widely blurred, darkening the card around the hub.
  hub.DropShadow(cover, {0, -0.5}, 3.0, Hex(0x000000, 0.35f));
  hub.Fill(cover,
           RadialGradient({kPivot.x, kPivot.y - kNeedleHubRadiusPt}, kNeedleHubRadiusPt * 1.6,
                          {{0.0, Hex(0x3b3e43)}, {0.5, Hex(0x1b1c1f)}, {1.0, Hex(0x0b0b0c)}}));
  Path coverRim;
  coverRim.AddCircle(kPivot, kNeedleHubRadiusPt).AddCircle(kPivot, kNeedleHubRadiusPt - 0.7, true);
  hub.Fill(coverRim, Solid(Hex(0x7d838b, 0.6f)));
  hub.ClipTo(faceMask);
  c.Draw(hub, 0, 0);
  return c;
}

Canvas DrawMeterLabel(const Fonts& fonts)
{
  const TextStyle style{&fonts.bold, 9.5, 1.2};
  // Frame 0 reads GR and frame 1 VU.
  return Filmstrip(layout::kVuLabelWidth, layout::kVuLabelHeight, 2, [&](Canvas& frame, int index) {
    frame.Fill(TextCentredOn(style, index == 0 ? "GR" : "VU", layout::kVuLabelWidth / 2,
                             layout::kVuLabelHeight / 2),
               Solid(WithAlpha(colour::kInk, 0.88f)));
  });
}

Canvas DrawLevelNeedle()
{
  // The level needle is wider at the base, dark and shadowed.
  return DrawNeedles(1.9, 0.75, Hex(0x161616), 0.28);
}

Canvas DrawPeakNeedle()
{
  // The peak needle passes zero shadow alpha, so its frames carry no shadow.
  return DrawNeedles(1.5, 0.9, WithAlpha(colour::kAccentDeep, 0.9f), 0.0);
}

Canvas DrawMeterGlass()
{
  Canvas c(kWidthPt, kHeightPt);
  const Path face = FacePath();
  // Depth: the bezel shades the card's edges.
  c.InnerShadow(face, {0, 2.0}, 7.0, Hex(0x000000, 0.42f));
  // A broad, soft reflection across the top, curving down to the left.
  Path sheen;
  // The sheen covers the top of the card, down to y 30 on the right, and curves down to y 66 on
  // the left edge.
  sheen.MoveTo({kFaceLeft, kFaceTop})
      .LineTo({kFaceRight, kFaceTop})
      .LineTo({kFaceRight, 30})
      .CubicTo({130, 38}, {60, 52}, {kFaceLeft, 66})
      .Close();
  Canvas reflection(kWidthPt, kHeightPt);
  reflection.Fill(sheen,
                  LinearGradient({0, kFaceTop}, {0, 66},
                                 {{0.0, Hex(0xffffff, 0.20f)}, {1.0, Hex(0xffffff, 0.03f)}}));
  // Clipping the reflection on its own canvas keeps it inside the card before it is composited
  // over the inner shadow.
  reflection.ClipTo(c.MaskOf(face));
  c.Draw(reflection, 0, 0);
  return c;
}

} // namespace velquin::art
