#include "framework/graphics/IBitmapBase.h"

#include "framework/graphics/IControl.h"
#include "framework/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>

namespace velquin {

int IBitmapBase::FrameForValue(int nFrames, double value)
{
  if (nFrames < 2 || std::isnan(value))
    return 1;
  const double position = 0.5 + (nFrames - 1) * std::clamp(value, -1.0, 2.0);
  return std::clamp(1 + static_cast<int>(position), 1, nFrames);
}

void IBitmapBase::DrawBitmap(IGraphics& g)
{
  if (!mControl || !mBitmap.IsValid())
    return;
  const IRECT frameRect = mControl->GetRECT().GetCentredInside(static_cast<float>(mBitmap.FrameWidth()),
                                                               static_cast<float>(mBitmap.FrameHeight()));
  g.DrawBitmap(mBitmap, frameRect, FrameForValue(mBitmap.N(), mControl->GetValue()), &mControl->GetBlend());
}

void IBitmapBase::ReloadBitmap(IGraphics& g)
{
  if (mBitmap.IsValid())
    mBitmap = g.LoadBitmap(mBitmap.GetResourceName().c_str(), mBitmap.N(), mBitmap.GetFramesAreHorizontal());
}

IRECT BitmapFrameRect(float x, float y, const IBitmap& bitmap)
{
  return IRECT::MakeXYWH(x, y, static_cast<float>(bitmap.FrameWidth()), static_cast<float>(bitmap.FrameHeight()));
}

} // namespace velquin
