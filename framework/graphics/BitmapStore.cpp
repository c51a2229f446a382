#include "framework/graphics/BitmapStore.h"

#include <stb_image.h>

#include <climits>
#include <cstring>

namespace velquin {

void BitmapStore::SetLookup(ResourceLookup lookup)
{
  mLookup = std::move(lookup);
  mSources.clear();
  mScaled.clear();
}

std::shared_ptr<const SourceBitmap> BitmapStore::Decode(const std::string& requestedName)
{
  if (auto it = mSources.find(requestedName); it != mSources.end())
    return it->second;
  if (!mLookup)
    return nullptr;

  const std::span<const unsigned char> bytes = mLookup("PNG", PackedBitmapName(requestedName));
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
    return nullptr;

  int w = 0, h = 0, channels = 0;
  unsigned char* data =
    stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, STBI_rgb_alpha);
  if (!data)
    return nullptr;

  auto source = std::make_shared<SourceBitmap>();
  source->resourceName = requestedName;
  source->pixels = PixelImage(w, h);
  std::memcpy(source->pixels.rgba.data(), data, source->pixels.rgba.size());
  stbi_image_free(data);

  mSources.emplace(requestedName, source);
  return source;
}

IBitmap BitmapStore::Load(const std::string& requestedName, int nFrames, bool framesAreHorizontal, float drawScale)
{
  nFrames = std::max(nFrames, 1);
  const Key key{requestedName, nFrames, framesAreHorizontal, drawScale};
  if (auto it = mScaled.find(key); it != mScaled.end())
    return IBitmap(it->second);

  std::shared_ptr<const SourceBitmap> source = Decode(requestedName);
  if (!source)
    return {};
  auto scaled = std::make_shared<ScaledBitmap>(std::move(source), nFrames, framesAreHorizontal, drawScale);
  mScaled.emplace(key, scaled);
  return IBitmap(std::move(scaled));
}

IBitmap BitmapStore::ForScale(const IBitmap& bitmap, float drawScale)
{
  if (!bitmap.IsValid() || bitmap.GetDrawScale() == drawScale)
    return bitmap;
  const ScaledBitmap& img = *bitmap.Image();
  const Key key{img.Source().resourceName, img.N(), img.FramesAreHorizontal(), drawScale};
  if (auto it = mScaled.find(key); it != mScaled.end())
    return IBitmap(it->second);
  std::shared_ptr<const SourceBitmap> source = Decode(img.Source().resourceName);
  if (!source)
    return bitmap;
  auto scaled = std::make_shared<ScaledBitmap>(std::move(source), img.N(), img.FramesAreHorizontal(), drawScale);
  mScaled.emplace(key, scaled);
  return IBitmap(std::move(scaled));
}

void BitmapStore::KeepOnlyScale(float drawScale)
{
  std::erase_if(mScaled, [drawScale](const auto& entry) { return std::get<3>(entry.first) != drawScale; });
}

} // namespace velquin
