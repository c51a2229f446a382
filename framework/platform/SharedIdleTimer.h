#pragma once

#include <functional>

namespace velquin::platform {

// The framework's 20 ms idle timer where the system offers one (Windows): a single timer for the
// whole process, on the thread that created the first instance (the UI thread), whose every tick
// runs the tick of each registered instance. The first registration starts it, the last one to
// go stops it and removes its window. A modal loop that an instance runs inside its tick (a menu,
// a message box, a file dialog) keeps pumping messages; ticks that arrive meanwhile are dropped,
// for every instance, so idle work never nests.
//
// Where the system has no such timer (Linux: the host's run loop or its idle calls drive the
// framework), a registration does nothing and reports that it is not driven.
class SharedIdleTimerClient
{
public:
  static constexpr unsigned kIntervalMs = 20;

  explicit SharedIdleTimerClient(std::function<void()> tick);
  ~SharedIdleTimerClient();
  SharedIdleTimerClient(const SharedIdleTimerClient&) = delete;
  SharedIdleTimerClient& operator=(const SharedIdleTimerClient&) = delete;

  // True when the system timer calls this client's tick.
  bool Driven() const { return mDriven; }

  // Called by the timer.
  void Tick() const { mTick(); }

private:
  std::function<void()> mTick;
  bool mDriven = false;
};

// The timer's window class (Windows): a message-only window of this class exists exactly while
// one client or more are registered in this module.
const wchar_t* SharedIdleTimerWindowClass();

} // namespace velquin::platform
