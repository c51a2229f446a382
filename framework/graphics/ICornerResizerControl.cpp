/*
 * Implements the corner grip. It starts as a square of side size at the bottom-right of the bounds
 * it was given and moves to the editor's current corner on every rescale or resize. A press asks
 * the context to start a resize gesture. While hovered it swaps the pointer shape, and it restores
 * the saved shape on leaving.
 */
#include "framework/graphics/ICornerResizerControl.h"

#include "framework/graphics/IGraphics.h"

namespace velquin {

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor)
  : IControl(IRECT(graphicsBounds.R - size, graphicsBounds.B - size, graphicsBounds.R, graphicsBounds.B)),
    mSize(size), mInitialGraphicsBounds(graphicsBounds), mColor(color), mMouseOverColor(mouseOverColor),
    mDragColor(dragColor)
{
}

void ICornerResizerControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (GetUI())
    GetUI()->StartResizeGesture();
}

void ICornerResizerControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  // OnMouseOver arrives for every movement, so the flag keeps the diagonal shape itself from being
  // saved as the previous cursor.
  if (!mCursorChanged && GetUI())
  {
    mPrevCursor = GetUI()->SetMouseCursor(ECursor::SizeNWSE);
    mCursorChanged = true;
  }
  IControl::OnMouseOver(x, y, mod);
}

void ICornerResizerControl::OnMouseOut()
{
  if (mCursorChanged && GetUI())
  {
    GetUI()->SetMouseCursor(mPrevCursor);
    mCursorChanged = false;
  }
  IControl::OnMouseOut();
}

void ICornerResizerControl::PlaceInCorner()
{
  if (!GetUI())
    return;
  const IRECT b = GetUI()->GetBounds();
  SetTargetAndDrawRECTs(IRECT(b.R - mSize, b.B - mSize, b.R, b.B));
}

void ICornerResizerControl::OnRescale()
{
  PlaceInCorner();
}

void ICornerResizerControl::OnResize()
{
  PlaceInCorner();
}

void ICornerResizerControl::Draw(IGraphics& g)
{
  const bool dragging = g.GetResizingInProgress();
  // Dragging wins over hover, and hover wins over the resting colour.
  g.FillRect(dragging ? mDragColor : (GetMouseIsOver() ? mMouseOverColor : mColor), mRECT, &mBlend);
}

} // namespace velquin
