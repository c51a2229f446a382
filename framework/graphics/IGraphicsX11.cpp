#include "framework/graphics/IGraphicsX11.h"

#include "framework/graphics/ITextEntryControl.h"
#include "framework/graphics/X11Cursors.h"
#include "framework/graphics/X11Dialogs.h"
#include "framework/graphics/X11ErrorTrap.h"
#include "framework/graphics/X11Input.h"
#include "framework/graphics/X11Surface.h"

#include <X11/Xatom.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace velquin {

namespace {

constexpr long kEditorEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                               EnterWindowMask | LeaveWindowMask | KeyPressMask | FocusChangeMask |
                               StructureNotifyMask;

// Rounds of event handling per call: each present waits for the server, and what arrives
// meanwhile is handled in the next round. A few are enough; a pointer that keeps moving must
// not keep us here.
constexpr int kMaxEventRounds = 4;

// A little slack, so that a host timer of exactly one frame period draws every tick.
constexpr double kFrameSlackSeconds = 0.002;

// Hosts that embed through the XEmbed protocol look for this property on the child window.
void AnnounceXEmbed(Display* display, Window window)
{
  const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
  const long data[2] = {0 /* protocol version */, 1 /* mapped */};
  XChangeProperty(display, window, info, info, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(data), 2);
}

} // namespace

IGraphicsX11::IGraphicsX11(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
  : IGraphics(delegate, width, height, fps, scale)
{
}

IGraphicsX11::~IGraphicsX11()
{
  CloseWindow();
}

Window IGraphicsX11::GetWindow() const
{
  return mSurface ? mSurface->GetWindow() : 0;
}

bool IGraphicsX11::UsesSharedMemory() const
{
  return mSurface && mSurface->UsesSharedMemory();
}

double IGraphicsX11::Now() const
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
}

bool IGraphicsX11::OpenWindow(void* parent)
{
  CloseWindow();
  const auto parentWindow = static_cast<Window>(reinterpret_cast<std::uintptr_t>(parent));
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay)
  {
    SetDrawingContextReady(false);
    return false;
  }
  mErrorTrap = std::make_unique<X11ErrorTrap>(mDisplay);
  mSurface = std::make_unique<X11Surface>();
  mCursors = std::make_unique<X11Cursors>(mDisplay);
  const Window where = parentWindow ? parentWindow : DefaultRootWindow(mDisplay);
  mParentWindow = parentWindow;
  if (!mSurface->Create(mDisplay, where, 0, 0, WindowWidth(), WindowHeight(), kEditorEvents, false))
  {
    CloseWindow();
    return false;
  }
  AnnounceXEmbed(mDisplay, mSurface->GetWindow());
  ApplyCursor();
  XMapWindow(mDisplay, mSurface->GetWindow());
  // A parent that is no window (or already gone) fails here, not later.
  if (mErrorTrap->SyncAndCheck())
  {
    mSurface->ForgetDestroyedWindow();
    CloseWindow();
    return false;
  }
  mLastFrameSeconds = -1.0;
  SetDrawingContextReady(true);
  return true;
}

void IGraphicsX11::CloseWindow()
{
  SetDrawingContextReady(false);
  if (!mDisplay)
    return;
  mCursors.reset(); // before the window and the connection they belong to
  mSurface.reset();
  // Requests on a window that the host destroyed fail: the trap takes those errors until the
  // connection is closed.
  XCloseDisplay(mDisplay);
  mDisplay = nullptr;
  mErrorTrap.reset();
  mExposed.clear();
  mPointerLocked = false;
  mPointerHidden = false;
  mHasFocusForEntry = false;
}

bool IGraphicsX11::ShowsIn(void* parentWindow) const
{
  return mSurface && mSurface->GetWindow() != 0 &&
         mParentWindow == static_cast<Window>(reinterpret_cast<std::uintptr_t>(parentWindow));
}

int IGraphicsX11::PlatformEventFd() const
{
  return mDisplay ? ConnectionNumber(mDisplay) : -1;
}

void IGraphicsX11::ProcessPlatformEvents()
{
  // A handler may call the host, which may close the editor from there: the close then tears
  // down the window and connection, and the context goes once this call has returned.
  const EntryScope entry(*this);
  // A host may call again from inside our own work (a nested run loop in a call we make to it):
  // the outer call finishes the pass.
  if (!mDisplay || InModalLoop() || mProcessingEvents)
    return;
  mProcessingEvents = true;
  for (int round = 0; round < kMaxEventRounds && mDisplay; ++round)
  {
    HandleQueuedEvents();
    if (!mDisplay)
      break;
    if (round == 0)
    {
      TakeKeyboardFocusForTextEntry();
      DrawFrameIfDue();
    }
    PresentExposed();
    // Presenting waits for the server; events that arrived meanwhile now sit in Xlib's queue,
    // where the connection's descriptor no longer shows them to a host that watches it.
    if (!mDisplay || XEventsQueued(mDisplay, QueuedAlready) == 0)
      break;
  }
  mProcessingEvents = false;
}

