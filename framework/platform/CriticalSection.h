#pragma once

#include <mutex>

namespace velquin::platform {

// The plug-in's DSP lock. A plain mutex: the audio thread holds it for one block, other threads
// only while they rebuild the engine.
class CriticalSection
{
public:
  void Enter() { mMutex.lock(); }
  void Leave() { mMutex.unlock(); }

  // BasicLockable, for std::lock_guard.
  void lock() { Enter(); }
  void unlock() { Leave(); }

private:
  std::mutex mMutex;
};

using ScopedLock = std::lock_guard<CriticalSection>;

} // namespace velquin::platform
