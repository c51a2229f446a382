#pragma once

#include <cstddef>

namespace velquin::platform {

// See CriticalSection.h: the system's critical section, which is re-entrant by design. Its
// storage is opaque here so that <windows.h>, and its macros, stay out of every file that takes
// the lock (CriticalSectionWin.cpp checks the size).
class CriticalSection
{
public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter();
  void Leave();

  // BasicLockable, for std::lock_guard.
  void lock() { Enter(); }
  void unlock() { Leave(); }

  static constexpr std::size_t kStorageBytes = 40;

private:
  alignas(8) unsigned char mStorage[kStorageBytes];
};

} // namespace velquin::platform
