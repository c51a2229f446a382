// Anti-aliased coverage of an outline. Each pixel row is sampled on 16 sub-scanlines, and on
// each sub-scanline the covered spans count with their exact horizontal extent, so edges at
// any angle come out smooth.
#pragma once

#include <vector>

#include "Path.h"

namespace velquin::art {

enum class FillRule
{
  kNonZero,
  kEvenOdd
};

// Coverage 0..1 per pixel.
struct Mask
{
  int width = 0;
  int height = 0;
  std::vector<float> coverage;

  Mask() = default;
  Mask(int w, int h) : width(w), height(h), coverage(static_cast<size_t>(w) * h, 0.0f) {}
  float& At(int x, int y) { return coverage[static_cast<size_t>(y) * width + x]; }
  float At(int x, int y) const { return coverage[static_cast<size_t>(y) * width + x]; }
};

// `pixelsPerPoint` maps the path's point coordinates to pixels.
Mask Rasterize(const Path& path, int widthPx, int heightPx, double pixelsPerPoint,
               FillRule rule = FillRule::kNonZero);

// Separable Gaussian blur; sigma in pixels.
void Blur(Mask& mask, double sigmaPx);
// Horizontal-only Gaussian blur (brushed-metal streaks).
void BlurHorizontal(std::vector<float>& values, int width, int height, double sigmaPx);

} // namespace velquin::art
