#pragma once

#include <mutex>

namespace velquin::platform {

// See CriticalSection.h.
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

} // namespace velquin::platform
