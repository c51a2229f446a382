#include "framework/graphics/IGraphicsWin.h"

#include "framework/graphics/ITextEntryControl.h"
#include "framework/graphics/PopupMenuWin.h"
#include "framework/graphics/WinCursors.h"
#include "framework/graphics/WinDpi.h"
#include "framework/graphics/WinWindowClass.h"
#include "framework/platform/WideText.h"

#include <windowsx.h>

#include <algorithm>

namespace velquin {

namespace {

// A little slack, so that a timer of exactly one frame period draws every tick.
constexpr double kFrameSlackSeconds = 0.002;

int gLiveWindows = 0;

} // namespace

IGraphicsWin::IGraphicsWin(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
  : IGraphics(delegate, width, height, fps, scale)
{
}

IGraphicsWin::~IGraphicsWin()
{
  CloseWindow();
}

int IGraphicsWin::LiveWindowCount()
{
  return gLiveWindows;
}

double IGraphicsWin::Now() const
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
}

bool IGraphicsWin::AltHeld()
{
  return GetKeyState(VK_MENU) < 0;
}

bool IGraphicsWin::OpenWindow(void* parent)
{
  CloseWindow();
  const auto parentWindow = static_cast<HWND>(parent);
  if (!parentWindow || !IsWindow(parentWindow))
    return false;
  const LPCWSTR className = WinWindowClass::Acquire(&IGraphicsWin::WindowProc);
  if (!className)
    return false;
  mHoldsClass = true;
  // Ours shares the host window's DPI awareness, as a child must, and so its scale: the monitor's
  // in a per-monitor aware host, the system's in a system-aware one, and 1 in a host that is not
  // DPI aware, whose windows the system scales itself.
  const ScopedDpiAwarenessOf awareness(parentWindow);
  SetScreenScaleFromSystem(WindowDpiScale(parentWindow));
  // WM_NCCREATE stores mHwnd already: the messages sent during creation find us.
  CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, WindowWidth(),
                  WindowHeight(), parentWindow, nullptr, WinWindowClass::Module(), this);
  if (!mHwnd)
  {
    CloseWindow();
    return false;
  }
  SetTimer(mHwnd, kFrameTimerId, static_cast<UINT>(std::max(1, 1000 / std::max(FPS(), 1))), nullptr);
  mLastFrameSeconds = -1.0;
  SetDrawingContextReady(true);
  PlatformRebuildTooltips();
  ResendPlatformTooltip();
  return true;
}

void IGraphicsWin::CloseWindow()
{
  SetDrawingContextReady(false);
  mTooltip.reset();
  if (mHwnd)
  {
    if (GetCapture() == mHwnd)
      ReleaseCapture();
    if (mHasFocusForEntry && GetFocus() == mHwnd && mFocusBeforeEntry && IsWindow(mFocusBeforeEntry))
      SetFocus(mFocusBeforeEntry);
    KillTimer(mHwnd, kFrameTimerId);
    DestroyWindow(mHwnd); // WM_NCDESTROY forgets the handle
    mHwnd = nullptr;
  }
  // Also after the host destroyed its window, and ours with it: only the class is left to let go.
  if (mHoldsClass)
  {
    WinWindowClass::Release();
    mHoldsClass = false;
  }
  ForgetDestroyedWindow();
}

bool IGraphicsWin::ShowsIn(void* parentWindow) const
{
  return mHwnd && IsWindow(mHwnd) && GetParent(mHwnd) == static_cast<HWND>(parentWindow);
}

void IGraphicsWin::PlatformModalLoopStarts()
{
  mModalLoops.push_back(std::make_unique<WinModalLoop>());
  // The system's tooltip would show over the menu or dialog while the pointer rests.
  if (mTooltip)
    mTooltip->Suspend(true);
}

void IGraphicsWin::PlatformModalLoopEnds()
{
  if (!mModalLoops.empty())
    mModalLoops.pop_back();
  if (mModalLoops.empty() && mTooltip)
    mTooltip->Suspend(false);
}

void IGraphicsWin::PlatformEndModalLoops()
{
  for (const auto& loop : mModalLoops)
    loop->End();
}

void IGraphicsWin::ForgetDestroyedWindow()
{
  // Its tooltip window went with it.
  mTooltip.reset();
  mHwnd = nullptr;
  mTrackingLeave = false;
  mButtonsDown = 0;
  mPointerLocked = false;
  mPointerHidden = false;
  mHasFocusForEntry = false;
  mFocusBeforeEntry = nullptr;
  mWheel.Reset();
}

