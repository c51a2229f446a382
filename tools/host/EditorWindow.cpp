#include "tools/host/EditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace velquin::host {

namespace {

constexpr auto kIdlePeriod = std::chrono::milliseconds(10);

// Follows the editor's size requests with the window; passes everything else on.
class ResizeFollower final : public HostListener
{
public:
  ResizeFollower(Display* display, Window window) : mDisplay(display), mWindow(window) {}

  void OnResizeRequest(int width, int height) override
  {
    if (width <= 0 || height <= 0)
      return;
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(mDisplay);
  }

private:
  Display* mDisplay;
  Window mWindow;
};

class DisplayConnection
{
public:
  DisplayConnection() : mDisplay(XOpenDisplay(nullptr)) {}
  ~DisplayConnection()
  {
    if (mDisplay)
      XCloseDisplay(mDisplay);
  }
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;
  Display* Get() const { return mDisplay; }

private:
  Display* mDisplay;
};

} // namespace

void RunEditorWindow(HostedPlugin& plugin, const std::string& title, double seconds)
{
  int width = 0, height = 0;
  if (!plugin.EditorSize(width, height))
    throw HostError("the plug-in has no editor");
  const DisplayConnection connection;
  Display* display = connection.Get();
  if (!display)
    throw HostError("no X display to show the editor on (is DISPLAY set?)");

  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.event_mask = StructureNotifyMask;
  const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWEventMask, &attributes);
  XStoreName(display, window, title.c_str());
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  XMapWindow(display, window);
  XSync(display, False);

  ResizeFollower follower(display, window);
  plugin.SetListener(&follower);
  if (!plugin.OpenEditor(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window))))
  {
    plugin.SetListener(nullptr);
    XDestroyWindow(display, window);
    throw HostError("the plug-in did not open its editor");
  }

  const auto start = std::chrono::steady_clock::now();
  bool open = true;
  while (open)
  {
    while (XPending(display) > 0)
    {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
        open = false;
      if (event.type == DestroyNotify && event.xdestroywindow.window == window)
        open = false;
    }
    plugin.EditorIdle();
    if (seconds > 0.0 && std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(seconds))
      open = false;
    std::this_thread::sleep_for(kIdlePeriod);
  }
  plugin.CloseEditor();
  plugin.SetListener(nullptr);
  XDestroyWindow(display, window);
  XSync(display, False);
}

const char* Vst3EditorPlatformType()
{
  return "X11EmbedWindowID";
}

} // namespace velquin::host
