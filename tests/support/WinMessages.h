#pragma once

// What the Windows tests of the shared idle timer need: a message pump and a count of the timer's
// windows that belong to this process.

#include "framework/platform/SharedIdleTimer.h"

#include <windows.h>

#include <chrono>
#include <functional>

namespace velquin::test {

// Dispatches the thread's messages until the condition holds or the time is up; returns the
// condition.
inline bool PumpMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (true)
  {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (condition())
      return true;
    if (std::chrono::steady_clock::now() >= end)
      return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// A window of the calling thread, as a host's UI thread has (its main window): the shared idle
// timer starts only on a thread that owns one. Message-only, so that it shows nowhere.
class ScopedThreadWindow
{
public:
  ScopedThreadWindow()
    : mHwnd(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr))
  {
  }
  ~ScopedThreadWindow()
  {
    if (mHwnd)
      DestroyWindow(mHwnd);
  }
  ScopedThreadWindow(const ScopedThreadWindow&) = delete;
  ScopedThreadWindow& operator=(const ScopedThreadWindow&) = delete;

  bool Ok() const { return mHwnd != nullptr; }

private:
  HWND mHwnd;
};

// Other test programs run beside this one under the same wine server, with windows of the same
// class: only ours count.
inline bool OfThisProcess(HWND window)
{
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId();
}

inline int SharedIdleTimerWindowsOfThisProcess()
{
  int count = 0;
  const wchar_t* name = platform::SharedIdleTimerWindowClass();
  for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, name, nullptr); window;
       window = FindWindowExW(HWND_MESSAGE, window, name, nullptr))
    if (OfThisProcess(window))
      ++count;
  return count;
}

} // namespace velquin::test
