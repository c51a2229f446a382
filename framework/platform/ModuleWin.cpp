#include "framework/platform/Module.h"

#include <windows.h>

#include "framework/platform/WideText.h"

namespace velquin::platform {

LoadedModule OpenModule(const std::string& utf8Path, bool keepLoaded)
{
  LoadedModule result;
  wchar_t* wide = Utf8ToWide(utf8Path);
  if (wide)
  {
    // The module's own folder is searched for the DLLs it needs, not the host program's.
    result.handle = LoadLibraryExW(wide, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    FreeWideString(wide);
  }
  if (!result.handle)
  {
    result.error = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return result;
  }
  if (keepLoaded)
  {
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(result.handle), &pinned);
  }
  return result;
}

void* ModuleSymbol(void* handle, const char* name)
{
  return handle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)) : nullptr;
}

void CloseModule(void* handle)
{
  if (handle)
    FreeLibrary(static_cast<HMODULE>(handle));
}

} // namespace velquin::platform
