#pragma once

#include <string>

#include "framework/graphics/IColor.h"
#include "framework/graphics/IKnobControls.h"
#include "framework/graphics/IText.h"

namespace velquin {

// The editor's rotary knob: a filmstrip bound to one parameter. While the pointer is over it a
// value box shows the parameter's display text. Vertical drag with a gearing (Shift: ten times
// finer), Ctrl-click to the default, wheel steps (Shift fine, Ctrl coarse; stepped parameters
// move one step), double click to type a value into the box.
class IBKnobMultiControlZK : public IBKnobControl
{
public:
  IBKnobMultiControlZK(int x, int y, int paramIdx, const IBitmap& bitmap, const IText& valueText,
                       const IColor& valueBoxColor, int textEntryLength, double gearing, float rightEdgeOffset);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& g) override;
  void SetValueFromUserInput(double value, int valIdx = 0) override;

  // The value box: as wide and high as text-entry-length zeros in the value style, centred on
  // the knob, whatever text is shown.
  IRECT GetValueTextRect() const;

  bool IsHovered() const { return mHovered; }

private:
  bool mShowUnitLabel = false;
  bool mHovered = false;
  bool mShowValueWhileHovered = true;
  bool mAlwaysShowValue = false;
  bool mFillValueBox = true;
  IColor mValueBoxColor;
  int mValueBoxPlacement = 1; // centred vertically on the knob
  std::string mMeasuringString;
  bool mAlternateWheel = false;
  int mSavedMouseOverIdx = -1;
  float mRightEdgeOffset;
};

} // namespace velquin
