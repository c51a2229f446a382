#pragma once

#include "framework/graphics/IBitmapBase.h"
#include "framework/graphics/IControl.h"

namespace velquin {

// A control that steps through a number of states on each click, wrapping to the first. A
// double click counts as a second click.
class ISwitchControlBase : public IControl
{
public:
  ISwitchControlBase(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr,
                     int numStates = 2);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  // Takes the number of states from the parameter's range.
  void OnInit() override;

  int GetNumStates() const { return mNumStates; }

protected:
  int mNumStates;
};

// A switch drawn from a filmstrip bitmap placed at (x, y).
class IBSwitchControl : public ISwitchControlBase, public IBitmapBase
{
public:
  IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter);

  void OnRescale() override;
  void Draw(IGraphics& g) override;
};

} // namespace velquin
