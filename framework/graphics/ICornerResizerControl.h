#pragma once

#include "framework/graphics/IColor.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IInput.h"

namespace velquin {

// The grip in the bottom-right corner of the editor: pressing it starts a resize gesture that
// the graphics context carries out while the pointer moves. Shows the diagonal resize pointer
// while hovered. Attached with IGraphics::AttachCornerResizer.
class ICornerResizerControl : public IControl
{
public:
  ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color = IColor(255, 90, 90, 90),
                        const IColor& mouseOverColor = IColor(255, 160, 160, 160),
                        const IColor& dragColor = IColor(255, 220, 220, 220));

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override {}
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnRescale() override;
  void OnResize() override;
  void Draw(IGraphics& g) override;

  float GetSize() const { return mSize; }

protected:
  // Puts the grip in the corner of the editor's current bounds.
  void PlaceInCorner();

  float mSize;
  bool mCursorChanged = false;
  ECursor mPrevCursor = ECursor::Arrow;
  IRECT mInitialGraphicsBounds;
  IColor mColor;
  IColor mMouseOverColor;
  IColor mDragColor;
};

} // namespace velquin
