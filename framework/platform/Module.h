#pragma once

// Loading a plug-in module (shared library, DLL) and finding its entry points, as hosts do.

#include <string>

namespace velquin::platform {

struct LoadedModule
{
  void* handle = nullptr;
  std::string error; // why loading failed, as the system says it
};

// Loads the module at a UTF-8 path with all its symbols resolved now and kept to itself.
// `keepLoaded` makes unloading a no-op, for modules whose code may still be referred to by
// leftovers (registered thread exits) after the host lets go of them.
LoadedModule OpenModule(const std::string& utf8Path, bool keepLoaded = false);

// The address of an exported symbol, or null.
void* ModuleSymbol(void* handle, const char* name);

void CloseModule(void* handle);

} // namespace velquin::platform
