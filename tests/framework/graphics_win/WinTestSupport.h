#pragma once

// What the editor-window tests need around them on Windows: a top-level window of the test's
// that plays the host's editor frame, input as window messages, the message pump that a host's
// UI thread runs, screenshots read back from the window with GDI, and counts of what the process
// holds (windows, GDI objects).

#include "framework/graphics/PixelImage.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace velquin::test {

// False when there is no display for windows (wine without an X server): the tests skip.
bool WindowsCanBeShown(std::string& why);

// The host's top-level window, its client area the given size.
class TestHostWindow
{
public:
  TestHostWindow(int width, int height);
  ~TestHostWindow();
  TestHostWindow(const TestHostWindow&) = delete;
  TestHostWindow& operator=(const TestHostWindow&) = delete;

  bool Ok() const { return mHwnd != nullptr; }
  HWND Hwnd() const { return mHwnd; }
  void* ParentHandle() const { return mHwnd; }

  // As a host closing its frame does: our window and every window inside it go.
  void Destroy();
  void Resize(int width, int height);
  // The windows directly inside ours (the editor's, once it is open).
  std::vector<HWND> Children() const;
  HWND FirstChild() const;

private:
  HWND mHwnd = nullptr;
};

// Client-area size of any window.
bool ClientSize(HWND window, int& width, int& height);

// The window's client area as straight RGBA (alpha 255), read back from its device context.
PixelImage Screenshot(HWND window);

// The message-only window of the plug-in instances' shared idle timer (of any module).
bool IsSharedIdleTimerWindow(HWND window);
// Dispatches every message waiting for this thread, as a host's message loop does. Returns the
// number of WM_TIMER messages among them, but for those of the instances' idle timer.
int DispatchPendingMessages();
// Runs the message loop and `idle` (the plug-in's idle) until `done` or the time is up.
bool PumpUntil(const std::function<void()>& idle, const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
void PumpFor(const std::function<void()>& idle, std::chrono::milliseconds duration);

// Mouse and keyboard as the system delivers them: messages sent to the window (client pixels,
// MK_* flags in `keys`).
void SendMouse(HWND window, UINT message, int x, int y, WPARAM keys = 0);
void SendKey(HWND window, UINT virtualKey);
void SendText(HWND window, const std::string& ascii);

// Windows of this thread: top-level ones, everything inside them, and message-only windows; not
// the system's own helpers that come and go with the thread's windows (the input method's
// default window, the COM apartment's window).
int CountThreadWindows();
// Top-level windows of this thread of the class, front to back.
std::vector<HWND> ThreadWindowsOfClass(const wchar_t* className);
int CountThreadWindowsOfClass(const wchar_t* className);
// The first visible top-level window of this thread of the class ("#32768" menus, "#32770"
// message boxes and dialogs), or null.
HWND TopWindowOfClass(const wchar_t* className);
// GDI objects of this process: as the system counts them, or (wine, which does not) the live
// entries of the GDI handle table. Callers check that it follows a creation of their own.
DWORD GdiObjectCount();

// Channels of a pixel.
struct Rgb
{
  int r = 0, g = 0, b = 0;
};
Rgb PixelOf(const PixelImage& image, int x, int y);
// Pixels inside the rectangle that differ in any channel by more than the tolerance.
int DifferingPixels(const PixelImage& a, const PixelImage& b, int l, int t, int r, int bottom, int tolerance = 0);

} // namespace velquin::test