LRESULT CALLBACK IGraphicsWin::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_NCCREATE)
  {
    auto* self = static_cast<IGraphicsWin*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->mHwnd = hwnd;
    ++gLiveWindows;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto* self = reinterpret_cast<IGraphicsWin*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCDESTROY)
  {
    // Destroyed by us, or by the host with its own window: nothing may use the handle from here.
    --gLiveWindows;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (self && self->mHwnd == hwnd)
    {
      // A menu or dialog of ours that it owns would otherwise go on for a window that is gone.
      self->PlatformEndModalLoops();
      self->SetDrawingContextReady(false);
      self->ForgetDestroyedWindow();
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  if (!self || self->mHwnd != hwnd)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  return self->HandleMessage(msg, wParam, lParam);
}

LRESULT IGraphicsWin::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
  // A handler may run a nested loop, or call the host, in which the editor is closed.
  const EntryScope entry(*this);
  const bool wasInHandler = mInHandler;
  mInHandler = true;
  LRESULT result = 0;
  switch (msg)
  {
  case WM_ERASEBKGND: result = 1; break; // every pixel comes from the canvas
  case WM_PAINT: OnPaint(); break;
  case WM_TIMER:
    if (wParam == kFrameTimerId)
    {
      // Drawing calls the controls, which may call the host: the handle is kept for the release.
      const HWND hwnd = mHwnd;
      if (HDC dc = GetDC(hwnd))
      {
        DrawFrameIfDue(dc);
        ReleaseDC(hwnd, dc);
      }
      UpdateKeyboardFocusForTextEntry();
    }
    else
      result = DefWindowProcW(mHwnd, msg, wParam, lParam);
    break;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDBLCLK: OnButtonDown(msg, wParam, lParam); break;
  case WM_LBUTTONUP:
  case WM_RBUTTONUP: OnButtonUp(msg, wParam, lParam); break;
  case WM_MOUSEMOVE: OnMove(wParam, lParam); break;
  case WM_MOUSELEAVE:
    mTrackingLeave = false;
    // While a button is held the drag goes on outside; the pointer has not left the editor's use.
    if (mButtonsDown == 0)
      OnMouseOut();
    break;
  case WM_MOUSEWHEEL: OnWheel(wParam, lParam); break;
  case WM_CAPTURECHANGED:
    // Taken by someone else (a host's window, a system dialog): no release will reach us.
    if (reinterpret_cast<HWND>(lParam) != mHwnd)
      mButtonsDown = 0;
    break;
  case WM_SETCURSOR:
    if (LOWORD(lParam) == HTCLIENT)
    {
      SetCursor(mPointerHidden ? nullptr : SystemCursorFor(mCursorShape));
      result = TRUE;
    }
    else
      result = DefWindowProcW(mHwnd, msg, wParam, lParam);
    break;
  case kMessageDpiChangedAfterParent:
    // The host window moved to a monitor of another DPI (or the user changed the scale).
    SetScreenScaleFromSystem(WindowDpiScale(mHwnd));
    break;
  case kMessageDpiChanged:
    // Top-level windows hear of it with the new DPI; a host may pass its own on to us.
    SetScreenScaleFromSystem(static_cast<float>(LOWORD(wParam)) / 96.f);
    break;
  case WM_GETDLGCODE:
    // Hosts with a dialog manager would keep Tab, Enter and Escape from the text entry.
    result = DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS;
    break;
  case WM_KEYDOWN:
  {
    const EKey key = KeyFromVirtualKey(static_cast<unsigned>(wParam));
    const bool used =
      key != EKey::None &&
      OnKeyDown(IKeyPress("", key, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, AltHeld()));
    UpdateKeyboardFocusForTextEntry();
    result = used ? 0 : DefWindowProcW(mHwnd, msg, wParam, lParam);
    break;
  }
  case WM_CHAR:
  {
    const std::string text = mChars.Add(static_cast<unsigned>(wParam));
    if (!text.empty())
      OnKeyDown(IKeyPress(text, EKey::None, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, AltHeld()));
    break;
  }
  default: result = DefWindowProcW(mHwnd, msg, wParam, lParam); break;
  }
  mInHandler = wasInHandler;
  return result;
}

