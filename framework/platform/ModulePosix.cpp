#include "framework/platform/Module.h"

#include <dlfcn.h>

namespace velquin::platform {

LoadedModule OpenModule(const std::string& utf8Path, bool keepLoaded)
{
  LoadedModule result;
  result.handle = dlopen(utf8Path.c_str(), RTLD_NOW | RTLD_LOCAL | (keepLoaded ? RTLD_NODELETE : 0));
  if (!result.handle)
  {
    const char* reason = dlerror();
    result.error = reason ? reason : "unknown error";
  }
  return result;
}

void* ModuleSymbol(void* handle, const char* name)
{
  return handle ? dlsym(handle, name) : nullptr;
}

void CloseModule(void* handle)
{
  if (handle)
    dlclose(handle);
}

} // namespace velquin::platform
