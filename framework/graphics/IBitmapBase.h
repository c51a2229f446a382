#pragma once

#include "framework/graphics/IBitmap.h"
#include "framework/graphics/IRECT.h"

namespace velquin {

class IControl;
class IGraphics;

// Mix-in for controls drawn from a filmstrip bitmap: the frame follows the control's value.
class IBitmapBase
{
public:
  explicit IBitmapBase(const IBitmap& bitmap) : mBitmap(bitmap) {}
  virtual ~IBitmapBase() = default;

  // The control whose value and rectangle the frame draw uses; may stay empty for controls
  // that draw their bitmap themselves.
  void AttachIControl(IControl* control) { mControl = control; }

  const IBitmap& GetBitmap() const { return mBitmap; }
  void SetBitmap(const IBitmap& bitmap) { mBitmap = bitmap; }

  // Frame 1 + int(0.5 + (N - 1) x value), limited to 1..N (1 for a single frame), centred in
  // the control's rectangle, with the control's blend.
  void DrawBitmap(IGraphics& g);
  // The frame that a value selects, counted from 1.
  static int FrameForValue(int nFrames, double value);

  // Loads the bitmap again by its resource name for the context's current draw scale.
  void ReloadBitmap(IGraphics& g);

protected:
  IBitmap mBitmap;
  IControl* mControl = nullptr;
};

// The rectangle of a bitmap control placed at (x, y): one frame's size.
IRECT BitmapFrameRect(float x, float y, const IBitmap& bitmap);

} // namespace velquin
