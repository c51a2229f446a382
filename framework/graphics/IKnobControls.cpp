#include "framework/graphics/IKnobControls.h"

#include "framework/graphics/IGraphics.h"

#include <algorithm>

namespace velquin {

IKnobControlBase::IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction, double gearing)
  : IControl(bounds, paramIdx), mDirection(direction), mGearing(gearing)
{
}

void IKnobControlBase::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mMouseDown = true;
  mMouseDragValue = GetValue();
  if (mHideCursorOnDrag && GetUI())
    GetUI()->HideMouseCursor(true, true);
}

void IKnobControlBase::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  mMouseDown = false;
  if (mHideCursorOnDrag && GetUI())
    GetUI()->HideMouseCursor(false, true);
}

void IKnobControlBase::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  const IRECT drag = GetKnobDragBounds();
  const double gearing = mod.S ? mGearing * 10.0 : mGearing;
  if (!(gearing > 0.0))
    return;
  double delta = 0.0;
  if (mDirection == EDirection::Vertical && drag.H() > 0.f)
    delta = dY / (drag.T - drag.B) / gearing; // upward movement raises the value
  else if (mDirection == EDirection::Horizontal && drag.W() > 0.f)
    delta = dX / (drag.R - drag.L) / gearing;
  mMouseDragValue = std::clamp(mMouseDragValue + delta, 0.0, 1.0);
  SetValue(mMouseDragValue);
  SetDirty(true);
}

void IKnobControlBase::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  const double step = mod.S ? 0.001 : 0.01;
  SetValue(GetValue() + d * step);
  SetDirty(true);
}

IBKnobControl::IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
  : IKnobControlBase(BitmapFrameRect(x, y, bitmap), paramIdx, direction, gearing), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

void IBKnobControl::OnRescale()
{
  if (GetUI())
    ReloadBitmap(*GetUI());
}

void IBKnobControl::Draw(IGraphics& g)
{
  DrawBitmap(g);
}

} // namespace velquin
