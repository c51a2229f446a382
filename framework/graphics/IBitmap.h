#pragma once

#include "framework/graphics/PixelImage.h"

#include <memory>
#include <string>
#include <vector>

namespace velquin {

// A decoded packed image: straight RGBA pixels at twice the size in points.
struct SourceBitmap
{
  std::string resourceName; // the name the bitmap was requested by, kept for reloading
  PixelImage pixels;        // straight alpha
};

// One bitmap prepared for one draw scale. Frames are resampled one at a time, when first drawn,
// so that a neighbouring frame never bleeds into an edge and unused frames cost nothing.
class ScaledBitmap
{
public:
  ScaledBitmap(std::shared_ptr<const SourceBitmap> source, int nFrames, bool framesAreHorizontal, float drawScale);

  const SourceBitmap& Source() const { return *mSource; }
  int N() const { return mFrames; }
  bool FramesAreHorizontal() const { return mHorizontal; }
  float DrawScale() const { return mScale; }

  // Sizes in points (integer division, as the packed image is twice the size).
  int W() const { return mSource->pixels.width / 2; }
  int H() const { return mSource->pixels.height / 2; }
  int FrameW() const { return mHorizontal ? W() / mFrames : W(); }
  int FrameH() const { return mHorizontal ? H() : H() / mFrames; }

  // Frame size in canvas pixels at this scale.
  int FramePixelW() const;
  int FramePixelH() const;

  // Frame 0..N-1 in premultiplied pixels at this scale.
  const PixelImage& Frame(int index);

private:
  std::shared_ptr<const SourceBitmap> mSource;
  int mFrames;
  bool mHorizontal;
  float mScale;
  std::vector<PixelImage> mScaledFrames; // empty image = not made yet
};

// A bitmap as controls hold it: frame count, layout of the frames, sizes in points and the
// resource name. Cheap to copy; copies share the pixels.
class IBitmap
{
public:
  IBitmap() = default;
  explicit IBitmap(std::shared_ptr<ScaledBitmap> image) : mImage(std::move(image)) {}

  bool IsValid() const { return mImage != nullptr; }
  int W() const { return mImage ? mImage->W() : 0; }
  int H() const { return mImage ? mImage->H() : 0; }
  int N() const { return mImage ? mImage->N() : 1; }
  bool GetFramesAreHorizontal() const { return mImage && mImage->FramesAreHorizontal(); }
  int FrameWidth() const { return mImage ? mImage->FrameW() : 0; }
  int FrameHeight() const { return mImage ? mImage->FrameH() : 0; }
  float GetDrawScale() const { return mImage ? mImage->DrawScale() : 1.f; }
  const std::string& GetResourceName() const;

  ScaledBitmap* Image() const { return mImage.get(); }

private:
  std::shared_ptr<ScaledBitmap> mImage;
};

} // namespace velquin
