#include "framework/graphics/WinSurface.h"

namespace velquin {

void WinSurface::ConvertRow(const std::uint8_t* rgba, std::uint32_t* bgrx, int pixels)
{
  for (int x = 0; x < pixels; ++x, rgba += 4)
    bgrx[x] = (std::uint32_t{rgba[0]} << 16) | (std::uint32_t{rgba[1]} << 8) | std::uint32_t{rgba[2]};
}

void WinSurface::Present(HDC dc, const Canvas& canvas, const std::vector<PixelRect>& areas)
{
  if (!dc)
    return;
  for (const PixelRect& requested : areas)
  {
    const PixelRect area = requested.Intersect(canvas.Bounds());
    if (area.Empty())
      continue;
    const int w = area.r - area.l;
    const int h = area.b - area.t;
    mScratch.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
      ConvertRow(canvas.Pixels().Row(area.t + y) + static_cast<std::size_t>(area.l) * 4,
                 mScratch.data() + static_cast<std::size_t>(y) * w, w);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top-down: the first row is the area's top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // The whole small DIB, so that the scan-line arguments mean the same for every orientation.
    SetDIBitsToDevice(dc, area.l, area.t, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                      static_cast<UINT>(h), mScratch.data(), &info, DIB_RGB_COLORS);
  }
  GdiFlush();
}

} // namespace velquin
