#include "framework/platform/SharedIdleTimer.h"

#include "framework/platform/ModuleHandle.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace velquin::platform {

// One registered client. The registry and a running tick share it, so a client that goes while
// its tick runs leaves the tick something valid to return to.
struct SharedIdleTimerClient::Entry
{
  std::function<void()> tick;
  bool registered = true;
  bool running = false;     // its tick is on a stack now
  DWORD runningThread = 0;  // whose
};

namespace {

using Entry = SharedIdleTimerClient::Entry;

constexpr wchar_t kWindowClass[] = L"IPlugSharedIdleTimer";
constexpr UINT_PTR kTimerId = 1;
// Posted by a thread other than the window's when the last client went there: only the thread
// that made a window may destroy it.
constexpr UINT kStopMessage = WM_APP + 1;

struct Registry
{
  std::mutex lock;
  std::condition_variable tickEnded;
  std::vector<std::shared_ptr<Entry>> clients;
  HWND window = nullptr;
  DWORD windowThread = 0;
  int tickDepth = 0; // ticks on the window thread's stack (nested by modal loops)
  // The window keeps the module loaded while it exists: a host may unload the module as soon as
  // its last instance is gone, and that can happen on another thread before the window's own
  // thread has destroyed it.
  std::unique_ptr<ScopedModuleHold> moduleHold;
};

Registry& TheRegistry()
{
  static Registry registry;
  return registry;
}

HINSTANCE Module()
{
  return static_cast<HINSTANCE>(ThisModuleHandle());
}

bool IsOurWindow(HWND window, DWORD thread)
{
  if (!window || !IsWindow(window) || GetWindowThreadProcessId(window, nullptr) != thread)
    return false;
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return lstrcmpW(name, kWindowClass) == 0;
}

// Caller holds the lock. A thread that ends takes its windows with it: the timer is then gone.
void ForgetWindowIfGone(Registry& r)
{
  if (r.window && !IsOurWindow(r.window, r.windowThread))
  {
    r.window = nullptr;
    r.windowThread = 0;
    r.tickDepth = 0;
    r.moduleHold.reset();
  }
}

bool HasRunningTimer(Registry& r)
{
  ForgetWindowIfGone(r);
  return r.window != nullptr;
}

// Caller holds the lock, on the window's thread.
void DestroyTimerWindow(Registry& r)
{
  if (!r.window)
    return;
  const HWND window = r.window;
  r.window = nullptr;
  r.windowThread = 0;
  KillTimer(window, kTimerId);
  DestroyWindow(window);
  UnregisterClassW(kWindowClass, Module());
  r.moduleHold.reset();
}

// A thread that owns a window (top-level, hidden or message-only) runs a message loop: a host's
// UI thread does. A loader thread that owns none would never dispatch the timer's messages.
bool ThreadOwnsAWindow()
{
  const DWORD thread = GetCurrentThreadId();
  bool found = false;
  EnumThreadWindows(
    thread, [](HWND, LPARAM data) -> BOOL { return *reinterpret_cast<bool*>(data) = true, FALSE; },
    reinterpret_cast<LPARAM>(&found));
  for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window && !found;
       window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr))
    found = GetWindowThreadProcessId(window, nullptr) == thread;
  return found;
}

void StopIfUnused(Registry& r);

void RunTick()
{
  Registry& r = TheRegistry();
  std::vector<std::shared_ptr<Entry>> clients;
  {
    const std::lock_guard<std::mutex> guard(r.lock);
    clients = r.clients;
    ++r.tickDepth;
  }
  const DWORD thread = GetCurrentThreadId();
  for (const std::shared_ptr<Entry>& entry : clients)
  {
    {
      const std::lock_guard<std::mutex> guard(r.lock);
      // Gone meanwhile, or its own tick is still on the stack below us (a modal loop inside it).
      if (!entry->registered || entry->running)
        continue;
      entry->running = true;
      entry->runningThread = thread;
    }
    entry->tick();
    {
      const std::lock_guard<std::mutex> guard(r.lock);
      entry->running = false;
      entry->runningThread = 0;
    }
    r.tickEnded.notify_all();
  }
  const std::lock_guard<std::mutex> guard(r.lock);
  --r.tickDepth;
  StopIfUnused(r);
}

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_TIMER && wParam == kTimerId)
  {
    RunTick();
    return 0;
  }
  if (message == kStopMessage)
  {
    Registry& r = TheRegistry();
    const std::lock_guard<std::mutex> guard(r.lock);
    if (r.window == window)
      StopIfUnused(r);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Caller holds the lock, on the thread that is to run the timer.
bool StartTimer(Registry& r)
{
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &TimerWindowProc;
  windowClass.hInstance = Module();
  windowClass.lpszClassName = kWindowClass;
  // A window of the class that is still waiting for its thread to destroy it keeps the class.
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return false;
  HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Module(), nullptr);
  if (!window)
  {
    UnregisterClassW(kWindowClass, Module());
    return false;
  }
  if (!SetTimer(window, kTimerId, SharedIdleTimerClient::kIntervalMs, nullptr))
  {
    DestroyWindow(window);
    UnregisterClassW(kWindowClass, Module());
    return false;
  }
  r.moduleHold = std::make_unique<ScopedModuleHold>();
  r.window = window;
  r.windowThread = GetCurrentThreadId();
  r.tickDepth = 0;
  return true;
}

// Caller holds the lock. The window goes once no client is left and no tick of it is on the
// stack; from another thread it can only be asked to.
void StopIfUnused(Registry& r)
{
  if (!r.clients.empty() || !HasRunningTimer(r))
    return;
  if (GetCurrentThreadId() != r.windowThread)
  {
    PostMessageW(r.window, kStopMessage, 0, 0);
    return;
  }
  if (r.tickDepth == 0)
    DestroyTimerWindow(r);
}

} // namespace

SharedIdleTimerClient::SharedIdleTimerClient(std::function<void()> tick) : mEntry(std::make_shared<Entry>())
{
  mEntry->tick = std::move(tick);
  Registry& r = TheRegistry();
  const std::lock_guard<std::mutex> guard(r.lock);
  r.clients.push_back(mEntry);
  if (!HasRunningTimer(r) && ThreadOwnsAWindow())
    StartTimer(r);
}

SharedIdleTimerClient::~SharedIdleTimerClient()
{
  Registry& r = TheRegistry();
  std::unique_lock<std::mutex> guard(r.lock);
  mEntry->registered = false;
  r.clients.erase(std::remove(r.clients.begin(), r.clients.end(), mEntry), r.clients.end());
  // Its tick running on another thread still uses what the owner is about to destroy.
  const DWORD thread = GetCurrentThreadId();
  r.tickEnded.wait(guard, [&] { return !mEntry->running || mEntry->runningThread == thread; });
  StopIfUnused(r);
}

bool SharedIdleTimerClient::Driven() const
{
  Registry& r = TheRegistry();
  const std::lock_guard<std::mutex> guard(r.lock);
  return mEntry->registered && HasRunningTimer(r);
}

const wchar_t* SharedIdleTimerWindowClass()
{
  return kWindowClass;
}

} // namespace velquin::platform
