#include "framework/platform/ModuleHandle.h"

#include <dlfcn.h>

namespace velquin::platform {

namespace {

// Any address inside this module, to find the module by.
void Anchor() {}

} // namespace

ScopedModuleHold::ScopedModuleHold()
{
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&Anchor), &info) || !info.dli_fname)
    return;
  // There is no moment outside the module's code at which a reference could safely be dropped:
  // the module is marked never to be unloaded, which outlasts this reference.
  mModule = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

ScopedModuleHold::~ScopedModuleHold()
{
  if (mModule)
    dlclose(mModule);
}

} // namespace velquin::platform
