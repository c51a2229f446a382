/*
 * Builds a full-editor picture from named bitmaps by drawing them onto one editor-sized canvas,
 * back to front. The order is background, knobs, switches and buttons, meter faces with readouts
 * and labels, peak needles, level needles, glass, then the preset bar. Frame cuts one frame out of
 * a vertically stacked strip, and FrameFor turns a 0..1 value into the nearest frame index. Place
 * converts point positions to whole pixels at the editor canvas's density. Reduce box-averages a
 * finished canvas down by an integer factor.
 */
#include "Preview.h"

#include <cmath>

#include "Look.h"

namespace velquin::art {

namespace {

using namespace layout;

// Frame `index` (0-based) of a strip of `frames` stacked frames.
Canvas Frame(const Canvas& strip, int frames, int index)
{
  // Integer division, so each frame is the strip height divided by the frame count.
  const int h = strip.HeightPx() / frames;
  return strip.Crop(0, index * h, strip.WidthPx(), h);
}

int FrameFor(double value, int frames)
{
  // This rounds to the nearest frame. For example, 0.42 of 51 frames gives 0.5 + 50 * 0.42 = 21.5,
  // which truncates to frame 21.
  return static_cast<int>(0.5 + (frames - 1) * value);
}

void Place(Canvas& editor, const Canvas& image, Point atPt)
{
  // Positions are rounded to the nearest pixel at the editor canvas's density.
  editor.Draw(image, static_cast<int>(std::lround(atPt.x * editor.PixelsPerPoint())),
              static_cast<int>(std::lround(atPt.y * editor.PixelsPerPoint())));
}

} // namespace

Canvas ComposePreview(const std::map<std::string, Canvas>& images, const Font& readoutFont,
                      const Font& captionFont)
{
  // at throws if a requested bitmap is missing from the map.
  auto image = [&](const char* name) -> const Canvas& { return images.at(name); };
  Canvas editor(kEditorWidth, kEditorHeight);
  Place(editor, image("background.png"), {0, 0});

  struct KnobAt
  {
    const char* strip;
    Point at;
    double value;
  };
  for (const KnobAt& k :
       {KnobAt{"Knob_big.png", kGainKnob, 0.42}, KnobAt{"Knob_big.png", kCeilingKnob, 0.93},
        KnobAt{"Knob_small.png", kAttackKnob, 0.12}, KnobAt{"Knob_small.png", kReleaseKnob, 0.55},
        KnobAt{"Knob_small.png", kDriveKnob, 0.0}, KnobAt{"Knob_small.png", kLinkKnob, 1.0}})
    Place(editor, Frame(image(k.strip), 51, FrameFor(k.value, 51)), k.at);

  Place(editor, Frame(image("switch_toggle1.png"), 2, 1), kSaturationSwitch);
  Place(editor, Frame(image("switch_toggle1.png"), 2, 0), kAutoReleaseSwitch);
  Place(editor, Frame(image("switch_toggle1.png"), 2, 1), kLookAheadSwitch);
  Place(editor, Frame(image("switch_toggle1.png"), 2, 0), kLimitModeSwitch);
  Place(editor, Frame(image("outputmode.png"), 2, 0), kOutputMode);
  // Only the first meter button shows its second (on) frame.
  for (int i = 0; i < 3; ++i)
    Place(editor, Frame(image("buttonVU.png"), 2, i == 0 ? 1 : 0), kMeterButtons[i]);
  // Only the third oversampling button shows its on frame.
  for (int i = 0; i < 5; ++i)
    Place(editor, Frame(image("buttonOS.png"), 2, i == 2 ? 1 : 0), kOsButtons[i]);

  const TextStyle readout{&readoutFont, 12.0, 0.0};
  // Left meter at rest as the editor opens, right meter busy.
  const double levels[] = {0.0, 0.70}; // needle positions
  const double peaks[] = {0.0, 0.86};
  const char* peakTexts[] = {"-144.0", "1.19"};
  for (int m = 0; m < 2; ++m)
  {
    const Point at = m == 0 ? kLeftMeter : kRightMeter;
    Place(editor, image("VUbase.png"), at);
    // The readout is right-aligned at kReadoutRight and centred vertically between kReadoutTop and
    // kReadoutBottom, inside the meter face.
    editor.Fill(TextCentredOn(readout, peakTexts[m], at.x + kReadoutRight,
                              at.y + (kReadoutTop + kReadoutBottom) / 2, Align::kRight),
                Solid(Hex(0x5a5a55)));
    Place(editor, Frame(image("VULabel.png"), 2, m), at + kVuLabelOffset);
  }
  // The layers are drawn in separate loops over both meters, so every peak needle lies above both
  // faces. Level needles go above the peaks, and the glass covers all of them.
  for (int m = 0; m < 2; ++m)
    Place(editor, Frame(image("VUneedle1.png"), 51, FrameFor(peaks[m], 51)),
          m == 0 ? kLeftMeter : kRightMeter);
  for (int m = 0; m < 2; ++m)
    Place(editor, Frame(image("VUneedle.png"), 51, FrameFor(levels[m], 51)),
          m == 0 ? kLeftMeter : kRightMeter);
  for (int m = 0; m < 2; ++m)
    Place(editor, image("VUglass.png"), m == 0 ? kLeftMeter : kRightMeter);

  Place(editor, Frame(image("button_previous.png"), 2, 0), kPresetPrevious);
  Place(editor, Frame(image("button_next.png"), 2, 1), kPresetNext);
  const TextStyle caption{&captionFont, 17.0, 0.0};
  editor.Fill(TextCentredOn(caption, "Mastering Glue", (404.0 + 576.0) / 2,
                            (kPresetTop + kPresetBottom) / 2),
              Solid(Hex(0xd3d4d5)));
  Place(editor, Frame(image("pluginmenu.png"), 2, 0), kPluginMenu);
  Place(editor, Frame(image("iconupdateavailable.png"), 2, 0), kUpdateIcon);
  // The resize grip sits in the bottom-right corner, inset by kResizeGrip on both axes.
  Place(editor, Frame(image("button_resize.png"), 2, 0),
        {kEditorWidth - kResizeGrip, kEditorHeight - kResizeGrip});
  return editor;
}

// The output has the same size in points but 1/factor the pixel density.
Canvas Reduce(const Canvas& source, int factor)
{
  Canvas out(source.WidthPt(), source.HeightPt(), source.PixelsPerPoint() / factor);
  for (int y = 0; y < out.HeightPx(); ++y)
  {
    for (int x = 0; x < out.WidthPx(); ++x)
    {
      float r = 0, g = 0, b = 0, a = 0;
      for (int dy = 0; dy < factor; ++dy)
      {
        for (int dx = 0; dx < factor; ++dx)
        {
          const Rgba p = source.PixelAt(x * factor + dx, y * factor + dy);
          // Colour is summed weighted by alpha and later divided by the alpha sum, so transparent
          // pixels do not pull edge colours toward black.
          r += p.r * p.a;
          g += p.g * p.a;
          b += p.b * p.a;
          a += p.a;
        }
      }
      // Blocks with no alpha at all are skipped.
      if (a <= 0.0f) continue;
      // Alpha is averaged over the whole block. With factor 2, two opaque white and two
      // transparent pixels give white at alpha 0.5.
      out.SetPixel(x, y, {r / a, g / a, b / a, a / static_cast<float>(factor * factor)});
    }
  }
  return out;
}

} // namespace velquin::art
