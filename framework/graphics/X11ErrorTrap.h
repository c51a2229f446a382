#pragma once

#include "framework/graphics/X11Headers.h"

namespace velquin {

// Protocol errors on our own display connections are ours to handle: a host that destroys its
// window before it closes the editor makes every later request on our window fail, and Xlib's
// default handler would end the host's process for that. While at least one connection is
// registered, a process-wide handler records errors of registered connections and passes every
// other error to the handler that was installed before. The handler is taken out again with
// the last connection (if nobody replaced it meanwhile), so no handler points into an unloaded
// plug-in. UI thread only.
class X11ErrorTrap
{
public:
  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Waits until the server has handled every request so far; true when one of them failed
  // since the last call.
  bool SyncAndCheck();
  // Forgets recorded errors.
  void Clear();

private:
  Display* mDisplay;
};

} // namespace velquin
