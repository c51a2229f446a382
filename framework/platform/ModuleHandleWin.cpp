#include "framework/platform/ModuleHandle.h"

#include <windows.h>

namespace {

// Set when the system loads the DLL this object is linked into. A program has no DllMain call:
// there it stays null and the program's own handle stands in.
HINSTANCE gThisModule = nullptr;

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

} // namespace velquin::platform
