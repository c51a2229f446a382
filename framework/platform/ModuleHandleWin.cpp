#include "framework/platform/ModuleHandle.h"

#include <windows.h>

namespace {

// Set when the system loads the DLL this object is linked into. A program has no DllMain call:
// there it stays null and the program's own handle stands in.
HINSTANCE gThisModule = nullptr;

// How long the holding thread may take to get back to a message loop; one that takes longer is
// stuck somewhere, maybe in the module's code, and the module then stays loaded.
constexpr UINT kBackInALoopTimeoutMs = 10000;

struct PendingRelease
{
  HMODULE module;
  HWND sentinel;
};

DWORD WINAPI ReleaseModuleAndExit(LPVOID data)
{
  const PendingRelease release = *static_cast<PendingRelease*>(data);
  delete static_cast<PendingRelease*>(data);
  bool outOfOurCode = true;
  if (release.sentinel)
  {
    // Answered from a message loop, or failed because the thread and its windows are gone.
    DWORD_PTR answer = 0;
    outOfOurCode = SendMessageTimeoutW(release.sentinel, WM_NULL, 0, 0, SMTO_NORMAL, kBackInALoopTimeoutMs, &answer) ||
                   !IsWindow(release.sentinel);
    PostMessageW(release.sentinel, WM_CLOSE, 0, 0);
  }
  if (outOfOurCode)
    FreeLibraryAndExitThread(release.module, 0);
  return 0;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH)
  {
    gThisModule = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

namespace velquin::platform {

void* ThisModuleHandle()
{
  return gThisModule ? gThisModule : GetModuleHandleW(nullptr);
}

ScopedModuleHold::ScopedModuleHold()
{
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ReleaseModuleAndExit),
                          &module))
    return;
  mModule = module;
  // Of a class of the system's: its window procedure is not in this module.
  mSentinel = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

ScopedModuleHold::~ScopedModuleHold()
{
  if (!mModule)
    return;
  auto* release = new PendingRelease{static_cast<HMODULE>(mModule), static_cast<HWND>(mSentinel)};
  if (HANDLE thread = CreateThread(nullptr, 0, &ReleaseModuleAndExit, release, 0, nullptr))
  {
    CloseHandle(thread);
    return;
  }
  // Without a thread the reference stays and the module with it, which harms nothing.
  delete release;
  if (mSentinel)
    DestroyWindow(static_cast<HWND>(mSentinel));
}

} // namespace velquin::platform
