/*
 * Runs a private Xvfb server and drives it from a test-side X connection. XvfbServer::Start spawns
 * Xvfb, learns its display number through a pipe and points DISPLAY at it; HostWindow's
 * constructor opens whatever DISPLAY names, so the server must be started before any HostWindow is
 * built. HostWindow owns one mapped top-level window, injects pointer and key input through XTest,
 * syncing after each step so the server has handled it, and reads window pixels back as RGBA
 * images. The free functions call a caller-supplied pump with short sleeps and compare images
 * pixel by pixel within a per-channel tolerance.
 */
#include "X11TestSupport.h"

#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <thread>
#include <vector>

// Passed to posix_spawn so Xvfb inherits the test process's environment unchanged.
extern char** environ;

namespace velquin::test {

namespace {

// Total time Start waits for the server to report its display number, spread over 100 ms poll
// slices.
constexpr int kStartTimeoutMs = 15000;

// Returns the first executable candidate; an empty result is how Start recognises that Xvfb is
// absent.
std::string FindXvfb()
{
  for (const char* candidate : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
    if (access(candidate, X_OK) == 0)
      return candidate;
  return {};
}

} // namespace

// --- XvfbServer ---

XvfbServer::~XvfbServer()
{
  // Stop's pid guard makes this a no-op after a failed Start or an explicit Stop.
  Stop();
}

bool XvfbServer::Start()
{
  const std::string xvfb = FindXvfb();
  if (xvfb.empty())
  {
    mError = "Xvfb is not installed";
    return false;
  }
  // Neither end is close-on-exec, so both are inherited by the child; the read end is closed in
  // the child below and the write end in the parent after spawning.
  int pipeFds[2];
  if (pipe(pipeFds) != 0)
  {
    mError = "no pipe";
    return false;
  }
  // The server picks a free display number itself and writes it to this descriptor once it
  // accepts connections: no guessing, no race with other tests starting servers.
  const std::string fdText = std::to_string(pipeFds[1]);
  // -terminate: the server ends with its last client, so that a test process that dies without
  // stopping it leaves no server behind.
  std::vector<std::string> args{xvfb,     "-displayfd", fdText, "-screen", "0", "2400x1200x24", "-nolisten", "tcp",
                                "-terminate"};
  // Pointers into the strings of args, which must stay alive until posix_spawn returns; the
  // trailing nullptr ends the argument list.
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // posix_spawn returns an error number rather than setting errno, so only zero means success.
  const int spawned = posix_spawn(&mPid, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Without closing the parent's copy of the write end, a server that dies early would never
  // produce end-of-file and the loop would run to the deadline.
  close(pipeFds[1]);
  if (spawned != 0)
  {
    close(pipeFds[0]);
    mPid = -1;
    mError = "Xvfb could not be started";
    return false;
  }

  std::string number;
  pollfd pfd{pipeFds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (std::chrono::steady_clock::now() < deadline)
  {
    // Short slices keep the deadline checked even when nothing arrives.
    const int ready = poll(&pfd, 1, 100);
    if (ready < 0)
      break;
    if (ready == 0)
      continue;
    char c = 0;
    // A return of 0 (the server exited and closed its end) or an error stops reading.
    if (read(pipeFds[0], &c, 1) != 1)
      break;
    if (c == '\n')
      break;
    number += c;
  }
  close(pipeFds[0]);
  if (number.empty())
  {
    mError = "Xvfb did not report a display";
    Stop();
    return false;
  }
  // For example a report of "3\n" collects "3" and gives ":3".
  mDisplayName = ":" + number;
  // The earlier value is saved before being overwritten so Stop can put it back.
  if (const char* previous = std::getenv("DISPLAY"))
  {
    mHadDisplay = true;
    mPreviousDisplay = previous;
  }
  setenv("DISPLAY", mDisplayName.c_str(), 1);
  return true;
}

void XvfbServer::Stop()
{
  // mPid is -1 before Start, after a failed spawn and after an earlier Stop, so repeated calls do
  // nothing.
  if (mPid <= 0)
    return;
  kill(mPid, SIGTERM);
  int status = 0;
  // Reaps the child so no zombie is left and the server is gone before DISPLAY is restored.
  waitpid(mPid, &status, 0);
  mPid = -1;
  if (mHadDisplay)
    setenv("DISPLAY", mPreviousDisplay.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

// --- HostWindow ---

HostWindow::HostWindow(int width, int height)
{
  // Connects to whatever DISPLAY names, normally the server set up by XvfbServer::Start. On
  // failure mWindow stays 0 and Ok() reports false.
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay)
    return;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  mHasXTest = XTestQueryExtension(mDisplay, &eventBase, &errorBase, &major, &minor) != 0;
  const int screen = DefaultScreen(mDisplay);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(mDisplay, screen);
  // StructureNotifyMask is what lets the wait below see MapNotify.
  attributes.event_mask = StructureNotifyMask;
  mWindow = XCreateWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWEventMask, &attributes);
  XMapWindow(mDisplay, mWindow);
  XEvent event;
  // Other structure events are discarded until the map has happened, so the window is viewable
  // before any test draws into it or captures it.
  do
    XWindowEvent(mDisplay, mWindow, StructureNotifyMask, &event);
  while (event.type != MapNotify);
  XSync(mDisplay, False);
}

HostWindow::~HostWindow()
{
  if (!mDisplay)
    return;
  // mWindow is 0 after DestroyWindow, so the window is never destroyed twice.
  if (mWindow)
    XDestroyWindow(mDisplay, mWindow);
  XCloseDisplay(mDisplay);
}

void HostWindow::DestroyWindow()
{
  if (!mWindow)
    return;
  XDestroyWindow(mDisplay, mWindow);
  mWindow = 0;
  Sync();
}

std::vector<Window> HostWindow::Children() const
{
  std::vector<Window> result;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // XQueryTree lists children bottom to top in stacking order; the list is copied before XFree
  // releases it.
  if (XQueryTree(mDisplay, mWindow, &root, &parent, &children, &count))
  {
    result.assign(children, children + count);
    if (children)
      XFree(children);
  }
  return result;
}

std::vector<Window> HostWindow::OtherTopLevelWindows() const
{
  std::vector<Window> result;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count))
  {
    for (unsigned i = 0; i < count; ++i)
    {
      XWindowAttributes attributes{};
      // Windows that vanished between the query and this call fail XGetWindowAttributes and are
      // skipped, as are unmapped or not-yet-viewable ones.
      if (children[i] != mWindow && XGetWindowAttributes(mDisplay, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        result.push_back(children[i]);
    }
    if (children)
      XFree(children);
  }
  return result;
}

bool HostWindow::Size(Window window, int& width, int& height) const
{
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(mDisplay, window, &attributes))
    return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

void HostWindow::MoveTo(int x, int y, Window relativeTo)
{
  int rootX = 0, rootY = 0;
  Window child = 0;
  // XTest motion takes root coordinates, so the window-relative point is translated first; a
  // relativeTo of 0 means our own window.
  XTranslateCoordinates(mDisplay, relativeTo ? relativeTo : mWindow, DefaultRootWindow(mDisplay), x, y, &rootX,
                        &rootY, &child);
  MoveToRoot(rootX, rootY);
}

void HostWindow::MoveToRoot(int rootX, int rootY)
{
  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), rootX, rootY, CurrentTime);
  Sync();
}

void HostWindow::Press(unsigned button)
{
  // The sync after each fake event means the server has processed it before the call returns.
  XTestFakeButtonEvent(mDisplay, button, True, CurrentTime);
  Sync();
}

void HostWindow::Release(unsigned button)
{
  XTestFakeButtonEvent(mDisplay, button, False, CurrentTime);
  Sync();
}

void HostWindow::Click(int x, int y, unsigned button, Window relativeTo)
{
  MoveTo(x, y, relativeTo);
  Press(button);
  Release(button);
}

void HostWindow::TypeKey(KeySym keysym)
{
  // A press and a release of the same keycode, with no modifier keys pressed.
  const KeyCode code = XKeysymToKeycode(mDisplay, keysym);
  XTestFakeKeyEvent(mDisplay, code, True, CurrentTime);
  XTestFakeKeyEvent(mDisplay, code, False, CurrentTime);
  Sync();
}

void HostWindow::Type(const std::string& text)
{
  // Going through unsigned char keeps bytes above 127 positive: a byte of 0xE9 is -23 as a signed
  // char but becomes keysym 233.
  for (char c : text)
    TypeKey(static_cast<KeySym>(static_cast<unsigned char>(c))); // Latin-1 keysyms are the characters
}

void HostWindow::Sync()
{
  XSync(mDisplay, False);
}

PixelImage HostWindow::Screenshot(Window window) const
{
  // A window of 0 means our own; a size query failing for a destroyed window gives an empty image.
  const Window target = window ? window : mWindow;
  int w = 0, h = 0;
  if (!Size(target, w, h))
    return {};
  XImage* image = XGetImage(mDisplay, target, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                            ZPixmap);
  if (!image)
    return {};
  PixelImage result(w, h);
  // Each channel is isolated by its mask and shifted down by the mask's trailing zeros: with
  // red_mask 0xFF0000, rs is 16 and pixel 0x336699 yields red 0x33.
  const int rs = std::countr_zero(image->red_mask);
  const int gs = std::countr_zero(image->green_mask);
  const int bs = std::countr_zero(image->blue_mask);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      const unsigned long p = XGetPixel(image, x, y);
      std::uint8_t* d = result.Row(y) + static_cast<std::size_t>(x) * 4;
      d[0] = static_cast<std::uint8_t>((p & image->red_mask) >> rs);
      d[1] = static_cast<std::uint8_t>((p & image->green_mask) >> gs);
      d[2] = static_cast<std::uint8_t>((p & image->blue_mask) >> bs);
      // XGetImage carries no alpha here, so every pixel is opaque.
      d[3] = 255;
    }
  XDestroyImage(image);
  return result;
}

// --- Pumping and pixels ---

bool PumpUntil(const std::function<void()>& pump, const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;)
  {
    // The pump always runs at least once, and done is checked before the deadline so a condition
    // met on the last pass still counts as success.
    pump();
    if (done())
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PumpFor(const std::function<void()>& pump, std::chrono::milliseconds duration)
{
  // done never answers true, so this pumps until the duration has passed; the false result carries
  // no meaning.
  PumpUntil(pump, [] { return false; }, duration);
}

Rgb PixelOf(const PixelImage& image, int x, int y)
{
  // Outside the image every channel is -1, so two images that both lack a pixel compare as equal.
  if (x < 0 || y < 0 || x >= image.width || y >= image.height)
    return {-1, -1, -1};
  const std::uint8_t* p = image.Row(y) + static_cast<std::size_t>(x) * 4;
  return {p[0], p[1], p[2]};
}

bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The rectangle is half-open: rows t to bottom-1 and columns l to r-1.
int DifferingPixels(const PixelImage& a, const PixelImage& b, int l, int t, int r, int bottom, int tolerance)
{
  int count = 0;
  for (int y = t; y < bottom; ++y)
    for (int x = l; x < r; ++x)
      if (!Near(PixelOf(a, x, y), PixelOf(b, x, y), tolerance))
        ++count;
  return count;
}

} // namespace velquin::test
