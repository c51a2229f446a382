#pragma once

#include <mutex>

namespace velquin::platform {

// The plug-in's DSP lock: the audio thread holds it for one block, other threads only while
// they rebuild the engine. Like an operating-system critical section it may be taken again by
// the thread that holds it: a host that is told of a new latency from inside the lock may
// restart processing (and so reset the engine) before that call returns.
class CriticalSection
{
public:
  void Enter() { mMutex.lock(); }
  void Leave() { mMutex.unlock(); }

  // BasicLockable, for std::lock_guard.
  void lock() { Enter(); }
  void unlock() { Leave(); }

private:
  std::recursive_mutex mMutex;
};

using ScopedLock = std::lock_guard<CriticalSection>;

} // namespace velquin::platform
