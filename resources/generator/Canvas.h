// An RGBA drawing surface laid out in points, stored as premultiplied floats at a fixed
// pixel density, with the few paint and effect operations the artwork uses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Path.h"
#include "Raster.h"

namespace velquin::art {

// Straight (not premultiplied) colour, components 0..1, sRGB as designers pick them.
struct Rgba
{
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

Rgba Hex(std::uint32_t rgb, float alpha = 1.0f);
Rgba Mix(Rgba from, Rgba to, double t);
Rgba WithAlpha(Rgba c, float alpha);
Rgba Lighten(Rgba c, double amount); // towards white, 0..1
Rgba Darken(Rgba c, double amount);  // towards black, 0..1

struct ColourStop
{
  double at;
  Rgba colour;
};

// A paint gives the colour at a point (editor points, relative to the canvas origin).
using Paint = std::function<Rgba(double x, double y)>;

Paint Solid(Rgba colour);
Paint LinearGradient(Point from, Point to, std::vector<ColourStop> stops);
Paint RadialGradient(Point centre, double radius, std::vector<ColourStop> stops);
// Stops over the dial angle around `centre`, 0..360 clockwise from twelve o'clock.
Paint ConicGradient(Point centre, std::vector<ColourStop> stops);
Rgba SampleStops(const std::vector<ColourStop>& stops, double t);

class Canvas
{
public:
  Canvas(double widthPt, double heightPt, double pixelsPerPoint = 2.0);

  int WidthPx() const { return mWidth; }
  int HeightPx() const { return mHeight; }
  double WidthPt() const { return mWidth / mScale; }
  double HeightPt() const { return mHeight / mScale; }
  double PixelsPerPoint() const { return mScale; }

  Mask MaskOf(const Path& path, FillRule rule = FillRule::kNonZero) const;

  void Fill(const Path& path, const Paint& paint, double opacity = 1.0,
            FillRule rule = FillRule::kNonZero);
  void FillMask(const Mask& mask, const Paint& paint, double opacity = 1.0);
  // Shadow cast by the shape: its outline offset and blurred (blur in points).
  void DropShadow(const Path& path, Point offset, double blurPt, Rgba colour);
  // Shadow inside the shape, as if its rim stood above it.
  void InnerShadow(const Path& path, Point offset, double blurPt, Rgba colour);
  // Soft light around and over the shape.
  void Glow(const Path& path, double blurPt, Rgba colour);

  // Multiplies brightness by 1 + amount * n, n being a noise value per pixel in -1..1, where
  // the mask covers. Keeps alpha.
  void Texture(const std::vector<float>& noise, const Mask& where, double amount);

  // Source-over composite of `source` with its top left at pixel (xPx, yPx).
  void Draw(const Canvas& source, int xPx, int yPx, double opacity = 1.0);
  // Plain copy of `source` into this canvas at pixel (xPx, yPx).
  void Copy(const Canvas& source, int xPx, int yPx);
  // Copy of a pixel region of this canvas as a new canvas.
  Canvas Crop(int xPx, int yPx, int widthPx, int heightPx) const;
  // Multiplies every pixel's alpha by the mask (cuts the canvas to a shape).
  void ClipTo(const Mask& mask);

  Rgba PixelAt(int xPx, int yPx) const; // straight colour
  void SetPixel(int xPx, int yPx, Rgba colour);
  bool WritePng(const std::string& file) const;

private:
  struct Premultiplied
  {
    float r, g, b, a;
  };
  Premultiplied& At(int x, int y) { return mPixels[static_cast<size_t>(y) * mWidth + x]; }
  const Premultiplied& At(int x, int y) const
  {
    return mPixels[static_cast<size_t>(y) * mWidth + x];
  }
  void Blend(int x, int y, Rgba colour, float coverage);

  int mWidth;
  int mHeight;
  double mScale;
  std::vector<Premultiplied> mPixels;
};

// Deterministic noise in -1..1 for a pixel grid.
std::vector<float> WhiteNoise(int widthPx, int heightPx, std::uint32_t seed);
// Long horizontal streaks, as brushed metal shows.
std::vector<float> BrushedNoise(int widthPx, int heightPx, std::uint32_t seed, double streakPx);

} // namespace velquin::art
