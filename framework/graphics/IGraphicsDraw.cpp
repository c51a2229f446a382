// Drawing operations and the redraw of dirty regions.
#include "framework/graphics/IGraphics.h"

#include "framework/graphics/ICornerResizerControl.h"
#include "framework/graphics/ITextEntryControl.h"

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

// Bounds the number of passes when drawing reveals areas that grew since the last draw.
constexpr int kMaxDrawPasses = 3;

bool Contains(const PixelRect& outer, const PixelRect& inner)
{
  return inner.Empty() || (inner.l >= outer.l && inner.t >= outer.t && inner.r <= outer.r && inner.b <= outer.b);
}

// Overlapping or touching rectangles become one, so no area is drawn twice in a pass.
std::vector<PixelRect> Merge(std::vector<PixelRect> rects)
{
  bool merged = true;
  while (merged)
  {
    merged = false;
    for (std::size_t i = 0; i < rects.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < rects.size(); ++j)
      {
        const PixelRect& a = rects[i];
        const PixelRect& b = rects[j];
        if (a.l <= b.r && b.l <= a.r && a.t <= b.b && b.t <= a.b)
        {
          rects[i] = a.Union(b);
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
      }
  }
  return rects;
}

} // namespace

PixelRect IGraphics::ToPixels(const IRECT& bounds) const
{
  if (bounds.Empty())
    return {};
  // One pixel of margin covers antialiased edges and glyph overhang.
  return PixelRect{static_cast<int>(std::floor(bounds.L * GetTotalScale())) - 1,
                   static_cast<int>(std::floor(bounds.T * GetTotalScale())) - 1,
                   static_cast<int>(std::ceil(bounds.R * GetTotalScale())) + 1,
                   static_cast<int>(std::ceil(bounds.B * GetTotalScale())) + 1}
    .Intersect(mCanvas.Bounds());
}

void IGraphics::Invalidate(const IRECT& bounds)
{
  if (!bounds.Empty())
    mInvalidated.push_back(bounds);
}

void IGraphics::SetAllControlsDirty()
{
  Invalidate(GetBounds());
  ForEachControl([](IControl& c) { c.mDirty = true; });
}

void IGraphics::AddPainted(const IRECT& bounds)
{
  if (mDrawingControl)
    mDrawingControl->mPaintedBounds = mDrawingControl->mPaintedBounds.Union(bounds);
}

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend* blend)
{
  if (!bitmap.IsValid() || bounds.Empty())
    return;
  // Controls keep their bitmaps until their own rescale; draw them at the current scale anyway.
  const IBitmap scaled = mBitmaps.ForScale(bitmap, GetTotalScale());
  ScaledBitmap& image = *scaled.Image();
  const PixelImage& pixels = image.Frame(std::clamp(frame, 1, image.N()) - 1);

  const int dstX = static_cast<int>(std::lround(bounds.L * GetTotalScale()));
  const int dstY = static_cast<int>(std::lround(bounds.T * GetTotalScale()));
  const int w = std::min(pixels.width, static_cast<int>(std::lround(bounds.R * GetTotalScale())) - dstX);
  const int h = std::min(pixels.height, static_cast<int>(std::lround(bounds.B * GetTotalScale())) - dstY);
  mCanvas.BlitPremultiplied(pixels, 0, 0, w, h, dstX, dstY, blend ? *blend : IBlend());
  AddPainted(IRECT(bounds.L, bounds.T, std::min(bounds.R, bounds.L + static_cast<float>(image.FrameW())),
                   std::min(bounds.B, bounds.T + static_cast<float>(image.FrameH()))));
}

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend)
{
  if (bounds.Empty())
    return;
  mCanvas.FillRect(bounds.L * GetTotalScale(), bounds.T * GetTotalScale(), bounds.R * GetTotalScale(), bounds.B * GetTotalScale(), color,
                   blend ? *blend : IBlend());
  AddPainted(bounds);
}

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds) const
{
  const TextExtent extent = mFonts.Measure(text, str ? str : "");
  bounds = AlignTextBox(text, extent, bounds);
  return extent.width;
}

std::vector<float> IGraphics::MeasureCaretOffsets(const IText& text, std::u32string_view line) const
{
  return mFonts.CaretOffsets(text, line);
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend)
{
  if (!str || !*str)
    return;
  mFonts.Draw(mCanvas, text, str, bounds, GetTotalScale(), blend ? *blend : IBlend());
  AddPainted(AlignTextBox(text, mFonts.Measure(text, str), bounds));
}

void IGraphics::DrawControl(IControl& control)
{
  mDrawingControl = &control;
  control.mPaintedBounds = {};
  control.Draw(*this);
  mDrawingControl = nullptr;
}

std::vector<PixelRect> IGraphics::DrawDirty()
{
  mLastRedrawn.clear();
  // The controls of a detached editor may draw from a plug-in that is gone.
  if (!mDrawingContextReady || IsDetached())
    return {};

  for (int pass = 0; pass < kMaxDrawPasses; ++pass)
  {
    std::vector<PixelRect> regions;
    for (const IRECT& r : mInvalidated)
      regions.push_back(ToPixels(r));
    mInvalidated.clear();
    ForEachControl([&](IControl& c) {
      if (c.mDirty)
      {
        regions.push_back(ToPixels(c.mRECT.Union(c.mPaintedBounds)));
        c.mDirty = false;
      }
    });
    std::erase_if(regions, [](const PixelRect& r) { return r.Empty(); });
    if (regions.empty())
      break;

    for (const PixelRect& region : Merge(std::move(regions)))
    {
      mCanvas.SetClip(region);
      mCanvas.Clear(region, COLOR_BLACK);
      const IRECT clip(region.l / GetTotalScale(), region.t / GetTotalScale(), region.r / GetTotalScale(), region.b / GetTotalScale());
      ForEachControl([&](IControl& c) {
        if (c.IsHidden())
          return;
        const IRECT known = c.mRECT.Union(c.mPaintedBounds);
        if (!known.Intersects(clip))
          return;
        DrawControl(c);
        // Drawing reached beyond what was known to be this control's (a value box appearing
        // over a neighbour): repaint that area too, in the next pass.
        if (!Contains(ToPixels(known), ToPixels(c.mPaintedBounds)))
          Invalidate(c.mPaintedBounds);
      });
      if (mTooltipShown && mTooltipBounds.Intersects(clip))
        DrawTooltip();
      mLastRedrawn.push_back(region);
    }
  }
  mCanvas.SetClip(mCanvas.Bounds());
  return mLastRedrawn;
}

} // namespace velquin
