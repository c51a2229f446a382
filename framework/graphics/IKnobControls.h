#pragma once

#include "framework/graphics/IBitmapBase.h"
#include "framework/graphics/IControl.h"

namespace velquin {

enum class EDirection
{
  Vertical,
  Horizontal,
};

inline constexpr double kDefaultKnobGearing = 4.0;

// A knob: dragging along its direction changes the value, the whole range taking `gearing`
// times the knob's extent; Shift makes it ten times finer.
class IKnobControlBase : public IControl
{
public:
  IKnobControlBase(const IRECT& bounds, int paramIdx = kNoParameter, EDirection direction = EDirection::Vertical,
                   double gearing = kDefaultKnobGearing);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;

  // The rectangle whose extent sets the drag travel.
  virtual IRECT GetKnobDragBounds() { return mTargetRECT; }

  double GetGearing() const { return mGearing; }
  void SetGearing(double gearing) { mGearing = gearing; }

protected:
  EDirection mDirection;
  double mGearing;
  bool mHideCursorOnDrag = true;
  bool mMouseDown = false;
  double mMouseDragValue = 0.0; // running value of the current drag
};

// A knob drawn from a filmstrip bitmap placed at (x, y).
class IBKnobControl : public IKnobControlBase, public IBitmapBase
{
public:
  IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction = EDirection::Vertical,
                double gearing = kDefaultKnobGearing);

  void OnRescale() override;
  void Draw(IGraphics& g) override;
};

} // namespace velquin
