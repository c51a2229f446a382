#include "Artwork.h"

namespace velquin::art {

Canvas Filmstrip(double frameWidthPt, double frameHeightPt, int frames,
                 const std::function<void(Canvas& frame, int index)>& drawFrame)
{
  Canvas strip(frameWidthPt, frameHeightPt * frames);
  for (int i = 0; i < frames; ++i)
  {
    Canvas frame(frameWidthPt, frameHeightPt);
    drawFrame(frame, i);
    strip.Copy(frame, 0, i * frame.HeightPx());
  }
  return strip;
}

Fonts LoadFonts(const std::string& robotoFolder)
{
  const std::string full = robotoFolder + "/RobotoTTF/";
  const std::string condensed = robotoFolder + "/";
  return Fonts{Font(full + "Roboto-Regular.ttf"),
               Font(full + "Roboto-Medium.ttf"),
               Font(full + "Roboto-Bold.ttf"),
               Font(full + "Roboto-Light.ttf"),
               Font(condensed + "RobotoCondensed-Regular.ttf"),
               Font(condensed + "RobotoCondensed-Bold.ttf")};
}

} // namespace velquin::art
