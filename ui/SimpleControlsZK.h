#pragma once

#include <array>
#include <vector>

#include "framework/graphics/IBitmapBase.h"
#include "framework/graphics/IColor.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/ISwitchControls.h"
#include "framework/graphics/ITextControl.h"

namespace velquin {

// A filmstrip switch that steps to its next frame on each click and wraps to the first.
class IBSwitchControlZK : public IBSwitchControl
{
public:
  IBSwitchControlZK(int x, int y, int paramIdx, const IBitmap& bitmap);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& g) override;

  bool IsHovered() const { return mHovered; }

private:
  bool mVisible = true;
  bool mHoverHighlight = false;
  bool mHovered = false;
  IColor mHighlightColor{16, 255, 255, 255};
};

// A passive filmstrip picture: the frame follows the control's value, which is set from
// outside (meter needles, VU labels). Clicks do nothing.
class IBBitmapControlZK : public IControl, public IBitmapBase
{
public:
  IBBitmapControlZK(int x, int y, const IBitmap& bitmap);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override {}
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override {}
  void Draw(IGraphics& g) override;
};

// A row of bitmap buttons bound to one enumerated parameter: button i stands for the real value
// i; frame 2 of a button's bitmap shows the selected one.
class IBRadioButtonsControl : public IControl
{
public:
  struct Button
  {
    IRECT bounds;
    IBitmap bitmap;
  };

  IBRadioButtonsControl(const IRECT& bounds, int paramIdx, std::vector<Button> buttons);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override {}
  void Draw(IGraphics& g) override;

  int NButtons() const { return static_cast<int>(mButtons.size()); }
  const IRECT& ButtonRect(int i) const { return mButtons[static_cast<size_t>(i)].bounds; }

private:
  std::vector<Button> mButtons;
  bool mSelectionOffset = false; // value v selects button v + 1, counted from 1
};

// The three "Meter Mode" buttons IN, GR and OUT.
class IBRadioButtonsControl3 : public IBRadioButtonsControl
{
public:
  IBRadioButtonsControl3(const IRECT& bounds, const std::array<Button, 3>& buttons);
};

// The five "OS Mode" buttons 1x to 16x.
class IBRadioButtonsControl5 : public IBRadioButtonsControl
{
public:
  IBRadioButtonsControl5(const IRECT& bounds, const std::array<Button, 5>& buttons);
};

// A text label that redraws when its text changes (the dB readouts).
class IVTextControlZK : public ITextControl
{
public:
  using ITextControl::ITextControl;

  void SetStr(const char* str) override;
};

// An invisible control that only keeps its parameter's value: an empty rectangle, so the
// pointer never reaches it.
class IVParameterControlHiddenZK : public IControl
{
public:
  IVParameterControlHiddenZK(const IRECT& bounds, int paramIdx) : IControl(bounds, paramIdx) {}

  void Draw(IGraphics& g) override {}
};

} // namespace velquin