void IGraphicsX11::HandleQueuedEvents()
{
  while (mDisplay && XPending(mDisplay) > 0)
  {
    XEvent event;
    XNextEvent(mDisplay, &event);
    HandleEvent(event);
  }
}

void IGraphicsX11::DrawFrameIfDue()
{
  const double now = Now();
  if (mLastFrameSeconds < 0.0 || now - mLastFrameSeconds >= 1.0 / std::max(FPS(), 1) - kFrameSlackSeconds)
  {
    mLastFrameSeconds = now;
    for (const PixelRect& r : OnTimer(now))
      mExposed.push_back(r);
  }
}

void IGraphicsX11::AddExposed(const XExposeEvent& event)
{
  mExposed.push_back({event.x, event.y, event.x + event.width, event.y + event.height});
}

void IGraphicsX11::PresentExposed()
{
  if (mExposed.empty() || !mSurface)
    return;
  mSurface->Present(GetCanvas(), mExposed);
  mExposed.clear();
}

void IGraphicsX11::HandleEvent(XEvent& event)
{
  if (!mSurface || event.xany.window != mSurface->GetWindow())
    return;
  switch (event.type)
  {
  case DestroyNotify:
    if (event.xdestroywindow.window == mSurface->GetWindow())
      mSurface->ForgetDestroyedWindow();
    break;
  case Expose: AddExposed(event.xexpose); break;
  case ButtonPress: HandleButtonPress(event.xbutton); break;
  case ButtonRelease: HandleButtonRelease(event.xbutton); break;
  case MotionNotify: HandleMotion(event.xmotion); break;
  case LeaveNotify:
    // While a button is held the drag goes on outside; the pointer has not left the editor's use.
    if ((event.xcrossing.state & (Button1Mask | Button2Mask | Button3Mask)) == 0 &&
        event.xcrossing.mode == NotifyNormal)
      OnMouseOut();
    break;
  case KeyPress:
  {
    IKeyPress key = KeyPressFromX11(event.xkey);
    OnKeyDown(key);
    break;
  }
  default: break;
  }
}

void IGraphicsX11::HandleButtonPress(const XButtonEvent& event)
{
  const float x = ToPoints(event.x);
  const float y = ToPoints(event.y);
  if (const int notches = WheelNotchesFromX11Button(event.button))
  {
    OnMouseWheel(x, y, MouseModFromX11(event.state), notches * 120);
    return;
  }
  if (event.button != Button1 && event.button != Button3)
    return;
  const IMouseMod mod = MouseModFromX11(event.state, event.button, true);
  mVirtualX = x;
  mVirtualY = y;
  const bool isDouble = event.button == Button1 && !mLastPressWasDouble &&
                        event.time - mLastPressTime <= kDoubleClickMs &&
                        std::abs(event.x - mLastPressX) <= kDoubleClickDistancePx &&
                        std::abs(event.y - mLastPressY) <= kDoubleClickDistancePx;
  if (event.button == Button1)
  {
    mLastPressTime = event.time;
    mLastPressX = event.x;
    mLastPressY = event.y;
    mLastPressWasDouble = isDouble;
  }
  if (isDouble)
    OnMouseDblClick(x, y, mod);
  else
    OnMouseDown(x, y, mod);
}

void IGraphicsX11::HandleButtonRelease(const XButtonEvent& event)
{
  if (event.button != Button1 && event.button != Button3)
    return;
  const IMouseMod mod = MouseModFromX11(event.state, event.button, false);
  if (mPointerLocked)
    OnMouseUp(mVirtualX, mVirtualY, mod);
  else
    OnMouseUp(ToPoints(event.x), ToPoints(event.y), mod);
}

