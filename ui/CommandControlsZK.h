#pragma once

#include "framework/graphics/IBitmapBase.h"
#include "framework/graphics/ICornerResizerControl.h"

namespace velquin {

// Sends an editor command to the plug-in: OnParamChange(command, editor, -1).
void SendEditorCommand(IControl& control, int command);

// The resize grip in the editor's bottom-right corner, drawn from a two-frame bitmap (frame 2
// while hovered or resizing). Dragging rescales (or resizes) the editor; whenever the editor
// has been rescaled it sends a command so the plug-in can store the new scale, and a double
// click sends another.
class IBCornerResizerControlZK : public ICornerResizerControl, public IBitmapBase
{
public:
  // Grip modes: 0 size (Ctrl: scale), 1 always size, 2 always scale; other values leave the
  // editor's mode alone, and a negative mode sends no commands.
  IBCornerResizerControlZK(const IRECT& graphicsBounds, const IBitmap& bitmap, int sizeRescaleCommand,
                           int sizeDblClickCommand, int scaleRescaleCommand, int scaleDblClickCommand, int gripMode,
                           float drawOffsetX, float drawOffsetY);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnRescale() override;
  void OnResize() override;
  void Draw(IGraphics& g) override;

private:
  void ApplyGripMode(const IMouseMod& mod);

  int mSizeRescaleCommand;
  int mSizeDblClickCommand;
  int mScaleRescaleCommand;
  int mScaleDblClickCommand;
  int mGripMode;
  float mDrawOffsetX;
  float mDrawOffsetY;
};

// The update icon: a click sends the update-check command; hovering shows frame 2.
class IBUpdateControlZK : public IControl, public IBitmapBase
{
public:
  IBUpdateControlZK(int x, int y, const IBitmap& bitmap, int command);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override {}
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& g) override;
  // The icon's value stays 0: it shows no state.
  void SetValue(double value, int valIdx = 0) override {}

  bool IsHovered() const { return mHovered; }

private:
  int mCommand;
  bool mHovered = false;
};

} // namespace velquin
