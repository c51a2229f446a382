// Draws every bitmap of the editor into a folder as "<requested name>@2x.png".
//
//   velquin_artwork_generator --out DIR --roboto DIR --dejavu DIR [--preview FILE]
//
// --roboto is the Roboto font folder (holding RobotoTTF/ and the condensed cuts), --dejavu
// the DejaVu folder. --preview also writes a picture of the assembled editor (FILE at 2x and
// FILE with "-1x" before ".png" at normal size).
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Artwork.h"
#include "Preview.h"

namespace {

using namespace velquin::art;

// Empty strings mark options not given; only preview may stay empty.
struct Options
{
  std::string out, roboto, dejavu, preview;
};

bool Parse(int argc, char** argv, Options& o)
{
  // Arguments are read as key/value pairs, and a repeated key keeps its last value. For example,
  // "--out X --roboto" gives argc 4, so only --out is read and the argc check below fails.
  for (int i = 1; i + 1 < argc; i += 2)
  {
    const std::string key = argv[i];
    if (key == "--out")
      o.out = argv[i + 1];
    else if (key == "--roboto")
      o.roboto = argv[i + 1];
    else if (key == "--dejavu")
      o.dejavu = argv[i + 1];
    else if (key == "--preview")
      o.preview = argv[i + 1];
    else
      return false;
  }
  // An odd argc means every key had a value; a trailing key without one is rejected here.
  return (argc % 2) == 1 && !o.out.empty() && !o.roboto.empty() && !o.dejavu.empty();
}

std::string At2x(const std::string& requested)
{
  return requested.substr(0, requested.size() - 4) + "@2x.png";
}

} // namespace

int main(int argc, char** argv)
{
  Options options;
  if (!Parse(argc, argv, options))
  {
    std::fprintf(stderr, "usage: %s --out DIR --roboto DIR --dejavu DIR [--preview FILE]\n",
                 argv[0]);
    // Exits with 2 for bad usage and with 1 for a failed write or a thrown error.
    return 2;
  }
  try
  {
    const Fonts fonts = LoadFonts(options.roboto);
    // Drawing and writing follow this order, and the lambdas share the fonts by reference.
    const std::vector<std::pair<std::string, std::function<Canvas()>>> jobs = {
        {"background.png", [&] { return DrawBackground(fonts); }},
        {"button_resize.png", [] { return DrawResizeGrip(); }},
        {"Knob_big.png", [] { return DrawBigKnob(); }},
        {"Knob_small.png", [] { return DrawSmallKnob(); }},
        {"switch_toggle1.png", [] { return DrawToggleSwitch(); }},
        {"outputmode.png", [&] { return DrawOutputModeSwitch(fonts); }},
        {"buttonVU.png", [] { return DrawMeterModeButton(); }},
        {"buttonOS.png", [] { return DrawOversamplingButton(); }},
        {"VUbase.png", [&] { return DrawMeterBase(fonts); }},
        {"VULabel.png", [&] { return DrawMeterLabel(fonts); }},
        {"VUneedle1.png", [] { return DrawPeakNeedle(); }},
        {"VUneedle.png", [] { return DrawLevelNeedle(); }},
        {"VUglass.png", [] { return DrawMeterGlass(); }},
        {"button_previous.png", [] { return DrawPresetArrow(false); }},
        {"button_next.png", [] { return DrawPresetArrow(true); }},
        {"pluginmenu.png", [] { return DrawPluginMenuIcon(); }},
        {"iconupdateavailable.png", [] { return DrawUpdateIcon(); }},
    };
    // Images are keyed by the requested name, not the @2x file name, because ComposePreview looks
    // them up by that name.
    std::map<std::string, Canvas> images;
    for (const auto& [name, draw] : jobs)
    {
      Canvas image = draw();
      const std::string file = options.out + "/" + At2x(name);
      // The first image that cannot be written ends the run before the later ones are drawn.
      if (!image.WritePng(file))
      {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
      }
      std::printf("%s %dx%d\n", file.c_str(), image.WidthPx(), image.HeightPx());
      images.emplace(name, std::move(image));
    }
    if (!options.preview.empty())
    {
      // The DejaVu fonts are loaded only for the preview; an unreadable file throws and is
      // reported by the handler below.
      const Font readout(options.dejavu + "/DejaVuSans-Bold.ttf");
      const Font caption(options.dejavu + "/DejaVuSans.ttf");
      const Canvas editor = ComposePreview(images, readout, caption);
      std::string reduced = options.preview;
      const size_t dot = reduced.rfind(".png");
      // "-1x" goes before the last ".png", or at the end when there is none: "ed.png" becomes
      // "ed-1x.png".
      reduced.insert(dot == std::string::npos ? reduced.size() : dot, "-1x");
      // The reduced copy is written only after the full-size picture succeeds.
      if (!editor.WritePng(options.preview) || !Reduce(editor, 2).WritePng(reduced))
      {
        std::fprintf(stderr, "cannot write the preview\n");
        return 1;
      }
      std::printf("%s\n%s\n", options.preview.c_str(), reduced.c_str());
    }
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
