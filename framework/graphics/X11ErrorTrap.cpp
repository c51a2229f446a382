#include "framework/graphics/X11ErrorTrap.h"

#include <algorithm>
#include <vector>

namespace velquin {

namespace {

struct Registered
{
  Display* display;
  int traps;
  bool failed;
};

std::vector<Registered>& Connections()
{
  static std::vector<Registered> connections;
  return connections;
}

XErrorHandler gPreviousHandler = nullptr;

int TrapError(Display* display, XErrorEvent* event)
{
  for (Registered& r : Connections())
    if (r.display == display)
    {
      r.failed = true;
      return 0;
    }
  return gPreviousHandler ? gPreviousHandler(display, event) : 0;
}

Registered* Find(Display* display)
{
  auto& connections = Connections();
  const auto found = std::find_if(connections.begin(), connections.end(),
                                  [display](const Registered& r) { return r.display == display; });
  return found == connections.end() ? nullptr : &*found;
}

} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : mDisplay(display)
{
  auto& connections = Connections();
  if (Registered* r = Find(display))
  {
    ++r->traps;
    return;
  }
  if (connections.empty())
    gPreviousHandler = XSetErrorHandler(TrapError);
  connections.push_back({display, 1, false});
}

X11ErrorTrap::~X11ErrorTrap()
{
  auto& connections = Connections();
  if (Registered* r = Find(mDisplay); r && --r->traps > 0)
    return;
  std::erase_if(connections, [this](const Registered& r) { return r.display == mDisplay; });
  if (!connections.empty())
    return;
  // Only our own handler is taken out; one that the host set meanwhile stays.
  const XErrorHandler current = XSetErrorHandler(gPreviousHandler);
  if (current != TrapError)
    XSetErrorHandler(current);
  gPreviousHandler = nullptr;
}

bool X11ErrorTrap::SyncAndCheck()
{
  XSync(mDisplay, False);
  Registered* r = Find(mDisplay);
  if (!r)
    return false;
  const bool failed = r->failed;
  r->failed = false;
  return failed;
}

void X11ErrorTrap::Clear()
{
  if (Registered* r = Find(mDisplay))
    r->failed = false;
}

} // namespace velquin
