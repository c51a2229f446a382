#pragma once

#include <windows.h>

namespace velquin {

// The system's DPI messages (Windows 8.1 and 10), which headers for older systems leave out.
inline constexpr UINT kMessageDpiChanged = 0x02E0;
inline constexpr UINT kMessageDpiChangedAfterParent = 0x02E3;

// Device pixels per point of scale 1 (DPI / 96) as Windows has them. The calls that know about
// per-monitor DPI exist from Windows 10 on and are looked up at run time; older systems answer
// with the system's DPI.

// A window's scale: that of its monitor where the window is per-monitor DPI aware, the system's
// where it is system aware, and 1 where the system scales the window itself (a DPI-unaware host's
// window, and every window inside it).
float WindowDpiScale(HWND window);

// The scale of a window that the calling thread would make now, before there is one: the
// system's DPI as the thread's DPI awareness sees it.
float ThreadDpiScale();

// While it exists the calling thread creates windows in the DPI awareness of the given window:
// a child window must share its parent's.
class ScopedDpiAwarenessOf
{
public:
  explicit ScopedDpiAwarenessOf(HWND window);
  ~ScopedDpiAwarenessOf();
  ScopedDpiAwarenessOf(const ScopedDpiAwarenessOf&) = delete;
  ScopedDpiAwarenessOf& operator=(const ScopedDpiAwarenessOf&) = delete;

private:
  DPI_AWARENESS_CONTEXT mPrevious = nullptr;
};

} // namespace velquin
