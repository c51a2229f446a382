// Switches, buttons and icons: satin dark keys with amber indicator lamps.
#include <cmath>

#include "Artwork.h"

namespace velquin::art {

namespace {

// A raised key with a soft shadow; `pressed` sits lower and darker.
void DrawKey(Canvas& c, double left, double top, double right, double bottom, double radius,
             bool pressed)
{
  Path key;
  key.AddRoundRect(left, top, right, bottom, radius);
  // A pressed key casts a shorter, tighter shadow (0.6 pt drop, 1.5 blur against 1.4 and 3.0), so
  // it reads as sitting closer to the panel.
  c.DropShadow(key, {0, pressed ? 0.6 : 1.4}, pressed ? 1.5 : 3.0, Hex(0x000000, 0.8f));
  c.Fill(key, LinearGradient(
                  {0, top}, {0, bottom},
                  pressed ? std::vector<ColourStop>{{0.0, Hex(0x2a2d32)}, {1.0, Hex(0x33363c)}}
                          : std::vector<ColourStop>{{0.0, Hex(0x4a4e55)}, {1.0, Hex(0x2b2e33)}}));
  // Rim: light along the top edge, dark around the rest.
  Path rim;
  // The inset outline, 0.6 pt in on every side with a radius 0.5 smaller, leaves a thin band along
  // the key's edge that the rim gradient fills.
  rim.AddRoundRect(left, top, right, bottom, radius)
      .AddRoundRect(left + 0.6, top + 0.6, right - 0.6, bottom - 0.6, radius - 0.5, true);
  c.Fill(rim, LinearGradient({0, top}, {0, bottom},
                             {{0.0, Hex(pressed ? 0x4a4e55 : 0x8d939b, 0.9f)},
                              {0.35, Hex(0x3a3d42, 0.7f)},
                              {1.0, Hex(0x0c0d0e, 0.9f)}}));
  // Only the pressed key gets the inner shadow, drawn after the rim so it darkens the top edge as
  // well.
  if (pressed) c.InnerShadow(key, {0, 1.0}, 2.0, Hex(0x000000, 0.5f));
}

// Indicator lamp: dark amber glass when off, glowing when on.
void DrawLamp(Canvas& c, double left, double top, double right, double bottom, bool on)
{
  Path lamp;
  // A radius of half the height makes the lamp a pill.
  lamp.AddRoundRect(left, top, right, bottom, (bottom - top) / 2);
  Path socket;
  // The socket is the lamp grown by 0.6 pt on every side, so a dark ring shows round the lamp in
  // both states.
  socket.AddRoundRect(left - 0.6, top - 0.6, right + 0.6, bottom + 0.6, (bottom - top) / 2 + 0.6);
  c.Fill(socket, Solid(Hex(0x0a0a0b)));
  if (on)
  {
    // The glow goes down before the lamp body, so the body's gradient sits crisp over the blurred
    // halo.
    c.Glow(lamp, 4.0, WithAlpha(colour::kAccent, 0.75f));
    c.Fill(lamp, LinearGradient({0, top}, {0, bottom},
                                {{0.0, Lighten(colour::kAccent, 0.55)}, {1.0, colour::kAccent}}));
  }
  else
  {
    c.Fill(lamp, Solid(Hex(0x3a2c1b)));
    c.InnerShadow(lamp, {0, 0.5}, 1.0, Hex(0x000000, 0.6f));
  }
}

Canvas DrawLampKey(double width, double height)
{
  // Frame 0 is the unselected key and frame 1 the pressed key with its lamp lit.
  return Filmstrip(width, height, 2, [&](Canvas& c, int index) {
    const bool selected = index == 1;
    DrawKey(c, 1.0, 1.0, width - 1.0, height - 1.5, 3.0, selected);
    // The lamp is at most 12 pt wide and keeps 4.5 pt clear on each side on narrower keys: a 25 pt
    // meter button gets 12, a 19 pt oversampling button 10.
    const double lampWidth = std::min(12.0, width - 9.0);
    // The lamp is 2.5 pt tall, 6.5 pt above the bottom; for a 30 pt key it spans y 21 to 23.5.
    DrawLamp(c, width / 2 - lampWidth / 2, height - 9.0, width / 2 + lampWidth / 2, height - 6.5,
             selected);
  });
}

} // namespace

Canvas DrawToggleSwitch()
{
  const double w = layout::kSwitchWidth, h = layout::kSwitchHeight;
  return Filmstrip(w, h, 2, [&](Canvas& c, int index) {
    const bool on = index == 1;
    // Slot cut into the panel.
    Path lip;
    lip.AddRoundRect(3.4, 1.4, w - 3.4, h - 0.8, 4.6);
    c.Fill(lip, Solid(Hex(0x575c63, 0.45f)));
    Path slot;
    slot.AddRoundRect(3.6, 1.2, w - 3.6, h - 1.2, 4.4);
    c.Fill(slot, Solid(Hex(0x08090a)));
    // The shadow is offset downward, darkening the slot under its top edge as if cut into the
    // panel.
    c.InnerShadow(slot, {0, 1.2}, 2.0, Hex(0x000000, 1.0f));
    // Lit track below the raised thumb.
    if (on)
    {
      Path track;
      // With the 16 x 40 switch the track runs from y 22.5 to 35, the lower half the thumb has
      // left.
      track.AddLine({w / 2, 22.5}, {w / 2, h - 5.0}, 2.0, true);
      c.Glow(track, 3.0, WithAlpha(colour::kAccent, 0.8f));
      c.Fill(track, Solid(Lighten(colour::kAccent, 0.3)));
    }
    // Thumb.
    const double top = on ? 1.5 : h - 19.0;
    Path thumb;
    thumb.AddRoundRect(1.5, top, w - 1.5, top + 17.5, 3.2);
    c.DropShadow(thumb, {0, 1.8}, 3.0, Hex(0x000000, 0.85f));
    c.Fill(thumb,
           LinearGradient({0, top}, {0, top + 17.5},
                          {{0.0, Hex(0x6a6f77)}, {0.5, Hex(0x474b52)}, {1.0, Hex(0x2c2f34)}}));
    Path rim;
    rim.AddRoundRect(1.5, top, w - 1.5, top + 17.5, 3.2)
        .AddRoundRect(2.1, top + 0.6, w - 2.1, top + 16.9, 2.7, true);
    c.Fill(rim, LinearGradient({0, top}, {0, top + 17.5},
                               {{0.0, Hex(0xa4aab2, 0.9f)},
                                {0.4, Hex(0x50545a, 0.6f)},
                                {1.0, Hex(0x0c0d0e, 0.9f)}}));
    // Grip ridges.
    for (int i = 0; i < 3; ++i)
    {
      // Three ridges 2.6 pt apart, starting 6.2 pt below the thumb's top.
      const double y = top + 6.2 + i * 2.6;
      Path groove, shine;
      groove.AddLine({4.5, y}, {w - 4.5, y}, 0.7, true);
      shine.AddLine({4.5, y + 0.7}, {w - 4.5, y + 0.7}, 0.5, true);
      // The shine is drawn first and 0.7 pt lower, so the dark groove overlaps its upper half and
      // only a lit lip shows under each ridge.
      c.Fill(shine, Solid(Hex(0x8a9098, 0.55f)));
      c.Fill(groove, Solid(Hex(0x17181b, 0.9f)));
    }
  });
}

Canvas DrawOutputModeSwitch(const Fonts& fonts)
{
  const double w = layout::kOutputModeWidth, h = layout::kOutputModeHeight;
  const TextStyle style{&fonts.medium, 9.0, 1.4};
  return Filmstrip(w, h, 2, [&](Canvas& c, int index) {
    DrawKey(c, 1.0, 1.0, w - 1.0, h - 1.5, 3.5, false);
    // Frame 0 is labelled CEILING and frame 1 VOLUME; the text is centred at x 35.5, leaving the
    // right end of the key for the lamps.
    c.Fill(TextCentredOn(style, index == 0 ? "CEILING" : "VOLUME", 35.5, (h - 0.5) / 2),
           Solid(colour::kLabel));
    // Two lamps, one per mode, show which one is on and that there is another.
    DrawLamp(c, w - 13.0, 6.6, w - 7.5, 8.6, index == 0);
    // The upper lamp is lit in frame 0 and the lower in frame 1, so exactly one lamp is on per
    // frame.
    DrawLamp(c, w - 13.0, 13.4, w - 7.5, 15.4, index == 1);
  });
}

Canvas DrawMeterModeButton()
{
  return DrawLampKey(layout::kMeterButtonWidth, layout::kMeterButtonHeight);
}

Canvas DrawOversamplingButton()
{
  return DrawLampKey(layout::kOsButtonWidth, layout::kOsButtonHeight);
}

Canvas DrawResizeGrip()
{
  const double s = layout::kResizeGrip;
  return Filmstrip(s, s, 2, [&](Canvas& c, int index) {
    // Frame 0 draws the lines in grey, frame 1 in the accent colour.
    const Rgba ink = index == 0 ? Hex(0x7d828a) : colour::kAccent;
    Path lines, shade;
    for (int i = 0; i < 3; ++i)
    {
      const double d = 4.0 + i * 4.0;
      // Each line is a diagonal across the bottom right corner; d = 4 runs from (13.5, 11.5) to
      // (11.5, 13.5), and larger d moves it further from the corner.
      lines.AddLine({s - 2.5, s - 2.5 - d + 2.0}, {s - 2.5 - d + 2.0, s - 2.5}, 1.1, true);
      shade.AddLine({s - 2.0, s - 2.0 - d + 2.0}, {s - 2.0 - d + 2.0, s - 2.0}, 1.1, true);
    }
    // The shade lines sit 0.5 pt lower and to the right and are filled first, so they show as a
    // drop shadow under the ink.
    c.Fill(shade, Solid(Hex(0x000000, 0.6f)));
    c.Fill(lines, Solid(ink));
  });
}

Canvas DrawPresetArrow(bool next)
{
  const double s = 22.0;
  return Filmstrip(s, s, 2, [&](Canvas& c, int index) {
    const bool hovered = index == 1;
    if (hovered)
    {
      Path pad;
      pad.AddRoundRect(2.0, 2.0, s - 2.0, s - 2.0, 3.0);
      c.Fill(pad, Solid(Hex(0xffffff, 0.07f)));
    }
    const double dir = next ? 1.0 : -1.0;
    // dir flips the chevron: for the next arrow on the 22 pt frame the tip is at (13.2, 11) and
    // the arms end at x 8.8, 4.6 pt above and below.
    const Point tip{s / 2 + dir * 2.2, s / 2};
    const Point a{s / 2 - dir * 2.2, s / 2 - 4.6}, b{s / 2 - dir * 2.2, s / 2 + 4.6};
    Path chevron;
    chevron.AddLine(a, tip, 1.8, true).AddLine(tip, b, 1.8, true);
    c.Fill(chevron, Solid(hovered ? colour::kAccent : Hex(0xa9adb3)));
  });
}

Canvas DrawPluginMenuIcon()
{
  const double s = 24.0;
  return Filmstrip(s, s, 2, [&](Canvas& c, int index) {
    const bool hovered = index == 1;
    Path ring;
    // The second circle, 0.9 pt smaller in radius, leaves a thin ring rather than a disc.
    ring.AddCircle({s / 2, s / 2}, 10.5).AddCircle({s / 2, s / 2}, 9.6, true);
    c.Fill(ring, Solid(hovered ? WithAlpha(colour::kAccent, 0.9f) : Hex(0x5b6068)));
    Path bars;
    for (int i = -1; i <= 1; ++i)
      bars.AddLine({s / 2 - 4.5, s / 2 + i * 3.6}, {s / 2 + 4.5, s / 2 + i * 3.6}, 1.7, true);
    c.Fill(bars, Solid(hovered ? colour::kAccent : Hex(0xc4c7cc)));
  });
}

Canvas DrawUpdateIcon()
{
  const double w = 12.0, h = 24.0;
  return Filmstrip(w, h, 2, [&](Canvas& c, int index) {
    const Rgba ink = index == 1 ? colour::kAccent : Hex(0x8d9299);
    const Point centre{w / 2, h / 2};
    // Circular arrow: an open ring with a head at its end.
    Path arrow;
    // The band runs from 40 to 320 dial degrees, leaving an 80 degree gap centred on twelve
    // o'clock.
    arrow.AddArcBand(centre, 3.6, 4.9, 40.0, 320.0, false);
    // Head at the 40-degree end, pointing on round the circle into the gap.
    const Point head1 = Polar(centre, 4.25 - 2.6, 46.0);
    const Point head2 = Polar(centre, 4.25 + 2.6, 46.0);
    const Point tip = Polar(centre, 4.25, 10.0);
    arrow.AddPolygon({head1, tip, head2});
    c.Fill(arrow, Solid(ink));
  });
}

} // namespace velquin::art
