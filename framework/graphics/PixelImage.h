#pragma once

#include <cstdint>
#include <vector>

namespace velquin {

// A block of pixels, four bytes each (R, G, B, A), rows without padding.
// Whether the colour is premultiplied by alpha is stated where an image is produced.
struct PixelImage
{
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  PixelImage() = default;
  PixelImage(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}

  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint8_t* Row(int y) { return rgba.data() + static_cast<std::size_t>(y) * width * 4; }
  const std::uint8_t* Row(int y) const { return rgba.data() + static_cast<std::size_t>(y) * width * 4; }
};

// Integer rectangle in canvas pixels, half-open like IRECT.
struct PixelRect
{
  int l = 0;
  int t = 0;
  int r = 0;
  int b = 0;

  bool Empty() const { return r <= l || b <= t; }
  PixelRect Intersect(const PixelRect& o) const;
  PixelRect Union(const PixelRect& o) const;
  bool operator==(const PixelRect&) const = default;
};

} // namespace velquin