void IGraphicsX11::HandleMotion(XMotionEvent& event)
{
  // Only the latest position matters: older ones in the queue are dropped.
  XEvent newer;
  while (XCheckTypedWindowEvent(mDisplay, event.window, MotionNotify, &newer))
    event = newer.xmotion;
  const IMouseMod mod = MouseModFromX11(event.state);
  if (mPointerLocked)
  {
    const int dx = event.x - mLockX;
    const int dy = event.y - mLockY;
    if (dx == 0 && dy == 0)
      return; // our own warp back
    mVirtualX += ToPoints(dx);
    mVirtualY += ToPoints(dy);
    XWarpPointer(mDisplay, kX11None, mSurface->GetWindow(), 0, 0, 0, 0, mLockX, mLockY);
    OnMouseMove(mVirtualX, mVirtualY, mod);
    return;
  }
  mVirtualX = ToPoints(event.x);
  mVirtualY = ToPoints(event.y);
  OnMouseMove(mVirtualX, mVirtualY, mod);
}

void IGraphicsX11::TakeKeyboardFocusForTextEntry()
{
  const ITextEntryControl* entry = GetTextEntryControl();
  const bool editing = entry && entry->IsEditing();
  if (editing && !mHasFocusForEntry)
  {
    // A child window gets keys only while it has the focus: the typed value needs them. The
    // host gets its focus back when the entry ends.
    int revertTo = 0;
    XGetInputFocus(mDisplay, &mFocusBeforeEntry, &revertTo);
    XSetInputFocus(mDisplay, mSurface->GetWindow(), RevertToParent, CurrentTime);
    mHasFocusForEntry = true;
  }
  else if (!editing && mHasFocusForEntry)
  {
    mHasFocusForEntry = false;
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(mDisplay, &focus, &revertTo);
    if (focus == mSurface->GetWindow() && mFocusBeforeEntry != mSurface->GetWindow() && mFocusBeforeEntry > PointerRoot)
      XSetInputFocus(mDisplay, mFocusBeforeEntry, RevertToParent, CurrentTime);
    XFlush(mDisplay);
  }
}

void IGraphicsX11::PlatformResize(int widthPx, int heightPx)
{
  if (!mSurface)
    return;
  mSurface->Resize(widthPx, heightPx);
  XFlush(mDisplay);
}

void IGraphicsX11::ApplyCursor()
{
  if (!mSurface || !mCursors)
    return;
  XDefineCursor(mDisplay, mSurface->GetWindow(), mPointerHidden ? mCursors->Invisible() : mCursors->Get(mCursorShape));
  XFlush(mDisplay);
}

void IGraphicsX11::PlatformSetCursor(ECursor cursor)
{
  mCursorShape = cursor;
  ApplyCursor();
}

void IGraphicsX11::PlatformHideCursor(bool hide, bool lock)
{
  mPointerHidden = hide;
  mPointerLocked = false;
  if (hide && lock && mSurface)
  {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned mask = 0;
    if (XQueryPointer(mDisplay, mSurface->GetWindow(), &root, &child, &rootX, &rootY, &mLockX, &mLockY, &mask))
      mPointerLocked = true;
  }
  ApplyCursor();
}

bool IGraphicsX11::HandleEventWhileModal(XEvent& event)
{
  if (!mSurface || event.xany.window != mSurface->GetWindow() || !mSurface->GetWindow())
    return false;
  // Input to the editor waits; its picture stays intact under the menu or box.
  if (event.type == Expose)
  {
    AddExposed(event.xexpose);
    PresentExposed();
  }
  if (event.type == DestroyNotify && event.xdestroywindow.window == mSurface->GetWindow())
  {
    mSurface->ForgetDestroyedWindow();
    mExposed.clear();
    return true;
  }
  return false;
}

X11ModalContext IGraphicsX11::MakeModalContext()
{
  X11ModalContext context;
  context.display = mDisplay;
  context.owner = mSurface->GetWindow();
  context.fonts = &GetFontStore();
  context.fontFamily = GetFontStore().FamilyOrFallback(kDefaultFontFamily);
  context.scale = GetTotalScale();
  context.otherWindowEvent = [this](XEvent& event) { return HandleEventWhileModal(event); };
  return context;
}

IPopupMenu* IGraphicsX11::PlatformShowPopupMenu(IPopupMenu& menu, const IRECT& bounds)
{
  if (!mSurface)
    return nullptr;
  PresentExposed();
  X11ModalContext context = MakeModalContext();
  IPopupMenu* chosen = RunX11PopupMenu(context, menu, bounds.GetScaled(GetTotalScale()));
  // The menu took the release of the click that opened it: the control that opened it must not
  // follow the pointer as if its button were still held.
  ReleaseMouseCapture();
  return chosen;
}

void IGraphicsX11::PlatformShowMessageBox(const std::string& text, const std::string& caption)
{
  if (!mSurface)
    return;
  PresentExposed();
  X11ModalContext context = MakeModalContext();
  RunX11MessageBox(context, text, caption);
}

} // namespace velquin
