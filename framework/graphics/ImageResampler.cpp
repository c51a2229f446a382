#include "framework/graphics/ImageResampler.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

// Enlarging: linear interpolation; shrinking: area average (stb's box filter is exactly that
// for the ratios that matter here, with one-pixel ramps at fractional ratios).
stbir_filter FilterFor(int srcSize, int dstSize)
{
  return dstSize > srcSize ? STBIR_FILTER_TRIANGLE : STBIR_FILTER_BOX;
}

std::uint8_t ToByte(float v)
{
  return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.f), 0L, 255L));
}

} // namespace

PixelImage ResampleToPremultiplied(const std::uint8_t* src, int srcW, int srcH, int srcStride, int dstW, int dstH)
{
  PixelImage out(std::max(dstW, 0), std::max(dstH, 0));
  if (out.Empty() || srcW <= 0 || srcH <= 0)
    return out;

  // Premultiply in float so that the averaging keeps full precision for faint pixels.
  std::vector<float> in(static_cast<std::size_t>(srcW) * srcH * 4);
  for (int y = 0; y < srcH; ++y)
  {
    const std::uint8_t* row = src + static_cast<std::size_t>(y) * srcStride;
    float* o = in.data() + static_cast<std::size_t>(y) * srcW * 4;
    for (int x = 0; x < srcW; ++x)
    {
      const float a = row[4 * x + 3] / 255.f;
      o[4 * x + 0] = row[4 * x + 0] / 255.f * a;
      o[4 * x + 1] = row[4 * x + 1] / 255.f * a;
      o[4 * x + 2] = row[4 * x + 2] / 255.f * a;
      o[4 * x + 3] = a;
    }
  }

  std::vector<float> resized;
  const float* result = in.data();
  if (dstW != srcW || dstH != srcH)
  {
    resized.resize(static_cast<std::size_t>(dstW) * dstH * 4);
    stbir_resize(in.data(), srcW, srcH, 0, resized.data(), dstW, dstH, 0, STBIR_TYPE_FLOAT, 4, 3,
                 STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, FilterFor(srcW, dstW),
                 FilterFor(srcH, dstH), STBIR_COLORSPACE_LINEAR, nullptr);
    result = resized.data();
  }

  for (std::size_t i = 0; i < out.rgba.size(); i += 4)
  {
    const std::uint8_t a = ToByte(result[i + 3]);
    // A premultiplied channel can never exceed alpha; filter overshoot must not break that.
    out.rgba[i + 0] = std::min(ToByte(result[i + 0]), a);
    out.rgba[i + 1] = std::min(ToByte(result[i + 1]), a);
    out.rgba[i + 2] = std::min(ToByte(result[i + 2]), a);
    out.rgba[i + 3] = a;
  }
  return out;
}

} // namespace velquin
