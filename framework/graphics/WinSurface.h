#pragma once

#include "framework/graphics/Canvas.h"
#include "framework/graphics/PixelImage.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace velquin {

// Shows areas of the software canvas on a device context with GDI: each area is converted to a
// 32-bit top-down DIB (blue, green, red, unused) and copied with SetDIBitsToDevice. The canvas
// is premultiplied and painted over an opaque background, so its colour channels are shown as
// they are.
class WinSurface
{
public:
  // Copies the areas (canvas pixels, cut to the canvas) to the same places on the device.
  void Present(HDC dc, const Canvas& canvas, const std::vector<PixelRect>& areas);

  // Converts rows of RGBA pixels to the DIB's BGRX words.
  static void ConvertRow(const std::uint8_t* rgba, std::uint32_t* bgrx, int pixels);

private:
  std::vector<std::uint32_t> mScratch;
};

} // namespace velquin
