#include "framework/graphics/Canvas.h"

#include <algorithm>
#include <cmath>

namespace velquin {

PixelRect PixelRect::Intersect(const PixelRect& o) const
{
  PixelRect r{std::max(l, o.l), std::max(t, o.t), std::min(this->r, o.r), std::min(b, o.b)};
  return r.Empty() ? PixelRect{} : r;
}

PixelRect PixelRect::Union(const PixelRect& o) const
{
  if (Empty())
    return o;
  if (o.Empty())
    return *this;
  return {std::min(l, o.l), std::min(t, o.t), std::max(r, o.r), std::max(b, o.b)};
}

namespace {

// a * b / 255, rounded, for 0..255 operands.
inline unsigned Mul255(unsigned a, unsigned b)
{
  const unsigned x = a * b + 128u;
  return (x + (x >> 8)) >> 8;
}

unsigned WeightByte(const IBlend& blend)
{
  if (!(blend.mWeight > 0.f))
    return 0;
  return static_cast<unsigned>(std::lround(std::min(blend.mWeight, 1.f) * 255.f));
}

// Composites one premultiplied source pixel, already scaled by coverage and weight.
inline void Composite(std::uint8_t* d, unsigned sr, unsigned sg, unsigned sb, unsigned sa, EBlend method)
{
  if (method == EBlend::Add)
  {
    d[0] = static_cast<std::uint8_t>(std::min(255u, d[0] + sr));
    d[1] = static_cast<std::uint8_t>(std::min(255u, d[1] + sg));
    d[2] = static_cast<std::uint8_t>(std::min(255u, d[2] + sb));
    d[3] = static_cast<std::uint8_t>(std::min(255u, d[3] + sa));
    return;
  }
  const unsigned inv = 255u - sa;
  d[0] = static_cast<std::uint8_t>(std::min(255u, sr + Mul255(d[0], inv)));
  d[1] = static_cast<std::uint8_t>(std::min(255u, sg + Mul255(d[1], inv)));
  d[2] = static_cast<std::uint8_t>(std::min(255u, sb + Mul255(d[2], inv)));
  d[3] = static_cast<std::uint8_t>(std::min(255u, sa + Mul255(d[3], inv)));
}

// Portion of the pixel span [i, i + 1) inside [lo, hi).
inline float Coverage(int i, float lo, float hi)
{
  return std::clamp(std::min(hi, i + 1.f) - std::max(lo, static_cast<float>(i)), 0.f, 1.f);
}

} // namespace

void Canvas::Resize(int width, int height)
{
  mImage = PixelImage(std::max(width, 0), std::max(height, 0));
  mClip = Bounds();
}

void Canvas::SetClip(const PixelRect& clip)
{
  mClip = clip.Intersect(Bounds());
}

void Canvas::Clear(const PixelRect& rect, const IColor& color)
{
  const PixelRect area = rect.Intersect(mClip);
  const IColor c = color.Clamped();
  const auto a = static_cast<unsigned>(c.A);
  const std::uint8_t px[4] = {static_cast<std::uint8_t>(Mul255(c.R, a)), static_cast<std::uint8_t>(Mul255(c.G, a)),
                              static_cast<std::uint8_t>(Mul255(c.B, a)), static_cast<std::uint8_t>(a)};
  for (int y = area.t; y < area.b; ++y)
  {
    std::uint8_t* row = mImage.Row(y);
    for (int x = area.l; x < area.r; ++x)
      std::copy(px, px + 4, row + 4 * x);
  }
}

void Canvas::FillRect(float l, float t, float r, float b, const IColor& color, const IBlend& blend)
{
  if (!(r > l) || !(b > t))
    return;
  const PixelRect area = PixelRect{static_cast<int>(std::floor(l)), static_cast<int>(std::floor(t)),
                                   static_cast<int>(std::ceil(r)), static_cast<int>(std::ceil(b))}
                           .Intersect(mClip);
  if (area.Empty())
    return;
  const IColor c = color.Clamped();
  const unsigned alpha = Mul255(static_cast<unsigned>(c.A), WeightByte(blend));
  if (alpha == 0)
    return;

  for (int y = area.t; y < area.b; ++y)
  {
    const float cy = Coverage(y, t, b);
    std::uint8_t* row = mImage.Row(y);
    for (int x = area.l; x < area.r; ++x)
    {
      const auto cov = static_cast<unsigned>(std::lround(cy * Coverage(x, l, r) * 255.f));
      const unsigned sa = Mul255(alpha, cov);
      if (sa == 0)
        continue;
      Composite(row + 4 * x, Mul255(c.R, sa), Mul255(c.G, sa), Mul255(c.B, sa), sa, blend.mMethod);
    }
  }
}

void Canvas::BlitPremultiplied(const PixelImage& image, int srcX, int srcY, int w, int h, int dstX, int dstY,
                               const IBlend& blend)
{
  // Keep the source block inside the image, moving the destination with it.
  if (srcX < 0) { dstX -= srcX; w += srcX; srcX = 0; }
  if (srcY < 0) { dstY -= srcY; h += srcY; srcY = 0; }
  w = std::min(w, image.width - srcX);
  h = std::min(h, image.height - srcY);
  const PixelRect area = PixelRect{dstX, dstY, dstX + w, dstY + h}.Intersect(mClip);
  if (area.Empty())
    return;
  const unsigned weight = WeightByte(blend);
  if (weight == 0)
    return;

  for (int y = area.t; y < area.b; ++y)
  {
    const std::uint8_t* s = image.Row(srcY + (y - dstY)) + 4 * (srcX + (area.l - dstX));
    std::uint8_t* d = mImage.Row(y) + 4 * area.l;
    for (int x = area.l; x < area.r; ++x, s += 4, d += 4)
    {
      if (s[3] == 0 && blend.mMethod == EBlend::Default)
        continue;
      if (weight == 255)
        Composite(d, s[0], s[1], s[2], s[3], blend.mMethod);
      else
        Composite(d, Mul255(s[0], weight), Mul255(s[1], weight), Mul255(s[2], weight), Mul255(s[3], weight),
                  blend.mMethod);
    }
  }
}

void Canvas::BlendMask(const std::uint8_t* mask, int maskW, int maskH, int maskStride, int dstX, int dstY,
                       const IColor& color, const IBlend& blend)
{
  const PixelRect area = PixelRect{dstX, dstY, dstX + maskW, dstY + maskH}.Intersect(mClip);
  if (area.Empty())
    return;
  const IColor c = color.Clamped();
  const unsigned alpha = Mul255(static_cast<unsigned>(c.A), WeightByte(blend));
  if (alpha == 0)
    return;

  for (int y = area.t; y < area.b; ++y)
  {
    const std::uint8_t* m = mask + static_cast<std::size_t>(y - dstY) * maskStride + (area.l - dstX);
    std::uint8_t* d = mImage.Row(y) + 4 * area.l;
    for (int x = area.l; x < area.r; ++x, ++m, d += 4)
    {
      const unsigned sa = Mul255(alpha, *m);
      if (sa == 0)
        continue;
      Composite(d, Mul255(c.R, sa), Mul255(c.G, sa), Mul255(c.B, sa), sa, blend.mMethod);
    }
  }
}

IColor Canvas::PixelAt(int x, int y) const
{
  if (x < 0 || y < 0 || x >= mImage.width || y >= mImage.height)
    return COLOR_TRANSPARENT;
  const std::uint8_t* p = mImage.Row(y) + 4 * x;
  if (p[3] == 0)
    return COLOR_TRANSPARENT;
  const auto unmul = [a = p[3]](std::uint8_t v) { return std::min(255, (v * 255 + a / 2) / a); };
  return {p[3], unmul(p[0]), unmul(p[1]), unmul(p[2])};
}

PixelImage Canvas::ToStraightRGBA() const
{
  PixelImage out(mImage.width, mImage.height);
  for (int y = 0; y < mImage.height; ++y)
    for (int x = 0; x < mImage.width; ++x)
    {
      const IColor c = PixelAt(x, y);
      std::uint8_t* o = out.Row(y) + 4 * x;
      o[0] = static_cast<std::uint8_t>(c.R);
      o[1] = static_cast<std::uint8_t>(c.G);
      o[2] = static_cast<std::uint8_t>(c.B);
      o[3] = static_cast<std::uint8_t>(c.A);
    }
  return out;
}

} // namespace velquin