void IGraphicsWin::OnButtonDown(UINT msg, WPARAM wParam, LPARAM lParam)
{
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  mLastX = x;
  mLastY = y;
  if (mButtonsDown == 0)
    SetCapture(mHwnd); // the drag goes on when the pointer leaves the window
  mButtonsDown = std::min(mButtonsDown + 1, 2);
  mVirtualX = ToPoints(x);
  mVirtualY = ToPoints(y);
  const IMouseMod mod = MouseModFromWin(wParam, AltHeld());
  if (msg == WM_LBUTTONDBLCLK)
    OnMouseDblClick(mVirtualX, mVirtualY, mod);
  else
    OnMouseDown(mVirtualX, mVirtualY, mod);
  if (mHwnd)
    UpdateKeyboardFocusForTextEntry();
}

void IGraphicsWin::OnButtonUp(UINT, WPARAM wParam, LPARAM lParam)
{
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  const IMouseMod mod = MouseModFromWin(wParam, AltHeld());
  if (mPointerLocked)
    OnMouseUp(mVirtualX, mVirtualY, mod);
  else
    OnMouseUp(ToPoints(x), ToPoints(y), mod);
  if (mButtonsDown > 0 && --mButtonsDown == 0 && mHwnd && GetCapture() == mHwnd)
    ReleaseCapture();
  if (mHwnd)
    UpdateKeyboardFocusForTextEntry();
}

void IGraphicsWin::OnMove(WPARAM wParam, LPARAM lParam)
{
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  if (!mTrackingLeave)
  {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = mHwnd;
    mTrackingLeave = TrackMouseEvent(&track) != FALSE;
  }
  const IMouseMod mod = MouseModFromWin(wParam, AltHeld());
  if (mPointerLocked)
  {
    const int dx = x - mLockX;
    const int dy = y - mLockY;
    if (dx == 0 && dy == 0)
      return; // our own move back
    mVirtualX += ToPoints(dx);
    mVirtualY += ToPoints(dy);
    POINT lock{mLockX, mLockY};
    ClientToScreen(mHwnd, &lock);
    SetCursorPos(lock.x, lock.y);
    OnMouseMove(mVirtualX, mVirtualY, mod);
    return;
  }
  mLastX = x;
  mLastY = y;
  mVirtualX = ToPoints(x);
  mVirtualY = ToPoints(y);
  OnMouseMove(mVirtualX, mVirtualY, mod);
}

void IGraphicsWin::OnWheel(WPARAM wParam, LPARAM lParam)
{
  // The wheel's position is on the screen.
  POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(mHwnd, &at);
  const int whole = mWheel.Add(GET_WHEEL_DELTA_WPARAM(wParam));
  if (whole != 0)
    OnMouseWheel(ToPoints(at.x), ToPoints(at.y), MouseModFromWin(GET_KEYSTATE_WPARAM(wParam), AltHeld()), whole);
}

void IGraphicsWin::OnPaint()
{
  const HWND hwnd = mHwnd;
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc)
  {
    // The first picture is drawn here when the window shows before the first timer tick.
    DrawFrameIfDue(dc);
    Present(dc, {PixelRect{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom}});
  }
  EndPaint(hwnd, &ps);
}

void IGraphicsWin::DrawFrameIfDue(HDC dc)
{
  if (!DrawingContextReady())
    return;
  const double now = Now();
  if (mLastFrameSeconds >= 0.0 && now - mLastFrameSeconds < 1.0 / std::max(FPS(), 1) - kFrameSlackSeconds)
    return;
  mLastFrameSeconds = now;
  const std::vector<PixelRect> changed = OnTimer(now);
  Present(dc, changed);
}

void IGraphicsWin::Present(HDC dc, const std::vector<PixelRect>& areas)
{
  if (!areas.empty() && DrawingContextReady())
    mSurface.Present(dc, GetCanvas(), areas);
}

void IGraphicsWin::ProcessPlatformEvents()
{
  const EntryScope entry(*this);
  // The host's message loop brings the window's messages; its idle calls may bring a frame
  // sooner than our timer. Not from inside our own work (a host that idles us from a call we
  // made to it).
  if (!mHwnd || InModalLoop() || mInHandler)
    return;
  mInHandler = true;
  const HWND hwnd = mHwnd;
  if (HDC dc = GetDC(hwnd))
  {
    DrawFrameIfDue(dc);
    ReleaseDC(hwnd, dc);
  }
  UpdateKeyboardFocusForTextEntry();
  mInHandler = false;
}

