#pragma once

#include "framework/graphics/IGraphics.h"

#include "framework/graphics/X11Dialogs.h"
#include "framework/graphics/X11Headers.h"

#include <chrono>
#include <memory>
#include <vector>

namespace velquin {

class X11Cursors;
class X11ErrorTrap;
class X11Surface;

// The editor in an X11 window: a child of the host's window at the editor's size times the draw
// scale, on a display connection of its own. Nothing runs on a thread of ours: the format's
// idle or timer calls (UI thread) hand over to ProcessPlatformEvents, which handles the pointer,
// wheel, keys and exposures and redraws what is dirty, at most at the frame rate. Menus and
// message boxes are drawn in windows of our own, each with a modal loop on this connection.
class IGraphicsX11 final : public IGraphics
{
public:
  // Presses of the left button closer than this in time and space make a double click.
  static constexpr unsigned long kDoubleClickMs = 400;
  static constexpr int kDoubleClickDistancePx = 4;

  IGraphicsX11(IGEditorDelegate& delegate, int width, int height, int fps = 60, float scale = 1.f);
  ~IGraphicsX11() override;

  // parent: the host's X11 window id. False (no drawing context) when the display cannot be
  // opened or the window cannot be created.
  bool OpenWindow(void* parent) override;
  void CloseWindow() override;
  bool ShowsIn(void* parentWindow) const override;
  int PlatformEventFd() const override;
  void ProcessPlatformEvents() override;

  Window GetWindow() const;
  Display* GetDisplay() const { return mDisplay; }
  bool UsesSharedMemory() const;

protected:
  void PlatformResize(int widthPx, int heightPx) override;
  void PlatformSetCursor(ECursor cursor) override;
  void PlatformHideCursor(bool hide, bool lock) override;
  IPopupMenu* PlatformShowPopupMenu(IPopupMenu& menu, const IRECT& bounds) override;
  void PlatformShowMessageBox(const std::string& text, const std::string& caption) override;

private:
  void HandleQueuedEvents();
  void DrawFrameIfDue();
  void HandleEvent(XEvent& event);
  void HandleButtonPress(const XButtonEvent& event);
  void HandleButtonRelease(const XButtonEvent& event);
  void HandleMotion(XMotionEvent& event);
  // True when the editor's window is gone: the loop ends.
  bool HandleEventWhileModal(XEvent& event);
  // What our modal menu and message-box loops need: our connection, window, fonts and scale.
  X11ModalContext MakeModalContext();
  void AddExposed(const XExposeEvent& event);
  void PresentExposed();
  void TakeKeyboardFocusForTextEntry();
  void ApplyCursor();
  double Now() const;
  float ToPoints(int pixels) const { return static_cast<float>(pixels) / GetTotalScale(); }

  Display* mDisplay = nullptr;
  std::unique_ptr<X11ErrorTrap> mErrorTrap;
  std::unique_ptr<X11Surface> mSurface;
  std::unique_ptr<X11Cursors> mCursors;
  std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
  double mLastFrameSeconds = -1.0;
  std::vector<PixelRect> mExposed;
  bool mProcessingEvents = false;
  Window mParentWindow = 0;

  // Double-click detection.
  Time mLastPressTime = 0;
  int mLastPressX = 0, mLastPressY = 0;
  bool mLastPressWasDouble = true; // so that the very first press is a single one

  // Hidden, locked pointer: stays at (mLockX, mLockY) while drags keep arriving as movement
  // of a virtual pointer.
  bool mPointerLocked = false;
  int mLockX = 0, mLockY = 0;
  float mVirtualX = 0.f, mVirtualY = 0.f;
  bool mPointerHidden = false;
  ECursor mCursorShape = ECursor::Arrow;
  bool mHasFocusForEntry = false;
  Window mFocusBeforeEntry = 0;
};

} // namespace velquin
