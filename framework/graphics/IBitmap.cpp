#include "framework/graphics/IBitmap.h"

#include "framework/graphics/ImageResampler.h"

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

int PixelsFor(int points, float scale)
{
  return std::max(1, static_cast<int>(std::lround(points * scale)));
}

} // namespace

ScaledBitmap::ScaledBitmap(std::shared_ptr<const SourceBitmap> source, int nFrames, bool framesAreHorizontal,
                           float drawScale)
  : mSource(std::move(source)), mFrames(std::max(nFrames, 1)), mHorizontal(framesAreHorizontal), mScale(drawScale),
    mScaledFrames(static_cast<std::size_t>(mFrames))
{
}

int ScaledBitmap::FramePixelW() const { return PixelsFor(FrameW(), mScale); }
int ScaledBitmap::FramePixelH() const { return PixelsFor(FrameH(), mScale); }

const PixelImage& ScaledBitmap::Frame(int index)
{
  index = std::clamp(index, 0, mFrames - 1);
  PixelImage& frame = mScaledFrames[static_cast<std::size_t>(index)];
  if (!frame.Empty())
    return frame;

  const PixelImage& src = mSource->pixels;
  // Frames are cut from the source by its own pixel grid, not by points times two, so an image
  // whose size is not an exact multiple still yields whole frames.
  const int srcFrameW = mHorizontal ? src.width / mFrames : src.width;
  const int srcFrameH = mHorizontal ? src.height : src.height / mFrames;
  if (srcFrameW <= 0 || srcFrameH <= 0)
    return frame;
  const int x0 = mHorizontal ? index * srcFrameW : 0;
  const int y0 = mHorizontal ? 0 : index * srcFrameH;
  frame = ResampleToPremultiplied(src.Row(y0) + 4 * x0, srcFrameW, srcFrameH, src.width * 4, FramePixelW(),
                                  FramePixelH());
  return frame;
}

const std::string& IBitmap::GetResourceName() const
{
  static const std::string kNone;
  return mImage ? mImage->Source().resourceName : kNone;
}

} // namespace velquin
