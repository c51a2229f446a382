#pragma once

#include "framework/graphics/IInput.h"

#include "framework/graphics/X11Headers.h"

#include <array>

namespace velquin {

// The pointer shapes of one display connection: the cursor font's shapes for the editor's
// cursors and an invisible one for hiding the pointer. Created on first use, freed with it.
class X11Cursors
{
public:
  explicit X11Cursors(Display* display) : mDisplay(display) {}
  ~X11Cursors();
  X11Cursors(const X11Cursors&) = delete;
  X11Cursors& operator=(const X11Cursors&) = delete;

  Cursor Get(ECursor cursor);
  Cursor Invisible();

  // The cursor-font glyph shown for a shape.
  static unsigned int FontShape(ECursor cursor);

private:
  Display* mDisplay;
  std::array<Cursor, 14> mCursors{};
  Cursor mInvisible = 0;
};

} // namespace velquin
