#pragma once

// What the editor-window tests need around them: a private X server (Xvfb) started and stopped
// by the test process, a host-side connection with a parent window to embed the editor in,
// pointer and keyboard input through the XTest extension, and screenshots read back with
// XGetImage.

#include "framework/graphics/PixelImage.h"
#include "framework/graphics/X11Headers.h"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace velquin::test {

// An Xvfb server on a display number it picks itself; DISPLAY points at it while it runs.
class XvfbServer
{
public:
  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // False (with the reason in Error()) when Xvfb is missing or does not come up in time.
  bool Start();
  void Stop();
  const std::string& DisplayName() const { return mDisplayName; }
  const std::string& Error() const { return mError; }

private:
  pid_t mPid = -1;
  std::string mDisplayName;
  std::string mError;
  std::string mPreviousDisplay;
  bool mHadDisplay = false;
};

// The host's side: its own connection, a top-level window that plays the host's editor frame,
// XTest input and screenshots.
class HostWindow
{
public:
  HostWindow(int width, int height);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  bool Ok() const { return mDisplay && mWindow; }
  bool HasXTest() const { return mHasXTest; }
  Display* GetDisplay() const { return mDisplay; }
  Window GetWindow() const { return mWindow; }
  void* ParentHandle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(mWindow)); }

  // Destroys our window (and with it every window inside), as a host closing its frame does.
  void DestroyWindow();

  // The windows inside ours (the plug-in's editor window, once it is open).
  std::vector<Window> Children() const;
  // Size of any window, as the server has it.
  bool Size(Window window, int& width, int& height) const;

  // Pointer input at window pixel positions (relative to the given window, ours by default).
  void MoveTo(int x, int y, Window relativeTo = 0);
  void MoveToRoot(int rootX, int rootY);
  void Press(unsigned button);
  void Release(unsigned button);
  void Click(int x, int y, unsigned button = 1, Window relativeTo = 0);
  void TypeKey(KeySym keysym);
  void Type(const std::string& text);
  void Sync();

  // The window's content as straight RGBA (alpha 255).
  PixelImage Screenshot(Window window = 0) const;

  // Top-level windows of the server that are mapped, other than ours (menus, message boxes).
  std::vector<Window> OtherTopLevelWindows() const;

private:
  Display* mDisplay = nullptr;
  Window mWindow = 0;
  bool mHasXTest = false;
};

// Runs `pump` (the plug-in's idle) until `done` answers true or the time is up. True when done.
bool PumpUntil(const std::function<void()>& pump, const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
// Runs `pump` for a while: time for events to arrive and frames to be drawn.
void PumpFor(const std::function<void()>& pump, std::chrono::milliseconds duration);

// Channels of a pixel; small differences are tolerated by the callers.
struct Rgb
{
  int r = 0, g = 0, b = 0;
};
Rgb PixelOf(const PixelImage& image, int x, int y);
bool Near(const Rgb& a, const Rgb& b, int tolerance);
// Number of pixels that differ (by more than the tolerance in any channel) inside a rectangle.
int DifferingPixels(const PixelImage& a, const PixelImage& b, int l, int t, int r, int bottom, int tolerance = 8);

} // namespace velquin::test
