#include "framework/graphics/X11Cursors.h"

#include <X11/cursorfont.h>

namespace velquin {

X11Cursors::~X11Cursors()
{
  for (Cursor c : mCursors)
    if (c)
      XFreeCursor(mDisplay, c);
  if (mInvisible)
    XFreeCursor(mDisplay, mInvisible);
}

unsigned int X11Cursors::FontShape(ECursor cursor)
{
  switch (cursor)
  {
  case ECursor::Arrow: return XC_left_ptr;
  case ECursor::IBeam: return XC_xterm;
  case ECursor::Wait: return XC_watch;
  case ECursor::Cross: return XC_crosshair;
  case ECursor::UpArrow: return XC_sb_up_arrow;
  // The font has no two-headed diagonals; its corner arrows are what resize grips show.
  case ECursor::SizeNWSE: return XC_bottom_right_corner;
  case ECursor::SizeNESW: return XC_bottom_left_corner;
  case ECursor::SizeWE: return XC_sb_h_double_arrow;
  case ECursor::SizeNS: return XC_sb_v_double_arrow;
  case ECursor::SizeAll: return XC_fleur;
  case ECursor::No: return XC_X_cursor;
  case ECursor::Hand: return XC_hand2;
  case ECursor::AppStarting: return XC_watch;
  case ECursor::Help: return XC_question_arrow;
  }
  return XC_left_ptr;
}

Cursor X11Cursors::Get(ECursor cursor)
{
  auto index = static_cast<std::size_t>(cursor);
  if (index >= mCursors.size())
    index = 0;
  if (!mCursors[index])
    mCursors[index] = XCreateFontCursor(mDisplay, FontShape(cursor));
  return mCursors[index];
}

Cursor X11Cursors::Invisible()
{
  if (!mInvisible)
  {
    static const char kEmpty[1] = {0};
    const Pixmap blank = XCreateBitmapFromData(mDisplay, DefaultRootWindow(mDisplay), kEmpty, 1, 1);
    XColor black{};
    mInvisible = XCreatePixmapCursor(mDisplay, blank, blank, &black, &black, 0, 0);
    XFreePixmap(mDisplay, blank);
  }
  return mInvisible;
}

} // namespace velquin
