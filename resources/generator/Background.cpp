// The panel behind every control: brushed charcoal, a darker header with the name and the
// preset field, and every static label the controls need.
#include "Artwork.h"

namespace velquin::art {

namespace {

using namespace layout;

constexpr double kFootTop = 217.0;

Point Centre(Point topLeft, double width, double height)
{
  return {topLeft.x + width / 2, topLeft.y + height / 2};
}

// A groove line: dark cut with a lit lower lip.
void Groove(Canvas& c, Point from, Point to)
{
  Path dark, light;
  dark.AddLine(from, to, 1.0, false);
  light.AddLine(from + Point{0.8, 0.8}, to + Point{0.8, 0.8}, 0.8, false);
  c.Fill(light, Solid(Hex(0xffffff, 0.06f)));
  c.Fill(dark, Solid(Hex(0x000000, 0.45f)));
}

void RecessedField(Canvas& c, double left, double top, double right, double bottom, double radius)
{
  Path lip;
  lip.AddRoundRect(left, top, right, bottom + 0.8, radius);
  c.Fill(lip, Solid(Hex(0xffffff, 0.07f)));
  Path field;
  field.AddRoundRect(left, top, right, bottom, radius);
  c.Fill(field,
         LinearGradient({0, top}, {0, bottom}, {{0.0, Hex(0x0b0c0d)}, {1.0, Hex(0x141517)}}));
  c.InnerShadow(field, {0, 1.2}, 2.5, Hex(0x000000, 0.95f));
}

// Range figures at the two ends of a knob's travel, on the panel just outside the ring.
void KnobRange(Canvas& c, const TextStyle& style, Point knobCentre, double radius, const char* low,
               const char* high)
{
  const Point a = Polar(knobCentre, radius, -150.0), b = Polar(knobCentre, radius, 150.0);
  c.Fill(TextCentredOn(style, low, a.x - 2.0, a.y + 2.0), Solid(colour::kFaint));
  c.Fill(TextCentredOn(style, high, b.x + 2.0, b.y + 2.0), Solid(colour::kFaint));
}

// Title above a toggle switch, and its two states beside it: the raised state on top.
void SwitchLabels(Canvas& c, const TextStyle& title, const TextStyle& state, Point at,
                  const char* name, const char* offState, const char* onState)
{
  const double cx = at.x + kSwitchWidth / 2;
  c.Fill(TextCentredOn(title, name, cx, at.y - 8.5), Solid(colour::kLabel));
  const double x = at.x + kSwitchWidth + 3.5;
  c.Fill(TextCentredOn(state, onState, x, at.y + 10.0, Align::kLeft), Solid(colour::kCaption));
  c.Fill(TextCentredOn(state, offState, x, at.y + kSwitchHeight - 10.0, Align::kLeft),
         Solid(colour::kCaption));
}

} // namespace

Canvas DrawBackground(const Fonts& fonts)
{
  Canvas c(kEditorWidth, kEditorHeight);
  Path all;
  all.AddRect(0, 0, kEditorWidth, kEditorHeight);
  const Mask allMask = c.MaskOf(all);

  // Panel and header.
  c.FillMask(allMask, LinearGradient({0, 0}, {0, kEditorHeight},
                                     {{0.0, colour::kPanelTop}, {1.0, colour::kPanelBottom}}));
  c.FillMask(allMask, RadialGradient({kEditorWidth / 2, 40}, 560,
                                     {{0.0, Hex(0xffffff, 0.035f)}, {1.0, Hex(0xffffff, 0.0f)}}));
  Path header;
  header.AddRect(0, 0, kEditorWidth, 46);
  c.Fill(header, LinearGradient({0, 0}, {0, 46}, {{0.0, Hex(0x1c1d20)}, {1.0, colour::kHeader}}));
  c.Texture(BrushedNoise(c.WidthPx(), c.HeightPx(), 3, 90.0), allMask, 0.045);
  Path headerShadow;
  headerShadow.AddRect(0, 46, kEditorWidth, 52);
  c.Fill(headerShadow, LinearGradient({0, 46}, {0, 52},
                                      {{0.0, Hex(0x000000, 0.35f)}, {1.0, Hex(0x000000, 0.0f)}}));
  Path headerEdge;
  headerEdge.AddRect(0, 45.5, kEditorWidth, 46.2);
  c.Fill(headerEdge, Solid(Hex(0x000000, 0.7f)));
  Path topEdge;
  topEdge.AddRect(0, 0, kEditorWidth, 0.6);
  c.Fill(topEdge, Solid(Hex(0xffffff, 0.08f)));

  // Name and maker.
  const double nameMiddle = kPluginMenu.y + 12.0;
  const TextStyle name{&fonts.medium, 19.0, 4.2};
  c.Fill(TextCentredOn(name, "VELQUIN", 120.0, nameMiddle, Align::kLeft),
         LinearGradient({0, nameMiddle - 8}, {0, nameMiddle + 8},
                        {{0.0, Hex(0xf2f3f5)}, {1.0, Hex(0xb9bcc2)}}));
  const TextStyle maker{&fonts.light, 15.0, 0.6};
  c.Fill(TextCentredOn(maker, "Corvanthe", kEditorWidth - 18.0, 22.0, Align::kRight),
         Solid(colour::kCaption));

  // Preset field: caption well, then the two step buttons.
  RecessedField(c, kPresetLeft, kPresetTop, kPresetRight, kPresetBottom, 4.0);
  Groove(c, {kPresetCaptionRight + 1.5, kPresetTop + 4},
         {kPresetCaptionRight + 1.5, kPresetBottom - 4});
  const TextStyle fieldCaption{&fonts.medium, 7.5, 1.5};
  c.Fill(TextCentredOn(fieldCaption, "PRESET", kPresetLeft - 9.0, (kPresetTop + kPresetBottom) / 2,
                       Align::kRight),
         Solid(colour::kFaint));

  // Foot: the header's darker band again, framing the controls, with the product line.
  Path foot;
  foot.AddRect(0, kFootTop, kEditorWidth, kEditorHeight);
  c.Fill(foot,
         LinearGradient({0, kFootTop}, {0, kEditorHeight},
                        {{0.0, colour::kHeader}, {1.0, Hex(0x141517)}}),
         0.9);
  Path footEdge, footLight;
  footEdge.AddRect(0, kFootTop - 0.6, kEditorWidth, kFootTop);
  footLight.AddRect(0, kFootTop, kEditorWidth, kFootTop + 0.6);
  c.Fill(footEdge, Solid(Hex(0x000000, 0.6f)));
  c.Fill(footLight, Solid(Hex(0xffffff, 0.05f)));
  const TextStyle tagline{&fonts.medium, 7.5, 2.2};
  c.Fill(TextCentredOn(tagline, "LOOK-AHEAD LIMITER", kPluginMenu.x, (kFootTop + kEditorHeight) / 2,
                       Align::kLeft),
         Solid(colour::kFaint));

  // Section grooves between the controls and the meters.
  Groove(c, {300.0, 60.0}, {300.0, kFootTop - 8.0});
  Groove(c, {700.0, 60.0}, {700.0, kFootTop - 8.0});

  // Meters sit in the panel with a soft shadow.
  for (Point m : {kLeftMeter, kRightMeter})
  {
    Path body;
    body.AddRoundRect(m.x, m.y, m.x + 188.0, m.y + 116.0, 6.0);
    c.DropShadow(body, {0, 3.0}, 9.0, Hex(0x000000, 0.75f));
  }

  const TextStyle label{&fonts.medium, 9.0, 1.8};
  const TextStyle smallLabel{&fonts.medium, 8.0, 1.5};
  const TextStyle switchTitle{&fonts.medium, 8.0, 1.1};
  const TextStyle state{&fonts.condensed, 7.5, 0.8};
  const TextStyle figure{&fonts.condensed, 7.5, 0.3};

  // Meter mode keys and oversampling keys: one label per key, the keys all look alike.
  const char* meterModes[] = {"IN", "GR", "OUT"};
  for (int i = 0; i < 3; ++i)
  {
    const Point k = Centre(kMeterButtons[i], kMeterButtonWidth, kMeterButtonHeight);
    c.Fill(TextCentredOn(smallLabel, meterModes[i], k.x + 0.5, kMeterButtons[i].y - 7.0),
           Solid(colour::kLabel));
  }
  const char* factors[] = {"1x", "2x", "4x", "8x", "16x"};
  for (int i = 0; i < 5; ++i)
  {
    const Point k = Centre(kOsButtons[i], kOsButtonWidth, kOsButtonHeight);
    c.Fill(TextCentredOn(smallLabel, factors[i], k.x + 0.5, kOsButtons[i].y - 7.5),
           Solid(colour::kLabel));
  }
  c.Fill(TextCentredOn(smallLabel, "OVERSAMPLING", kOsButtons[0].x - 10.0,
                       kOsButtons[0].y + kOsButtonHeight / 2 - 1.0, Align::kRight),
         Solid(colour::kCaption));

  // Big knobs: gain is named above it; the ceiling knob's mode button names it.
  const Point gain = Centre(kGainKnob, kBigKnob, kBigKnob);
  const Point ceiling = Centre(kCeilingKnob, kBigKnob, kBigKnob);
  c.Fill(TextCentredOn(label, "GAIN", gain.x, kOutputMode.y + kOutputModeHeight / 2 - 0.5),
         Solid(colour::kLabel));
  KnobRange(c, figure, gain, 44.0, "0", "+24");
  KnobRange(c, figure, ceiling, 44.0,
            "\xE2\x88\x92"
            "24",
            "0");

  // Small knobs: names below.
  struct Named
  {
    Point at;
    const char* name;
  };
  for (const Named& k : {Named{kAttackKnob, "ATTACK"}, Named{kReleaseKnob, "RELEASE"},
                         Named{kDriveKnob, "DRIVE"}, Named{kLinkKnob, "CH LINK"}})
  {
    const Point centre = Centre(k.at, kSmallKnob, kSmallKnob);
    c.Fill(TextCentredOn(smallLabel, k.name, centre.x + 0.5, k.at.y + kSmallKnob + 10.0),
           Solid(colour::kLabel));
  }

  // Switches.
  SwitchLabels(c, switchTitle, state, kSaturationSwitch, "SATURATION", "OFF", "ON");
  SwitchLabels(c, switchTitle, state, kAutoReleaseSwitch, "AUTO RELEASE", "OFF", "ON");
  SwitchLabels(c, switchTitle, state, kLookAheadSwitch, "LOOK AHEAD", "SHORT", "LONG");
  SwitchLabels(c, switchTitle, state, kLimitModeSwitch, "LIMIT MODE", "HARD", "SOFT");
  return c;
}

} // namespace velquin::art
