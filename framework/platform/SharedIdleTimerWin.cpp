#include "framework/platform/SharedIdleTimer.h"

#include "framework/platform/ModuleHandle.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace velquin::platform {

namespace {

constexpr wchar_t kWindowClass[] = L"IPlugSharedIdleTimer";
constexpr UINT_PTR kTimerId = 1;
// Posted by a thread other than the window's to have the window stop the timer itself: only the
// thread that made a window may destroy it.
constexpr UINT kStopMessage = WM_APP + 1;

// Instances come and go on the UI thread, but hosts are free to do otherwise: the registry is
// guarded anyway. The lock is recursive because a tick may create or destroy instances.
struct Registry
{
  std::recursive_mutex lock;
  std::vector<SharedIdleTimerClient*> clients; // null where a client left during a tick
  HWND window = nullptr;
  DWORD windowThread = 0;
  bool ticking = false;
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

bool HasClients(const Registry& r)
{
  return std::any_of(r.clients.begin(), r.clients.end(), [](const SharedIdleTimerClient* c) { return c != nullptr; });
}

// Caller holds the lock, on the window's thread.
void DestroyTimerWindow(Registry& r)
{
  if (!r.window)
    return;
  KillTimer(r.window, kTimerId);
  DestroyWindow(r.window);
  r.window = nullptr;
  r.windowThread = 0;
  UnregisterClassW(kWindowClass, Module());
}

void RunTick()
{
  Registry& r = TheRegistry();
  const std::lock_guard<std::recursive_mutex> guard(r.lock);
  // A modal loop inside a tick dispatches our timer too: that tick is dropped, not nested.
  if (r.ticking)
    return;
  r.ticking = true;
  // By index: a client may register or leave from inside its tick.
  for (std::size_t i = 0; i < r.clients.size(); ++i)
    if (const SharedIdleTimerClient* client = r.clients[i])
      client->Tick();
  r.ticking = false;
  r.clients.erase(std::remove(r.clients.begin(), r.clients.end(), nullptr), r.clients.end());
  if (r.clients.empty())
    DestroyTimerWindow(r);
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
    const std::lock_guard<std::recursive_mutex> guard(r.lock);
    if (!HasClients(r) && !r.ticking && r.window == window)
      DestroyTimerWindow(r);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Caller holds the lock.
bool StartTimer(Registry& r)
{
  if (r.window)
    return true;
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
  r.window = window;
  r.windowThread = GetCurrentThreadId();
  return true;
}

} // namespace

SharedIdleTimerClient::SharedIdleTimerClient(std::function<void()> tick) : mTick(std::move(tick))
{
  Registry& r = TheRegistry();
  const std::lock_guard<std::recursive_mutex> guard(r.lock);
  if (!StartTimer(r))
    return;
  r.clients.push_back(this);
  mDriven = true;
}

SharedIdleTimerClient::~SharedIdleTimerClient()
{
  if (!mDriven)
    return;
  Registry& r = TheRegistry();
  const std::lock_guard<std::recursive_mutex> guard(r.lock);
  const auto it = std::find(r.clients.begin(), r.clients.end(), this);
  if (it == r.clients.end())
    return;
  if (r.ticking)
  {
    *it = nullptr; // the running tick compacts the list and stops the timer when it was the last
    return;
  }
  r.clients.erase(it);
  if (!r.clients.empty() || !r.window)
    return;
  if (GetCurrentThreadId() == r.windowThread)
    DestroyTimerWindow(r);
  else
    PostMessageW(r.window, kStopMessage, 0, 0);
}

const wchar_t* SharedIdleTimerWindowClass()
{
  return kWindowClass;
}

} // namespace velquin::platform