void IGraphicsWin::UpdateKeyboardFocusForTextEntry()
{
  if (!mHwnd)
    return;
  const ITextEntryControl* entry = GetTextEntryControl();
  const bool editing = entry && entry->IsEditing();
  if (editing && !mHasFocusForEntry)
  {
    // A child window gets keys only while it has the focus: the typed value needs them. The
    // window that had it gets it back when the entry ends.
    mFocusBeforeEntry = GetFocus();
    SetFocus(mHwnd);
    mHasFocusForEntry = true;
  }
  else if (!editing && mHasFocusForEntry)
  {
    mHasFocusForEntry = false;
    if (GetFocus() == mHwnd && mFocusBeforeEntry && mFocusBeforeEntry != mHwnd && IsWindow(mFocusBeforeEntry))
      SetFocus(mFocusBeforeEntry);
    mFocusBeforeEntry = nullptr;
  }
}

void IGraphicsWin::PlatformResize(int widthPx, int heightPx)
{
  if (!mHwnd)
    return;
  SetWindowPos(mHwnd, nullptr, 0, 0, widthPx, heightPx, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The system keeps what the window showed where it still lies; at another scale all of it is old.
  InvalidateRect(mHwnd, nullptr, FALSE);
  if (mTooltip)
    mTooltip->UpdateArea();
}

void IGraphicsWin::PlatformRebuildTooltips()
{
  mTooltip.reset();
  if (TooltipsEnabled() && mHwnd)
    mTooltip = std::make_unique<SystemTooltip>(mHwnd);
  if (mTooltip && !mModalLoops.empty())
    mTooltip->Suspend(true);
}

void IGraphicsWin::PlatformUpdateTooltip(const std::string& text)
{
  if (mTooltip)
    mTooltip->SetText(text);
}

void IGraphicsWin::ApplyCursor()
{
  if (!mHwnd)
    return;
  // Only while the pointer is ours: within our own input handling, or over or captured by us.
  POINT at{};
  const bool ours = mInHandler || GetCapture() == mHwnd || (GetCursorPos(&at) && WindowFromPoint(at) == mHwnd);
  if (ours)
    SetCursor(mPointerHidden ? nullptr : SystemCursorFor(mCursorShape));
}

void IGraphicsWin::PlatformSetCursor(ECursor cursor)
{
  mCursorShape = cursor;
  ApplyCursor();
}

void IGraphicsWin::PlatformHideCursor(bool hide, bool lock)
{
  mPointerHidden = hide;
  mPointerLocked = hide && lock && mHwnd;
  if (mPointerLocked)
  {
    // Where the pointer was last seen in our window: the press that started the drag.
    mLockX = mLastX;
    mLockY = mLastY;
  }
  ApplyCursor();
}

IPopupMenu* IGraphicsWin::PlatformShowPopupMenu(IPopupMenu& menu, const IRECT& bounds)
{
  if (!mHwnd)
    return nullptr;
  // The menu takes the release of the click that opened it: the control that opened it must not
  // follow the pointer as if its button were still held.
  ReleaseMouseCapture();
  if (GetCapture() == mHwnd)
    ReleaseCapture();
  mButtonsDown = 0;
  // Below the control, at its left edge.
  const IRECT scaled = bounds.GetScaled(GetTotalScale());
  POINT at{static_cast<LONG>(scaled.L), static_cast<LONG>(scaled.B)};
  ClientToScreen(mHwnd, &at);
  return ShowSystemPopupMenu(menu, mHwnd, at);
}

void IGraphicsWin::PlatformShowMessageBox(const std::string& text, const std::string& caption)
{
  // A drag in progress must not go on under the box: the release would never reach us.
  ReleaseMouseCapture();
  if (mHwnd && GetCapture() == mHwnd)
    ReleaseCapture();
  mButtonsDown = 0;
  wchar_t* wideText = platform::Utf8ToWide(text);
  wchar_t* wideCaption = platform::Utf8ToWide(caption);
  MessageBoxW(mHwnd, wideText ? wideText : L"", wideCaption ? wideCaption : L"", MB_OK | MB_TASKMODAL);
  platform::FreeWideString(wideText);
  platform::FreeWideString(wideCaption);
}

} // namespace velquin
