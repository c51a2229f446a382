#pragma once

#include "framework/graphics/IBlend.h"
#include "framework/graphics/IColor.h"
#include "framework/graphics/PixelImage.h"

#include <cstdint>

namespace velquin {

// The drawing surface of the software renderer: premultiplied RGBA pixels with one clip
// rectangle that every operation respects. Coordinates are canvas pixels.
class Canvas
{
public:
  // Reallocates and clears to transparent; the clip becomes the whole canvas.
  void Resize(int width, int height);

  int Width() const { return mImage.width; }
  int Height() const { return mImage.height; }
  const PixelImage& Pixels() const { return mImage; }

  PixelRect Bounds() const { return {0, 0, mImage.width, mImage.height}; }
  // Limited to the canvas.
  void SetClip(const PixelRect& clip);
  const PixelRect& Clip() const { return mClip; }

  // Sets every pixel of rect (within the clip) to the colour, ignoring what was there.
  void Clear(const PixelRect& rect, const IColor& color);

  // Fractional edges are covered in proportion, so a rectangle between pixels stays crisp.
  void FillRect(float l, float t, float r, float b, const IColor& color, const IBlend& blend);

  // Composites a w x h block of a premultiplied image with its top-left at (dstX, dstY).
  void BlitPremultiplied(const PixelImage& image, int srcX, int srcY, int w, int h, int dstX, int dstY,
                         const IBlend& blend);

  // Composites a coverage mask (one byte per pixel) tinted with a colour; used for glyphs.
  void BlendMask(const std::uint8_t* mask, int maskW, int maskH, int maskStride, int dstX, int dstY,
                 const IColor& color, const IBlend& blend);

  // The straight (not premultiplied) colour of a pixel, for checks and for writing files.
  IColor PixelAt(int x, int y) const;
  PixelImage ToStraightRGBA() const;

private:
  PixelImage mImage;
  PixelRect mClip;
};

} // namespace velquin
