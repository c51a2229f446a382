// Rotary knobs: a machined dark cap with a white pointer, in a groove ring that lights up in
// the accent colour from the minimum to the current value.
#include <cmath>

#include "Artwork.h"

namespace velquin::art {

namespace {

constexpr int kFrames = 51;
constexpr double kMinDeg = -150.0; // pointer at the minimum (about seven o'clock)
constexpr double kMaxDeg = 150.0;  // and at the maximum (about five o'clock)

struct KnobShape
{
  double size;        // frame edge, points
  double trackRadius; // centre line of the value ring
  double trackWidth;
  double bodyRadius; // outer skirt
  double faceRadius; // machined top
  double pointerInner, pointerOuter, pointerWidth;
  double shadowBlur, shadowDrop;
};

constexpr KnobShape kBig{82.0, 36.5, 3.2, 28.0, 24.0, 9.0, 21.0, 2.6, 6.0, 2.6};
constexpr KnobShape kSmall{50.0, 22.0, 2.6, 16.5, 14.0, 4.5, 11.8, 2.0, 4.0, 1.8};

// Everything that does not move: shadow, groove, cap.
Canvas DrawStaticKnob(const KnobShape& k)
{
  Canvas c(k.size, k.size);
  const Point centre{k.size / 2, k.size / 2};

  // Groove the value ring runs in, cut into the panel.
  const double r0 = k.trackRadius - k.trackWidth / 2, r1 = k.trackRadius + k.trackWidth / 2;
  Path groove;
  groove.AddArcBand(centre, r0, r1, kMinDeg, kMaxDeg, true);
  Path grooveLip;
  grooveLip.AddArcBand(centre, r0 - 0.5, r1 + 0.5, kMinDeg, kMaxDeg, true);
  c.Fill(grooveLip, Solid(WithAlpha(colour::kEdgeLight, 0.22f)));
  c.Fill(groove, Solid(Hex(0x0a0b0c)));
  c.InnerShadow(groove, {0, 0.8}, 1.2, Hex(0x000000, 0.9f));

  // Cap shadow on the panel.
  Path body;
  body.AddCircle(centre, k.bodyRadius);
  c.DropShadow(body, {0, k.shadowDrop}, k.shadowBlur, Hex(0x000000, 0.75f));
  c.DropShadow(body, {0, 0.6}, 1.2, Hex(0x000000, 0.6f));

  // Skirt: a bevel lit from above.
  c.Fill(body, LinearGradient({0, centre.y - k.bodyRadius}, {0, centre.y + k.bodyRadius},
                              {{0.0, Hex(0x5a5f67)}, {0.45, Hex(0x2c2f34)}, {1.0, Hex(0x111214)}}));

  // Machined top: concentric turning catches the light in two opposite lobes.
  Path face;
  face.AddCircle(centre, k.faceRadius);
  const Rgba base = Hex(0x2a2d32), lit = Hex(0x4a4f57), dim = Hex(0x222429);
  c.Fill(face, ConicGradient(centre, {{0, base},
                                      {35, dim},
                                      {100, base},
                                      {150, lit},
                                      {175, base},
                                      {215, dim},
                                      {280, base},
                                      {330, lit},
                                      {355, base},
                                      {360, base}}));
  // Fine turning rings.
  const Mask faceMask = c.MaskOf(face);
  std::vector<float> rings(static_cast<size_t>(c.WidthPx()) * c.HeightPx());
  const std::vector<float> grain = WhiteNoise(4096, 1, 7);
  for (int y = 0; y < c.HeightPx(); ++y)
  {
    for (int x = 0; x < c.WidthPx(); ++x)
    {
      const double r = std::hypot((x + 0.5) / c.PixelsPerPoint() - centre.x,
                                  (y + 0.5) / c.PixelsPerPoint() - centre.y);
      const int ring = static_cast<int>(r * 6.0) % 4096;
      rings[static_cast<size_t>(y) * c.WidthPx() + x] = grain[static_cast<size_t>(ring)];
    }
  }
  c.Texture(rings, faceMask, 0.06);
  // Soft dome shading and a crisp rim.
  c.Fill(face, RadialGradient({centre.x, centre.y - k.faceRadius * 0.35}, k.faceRadius * 1.4,
                              {{0.0, Hex(0xffffff, 0.06f)}, {1.0, Hex(0x000000, 0.18f)}}));
  Path rim;
  rim.AddCircle(centre, k.faceRadius + 0.6).AddCircle(centre, k.faceRadius, true);
  c.Fill(rim,
         LinearGradient(
             {0, centre.y - k.faceRadius}, {0, centre.y + k.faceRadius},
             {{0.0, Hex(0x8a9099, 0.9f)}, {0.5, Hex(0x3a3e44, 0.6f)}, {1.0, Hex(0x000000, 0.6f)}}));
  return c;
}

void DrawMovingParts(Canvas& c, const KnobShape& k, double value)
{
  const Point centre{k.size / 2, k.size / 2};
  const double angle = kMinDeg + (kMaxDeg - kMinDeg) * value;
  const double r0 = k.trackRadius - k.trackWidth / 2 + 0.35;
  const double r1 = k.trackRadius + k.trackWidth / 2 - 0.35;
  if (value > 0.0)
  {
    Path arc;
    arc.AddArcBand(centre, r0, r1, kMinDeg, angle, true);
    c.Glow(arc, 3.0, WithAlpha(colour::kAccent, 0.55f));
    c.Fill(arc, Solid(colour::kAccent));
    Path core;
    core.AddArcBand(centre, k.trackRadius - 0.3, k.trackRadius + 0.3, kMinDeg, angle, true);
    c.Fill(core, Solid(Lighten(colour::kAccent, 0.45)), 0.6);
  }
  Path pointer;
  pointer.AddLine(Polar(centre, k.pointerInner, angle), Polar(centre, k.pointerOuter, angle),
                  k.pointerWidth, true);
  c.DropShadow(pointer, {0, 0.6}, 1.0, Hex(0x000000, 0.7f));
  c.Fill(pointer, Solid(Hex(0xf4f5f6)));
}

Canvas DrawKnob(const KnobShape& k)
{
  const Canvas still = DrawStaticKnob(k);
  return Filmstrip(k.size, k.size, kFrames, [&](Canvas& frame, int index) {
    frame.Copy(still, 0, 0);
    DrawMovingParts(frame, k, static_cast<double>(index) / (kFrames - 1));
  });
}

} // namespace

Canvas DrawBigKnob()
{
  return DrawKnob(kBig);
}
Canvas DrawSmallKnob()
{
  return DrawKnob(kSmall);
}

} // namespace velquin::art
