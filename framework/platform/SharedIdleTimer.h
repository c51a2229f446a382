#pragma once

#include <functional>
#include <memory>

namespace velquin::platform {

// The framework's 20 ms idle timer where the system offers one (Windows): a single timer for the
// whole process, on a thread that runs a message loop (the host's UI thread), whose every tick
// runs the tick of each registered instance. The first registration from such a thread starts
// it; one made on a thread that owns no window (a host's loader thread) waits for the next from
// a thread that does. The last registration to go stops it and removes its window, and the
// window holds the module loaded while it exists: no host can unload the module under it.
//
// No lock is held while an instance's tick runs. A modal loop that an instance runs inside its
// tick (a menu, a message box, a file dialog) keeps pumping messages: ticks that arrive
// meanwhile run every other instance, never that one again, so an instance's idle work never
// nests and one instance's dialog stops no other's.
//
// Where the system has no such timer (Linux: the host's run loop or its idle calls drive the
// framework), a registration does nothing and reports that it is not driven.
class SharedIdleTimerClient
{
public:
  static constexpr unsigned kIntervalMs = 20;

  explicit SharedIdleTimerClient(std::function<void()> tick);
  // Waits when this client's tick is running on another thread right now; from inside the tick
  // itself (or from a nested loop within it) it returns at once and the tick is not run again.
  ~SharedIdleTimerClient();
  SharedIdleTimerClient(const SharedIdleTimerClient&) = delete;
  SharedIdleTimerClient& operator=(const SharedIdleTimerClient&) = delete;

  // True while the system timer runs this client's tick.
  bool Driven() const;

  struct Entry;

private:
  std::shared_ptr<Entry> mEntry;
};

// The timer's window class (Windows): a message-only window of this class exists exactly while
// the timer runs in this module.
const wchar_t* SharedIdleTimerWindowClass();

} // namespace velquin::platform
