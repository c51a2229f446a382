#pragma once

#include "framework/graphics/IBitmap.h"
#include "framework/graphics/ResourceLookup.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace velquin {

// Loads packed bitmaps by requested name, decodes each once and keeps the images prepared for
// the current draw scale. One store per graphics context; UI thread only.
class BitmapStore
{
public:
  explicit BitmapStore(ResourceLookup lookup) : mLookup(std::move(lookup)) {}

  void SetLookup(ResourceLookup lookup);

  // An invalid bitmap when the resource is missing or cannot be decoded.
  IBitmap Load(const std::string& requestedName, int nFrames, bool framesAreHorizontal, float drawScale);

  // The same bitmap prepared for another scale (the drawing path uses it while controls still
  // hold images of the previous scale).
  IBitmap ForScale(const IBitmap& bitmap, float drawScale);

  // Forgets prepared images of other scales; bitmaps that controls hold stay valid.
  void KeepOnlyScale(float drawScale);

private:
  std::shared_ptr<const SourceBitmap> Decode(const std::string& requestedName);

  using Key = std::tuple<std::string, int, bool, float>;
  ResourceLookup mLookup;
  std::map<std::string, std::shared_ptr<const SourceBitmap>> mSources; // by requested name
  std::map<Key, std::shared_ptr<ScaledBitmap>> mScaled;
};

} // namespace velquin
