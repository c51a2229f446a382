/*
 * Implements the colour helpers, paints and the Canvas drawing surface, plus the noise generators
 * used for texture. A Paint is a function from a point in points to a straight colour, and
 * gradients build one from sorted colour stops through SampleStops. Canvas keeps premultiplied
 * float pixels: fills rasterise a Path into a coverage Mask, then FillMask samples the paint at
 * each covered pixel centre and source-over blends it. The shadow and glow effects are the same
 * path with a blurred, shifted or inverted mask, and WritePng un-premultiplies and quantises to
 * 8-bit RGBA at the end.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

#include <stb_image_write.h>

namespace velquin::art {

Rgba Hex(std::uint32_t rgb, float alpha)
{
  // Each byte of the 0xRRGGBB value becomes a 0..1 channel, e.g. 0xf4a236 gives red 244/255, about
  // 0.957.
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f,
          alpha};
}

Rgba Mix(Rgba from, Rgba to, double t)
{
  // Clamping means a t outside 0..1 yields one of the endpoints rather than extrapolating past
  // them.
  const float u = static_cast<float>(std::clamp(t, 0.0, 1.0));
  return {from.r + (to.r - from.r) * u, from.g + (to.g - from.g) * u, from.b + (to.b - from.b) * u,
          from.a + (to.a - from.a) * u};
}

Rgba WithAlpha(Rgba c, float alpha)
{
  c.a = alpha;
  return c;
}

Rgba Lighten(Rgba c, double amount)
{
  return Mix(c, {1.0f, 1.0f, 1.0f, c.a}, amount);
}
Rgba Darken(Rgba c, double amount)
{
  return Mix(c, {0.0f, 0.0f, 0.0f, c.a}, amount);
}

// Stops must be sorted by `at`; a t below the first stop or past the last takes that end's colour,
// and an empty list gives the default opaque black.
Rgba SampleStops(const std::vector<ColourStop>& stops, double t)
{
  if (stops.empty()) return {};
  if (t <= stops.front().at) return stops.front().colour;
  for (size_t i = 1; i < stops.size(); ++i)
  {
    if (t <= stops[i].at)
    {
      // Two stops at the same position have a zero span; t then takes the later stop's colour,
      // giving a hard edge. Example: stops at 0 and 1 with t = 0.25 mix 25% of the way.
      const double span = stops[i].at - stops[i - 1].at;
      return Mix(stops[i - 1].colour, stops[i].colour,
                 span > 0.0 ? (t - stops[i - 1].at) / span : 1.0);
    }
  }
  return stops.back().colour;
}

Paint Solid(Rgba colour)
{
  return [colour](double, double) { return colour; };
}

Paint LinearGradient(Point from, Point to, std::vector<ColourStop> stops)
{
  const Point d = to - from;
  const double len2 = d.x * d.x + d.y * d.y;
  return [=](double x, double y) {
    // t is the point's projection onto the from-to axis over its squared length; with from (0,10),
    // to (0,30), a point at y = 15 gives 5 * 20 / 400 = 0.25. A zero-length axis pins t to 0, the
    // first stop.
    const double t = len2 > 0.0 ? ((x - from.x) * d.x + (y - from.y) * d.y) / len2 : 0.0;
    return SampleStops(stops, t);
  };
}

Paint RadialGradient(Point centre, double radius, std::vector<ColourStop> stops)
{
  return [=](double x, double y) {
    return SampleStops(stops, std::hypot(x - centre.x, y - centre.y) / radius);
  };
}

Paint ConicGradient(Point centre, std::vector<ColourStop> stops)
{
  return [=](double x, double y) {
    // atan2(dx, -dy) measures from straight up and grows clockwise because y points down, so a
    // point directly right of the centre gives 90; the stops are therefore positioned in degrees,
    // not 0..1.
    double deg = std::atan2(x - centre.x, centre.y - y) * 180.0 / kPi;
    if (deg < 0.0) deg += 360.0;
    return SampleStops(stops, deg);
  };
}

// Pixel dimensions are the point size times the density, rounded, and every pixel starts fully
// transparent.
Canvas::Canvas(double widthPt, double heightPt, double pixelsPerPoint)
    : mWidth(static_cast<int>(std::lround(widthPt * pixelsPerPoint))),
      mHeight(static_cast<int>(std::lround(heightPt * pixelsPerPoint))),
      mScale(pixelsPerPoint),
      mPixels(static_cast<size_t>(mWidth) * mHeight, Premultiplied{0, 0, 0, 0})
{}

Mask Canvas::MaskOf(const Path& path, FillRule rule) const
{
  return Rasterize(path, mWidth, mHeight, mScale, rule);
}

void Canvas::Blend(int x, int y, Rgba c, float coverage)
{
  // Source-over of a straight colour: the colour is premultiplied by its alpha times coverage.
  // Example: alpha 0.8 at half coverage gives a = 0.4, so the old pixel keeps 60%.
  const float a = c.a * coverage;
  if (a <= 0.0f) return;
  Premultiplied& d = At(x, y);
  const float keep = 1.0f - a;
  d.r = c.r * a + d.r * keep;
  d.g = c.g * a + d.g * keep;
  d.b = c.b * a + d.b * keep;
  d.a = a + d.a * keep;
}

void Canvas::Fill(const Path& path, const Paint& paint, double opacity, FillRule rule)
{
  FillMask(MaskOf(path, rule), paint, opacity);
}

void Canvas::FillMask(const Mask& mask, const Paint& paint, double opacity)
{
  const float o = static_cast<float>(opacity);
  for (int y = 0; y < mHeight; ++y)
  {
    for (int x = 0; x < mWidth; ++x)
    {
      const float cov = mask.At(x, y) * o;
      if (cov <= 0.0f) continue;
      // The paint is sampled at the pixel centre converted back to points; at 2 px per point,
      // pixel 3 is sampled at 1.75 pt.
      Blend(x, y, paint((x + 0.5) / mScale, (y + 0.5) / mScale), cov);
    }
  }
}

void Canvas::DropShadow(const Path& path, Point offset, double blurPt, Rgba colour)
{
  Mask m = MaskOf(path.Transformed(Affine::Translate(offset.x, offset.y)));
  // The value passed to Blur is half the blur size in pixels; a 3 pt blur at 2 px per point passes
  // 3.0.
  Blur(m, blurPt * mScale * 0.5);
  FillMask(m, Solid(colour));
}

void Canvas::InnerShadow(const Path& path, Point offset, double blurPt, Rgba colour)
{
  const Mask inside = MaskOf(path);
  Mask shifted = MaskOf(path.Transformed(Affine::Translate(offset.x, offset.y)));
  // Inverting the offset mask gives coverage everywhere outside the shifted shape; after blurring
  // and multiplying by the unshifted shape's coverage, only the rim on the side opposite the
  // offset stays dark. Both masks come from this canvas, so their sizes match.
  for (float& v : shifted.coverage) v = 1.0f - v;
  Blur(shifted, blurPt * mScale * 0.5);
  for (size_t i = 0; i < shifted.coverage.size(); ++i) shifted.coverage[i] *= inside.coverage[i];
  FillMask(shifted, Solid(colour));
}

void Canvas::Glow(const Path& path, double blurPt, Rgba colour)
{
  Mask m = MaskOf(path);
  Blur(m, blurPt * mScale * 0.5);
  FillMask(m, Solid(colour));
}

void Canvas::Texture(const std::vector<float>& noise, const Mask& where, double amount)
{
  for (int y = 0; y < mHeight; ++y)
  {
    for (int x = 0; x < mWidth; ++x)
    {
      const float w = where.At(x, y);
      if (w <= 0.0f) continue;
      // The noise is indexed with this canvas's width, so it must hold at least WidthPx * HeightPx
      // values. Example: amount 0.06, noise -1 and full mask give f = 0.94, a 6% darkening.
      const float f =
          1.0f + static_cast<float>(amount) * noise[static_cast<size_t>(y) * mWidth + x] * w;
      Premultiplied& d = At(x, y);
      // Capping each premultiplied channel at alpha keeps the straight colour at or below 1 when
      // brightening.
      d.r = std::min(d.a, d.r * f);
      d.g = std::min(d.a, d.g * f);
      d.b = std::min(d.a, d.b * f);
    }
  }
}

void Canvas::Draw(const Canvas& source, int xPx, int yPx, double opacity)
{
  const float o = static_cast<float>(opacity);
  for (int y = 0; y < source.mHeight; ++y)
  {
    const int ty = y + yPx;
    if (ty < 0 || ty >= mHeight) continue;
    for (int x = 0; x < source.mWidth; ++x)
    {
      const int tx = x + xPx;
      if (tx < 0 || tx >= mWidth) continue;
      const Premultiplied& s = source.At(x, y);
      Premultiplied& d = At(tx, ty);
      // The source is already premultiplied, so only opacity scales it before the source-over
      // blend.
      const float keep = 1.0f - s.a * o;
      d.r = s.r * o + d.r * keep;
      d.g = s.g * o + d.g * keep;
      d.b = s.b * o + d.b * keep;
      d.a = s.a * o + d.a * keep;
    }
  }
}

void Canvas::Copy(const Canvas& source, int xPx, int yPx)
{
  for (int y = 0; y < source.mHeight; ++y)
  {
    const int ty = y + yPx;
    if (ty < 0 || ty >= mHeight) continue;
    for (int x = 0; x < source.mWidth; ++x)
    {
      const int tx = x + xPx;
      // Unlike Draw, this replaces destination pixels outright, alpha included.
      if (tx >= 0 && tx < mWidth) At(tx, ty) = source.At(x, y);
    }
  }
}

Canvas Canvas::Crop(int xPx, int yPx, int widthPx, int heightPx) const
{
  // The size is converted back to points so the constructor's rounding yields the requested pixel
  // count; source pixels outside this canvas stay transparent in the result.
  Canvas out(widthPx / mScale, heightPx / mScale, mScale);
  for (int y = 0; y < out.mHeight; ++y)
  {
    for (int x = 0; x < out.mWidth; ++x)
    {
      const int sx = x + xPx, sy = y + yPx;
      if (sx >= 0 && sx < mWidth && sy >= 0 && sy < mHeight) out.At(x, y) = At(sx, sy);
    }
  }
  return out;
}

void Canvas::ClipTo(const Mask& mask)
{
  for (int y = 0; y < mHeight; ++y)
  {
    for (int x = 0; x < mWidth; ++x)
    {
      // The mask must have this canvas's pixel dimensions; scaling all four premultiplied channels
      // leaves the straight colour unchanged.
      const float m = mask.At(x, y);
      Premultiplied& d = At(x, y);
      d.r *= m;
      d.g *= m;
      d.b *= m;
      d.a *= m;
    }
  }
}

Rgba Canvas::PixelAt(int xPx, int yPx) const
{
  const Premultiplied& p = At(xPx, yPx);
  // Zero alpha returns transparent black rather than dividing by zero.
  if (p.a <= 0.0f) return {0, 0, 0, 0};
  return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

void Canvas::SetPixel(int xPx, int yPx, Rgba c)
{
  At(xPx, yPx) = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

bool Canvas::WritePng(const std::string& file) const
{
  std::vector<unsigned char> bytes(static_cast<size_t>(mWidth) * mHeight * 4);
  auto to8 = [](float v) {
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  for (size_t i = 0; i < mPixels.size(); ++i)
  {
    const Premultiplied& p = mPixels[i];
    // Alpha is clamped before it is used as the divisor, so accumulated values just over 1 cannot
    // push colours out of range.
    const float a = std::clamp(p.a, 0.0f, 1.0f);
    const unsigned char a8 = to8(a);
    if (a8 == 0)
    {
      // Fully transparent pixels carry no colour, which keeps the files small.
      bytes[i * 4 + 0] = bytes[i * 4 + 1] = bytes[i * 4 + 2] = bytes[i * 4 + 3] = 0;
      continue;
    }
    bytes[i * 4 + 0] = to8(p.r / a);
    bytes[i * 4 + 1] = to8(p.g / a);
    bytes[i * 4 + 2] = to8(p.b / a);
    bytes[i * 4 + 3] = a8;
  }
  // stb's compression level is a library-wide setting, so it affects any later PNG writes in the
  // process as well.
  stbi_write_png_compression_level = 9;
  return stbi_write_png(file.c_str(), mWidth, mHeight, 4, bytes.data(), mWidth * 4) != 0;
}

namespace {

std::uint32_t Hash(std::uint32_t x)
{
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

} // namespace

std::vector<float> WhiteNoise(int widthPx, int heightPx, std::uint32_t seed)
{
  std::vector<float> n(static_cast<size_t>(widthPx) * heightPx);
  for (size_t i = 0; i < n.size(); ++i)
  {
    // Each value depends only on the pixel index and the seed, so the same seed always reproduces
    // the same grid.
    const std::uint32_t h = Hash(static_cast<std::uint32_t>(i) * 0x9e3779b9U ^ Hash(seed));
    // The full 32-bit hash range is mapped linearly onto -1..1.
    n[i] = static_cast<float>(h) / 4294967295.0f * 2.0f - 1.0f;
  }
  return n;
}

std::vector<float> BrushedNoise(int widthPx, int heightPx, std::uint32_t seed, double streakPx)
{
  std::vector<float> n = WhiteNoise(widthPx, heightPx, seed);
  BlurHorizontal(n, widthPx, heightPx, streakPx);
  // Blurring shrinks the spread; bring it back to roughly -1..1.
  double sumSq = 0.0;
  for (float v : n) sumSq += static_cast<double>(v) * v;
  const double rms = std::sqrt(sumSq / static_cast<double>(n.size()));
  // The gain brings the RMS to 0.5; e.g. an RMS of 0.1 after blurring gives a gain of 5, and
  // clamping trims the rare values beyond ±1.
  const float gain = rms > 0.0 ? static_cast<float>(0.5 / rms) : 1.0f;
  for (float& v : n) v = std::clamp(v * gain, -1.0f, 1.0f);
  return n;
}

} // namespace velquin::art
