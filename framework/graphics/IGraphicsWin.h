#pragma once

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/TooltipWin.h"
#include "framework/graphics/WinInput.h"
#include "framework/graphics/WinModalLoop.h"
#include "framework/graphics/WinSurface.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <vector>

namespace velquin {

// The editor in a Win32 window: a WS_CHILD of the host's window at the editor's size times the
// draw scale, of a class registered in the plug-in's own module. The host's message loop
// delivers its messages on the UI thread; a window timer redraws what is dirty, at most at the
// frame rate, and the format's idle calls (ProcessPlatformEvents) may do the same in between.
// The canvas reaches the screen with GDI, only the areas that changed.
class IGraphicsWin final : public IGraphics
{
public:
  static constexpr UINT_PTR kFrameTimerId = 1;

  IGraphicsWin(IGEditorDelegate& delegate, int width, int height, int fps = 60, float scale = 1.f);
  ~IGraphicsWin() override;

  // parent: the host's HWND. False (no drawing context) when it is no window or ours cannot be
  // created.
  bool OpenWindow(void* parent) override;
  // Also safe after the host destroyed its window (and ours with it).
  void CloseWindow() override;
  bool ShowsIn(void* parentWindow) const override;
  void ProcessPlatformEvents() override;

  // Our window, or null when it is closed or was destroyed with the host's.
  HWND GetHwnd() const { return mHwnd; }

  // Windows of this class that exist now, in this module: for checks that nothing is left.
  static int LiveWindowCount();

protected:
  void PlatformResize(int widthPx, int heightPx) override;
  void PlatformSetCursor(ECursor cursor) override;
  void PlatformHideCursor(bool hide, bool lock) override;
  IPopupMenu* PlatformShowPopupMenu(IPopupMenu& menu, const IRECT& bounds) override;
  void PlatformShowMessageBox(const std::string& text, const std::string& caption) override;
  bool PlatformShowsTooltips() const override { return true; }
  void PlatformRebuildTooltips() override;
  void PlatformUpdateTooltip(const std::string& text) override;
  void* PlatformDialogOwner() const override { return mHwnd; }
  void PlatformModalLoopStarts() override;
  void PlatformModalLoopEnds() override;
  void PlatformEndModalLoops() override;

private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  void OnButtonDown(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnButtonUp(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnMove(WPARAM wParam, LPARAM lParam);
  void OnWheel(WPARAM wParam, LPARAM lParam);
  void OnPaint();
  void DrawFrameIfDue(HDC dc);
  void Present(HDC dc, const std::vector<PixelRect>& areas);
  void UpdateKeyboardFocusForTextEntry();
  void ApplyCursor();
  void ForgetDestroyedWindow();
  double Now() const;
  float ToPoints(int pixels) const { return static_cast<float>(pixels) / GetTotalScale(); }
  static bool AltHeld();

  HWND mHwnd = nullptr;
  bool mHoldsClass = false;
  WinSurface mSurface;
  std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
  double mLastFrameSeconds = -1.0;
  bool mInHandler = false;
  // Our nested loops that run now, innermost last.
  std::vector<std::unique_ptr<WinModalLoop>> mModalLoops;

  bool mTrackingLeave = false;
  int mButtonsDown = 0; // buttons pressed in our window and not yet released
  WheelAccumulator mWheel;
  CharAccumulator mChars;

  // The pointer's latest position in our window, in pixels.
  int mLastX = 0, mLastY = 0;
  // Hidden, locked pointer: it is put back at (mLockX, mLockY) after every movement, which
  // arrives as movement of a virtual pointer.
  bool mPointerHidden = false;
  bool mPointerLocked = false;
  int mLockX = 0, mLockY = 0;
  float mVirtualX = 0.f, mVirtualY = 0.f;
  ECursor mCursorShape = ECursor::Arrow;

  // The system's tooltip window, while tooltips are on and the window exists.
  std::unique_ptr<SystemTooltip> mTooltip;

  bool mHasFocusForEntry = false;
  HWND mFocusBeforeEntry = nullptr;
};

} // namespace velquin
