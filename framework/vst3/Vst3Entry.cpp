// The module's entry points: the plug-in factory that hosts find through GetPluginFactory, and
// the load and unload calls. These are the only symbols the deliverable exports.

#include <atomic>

#include "framework/core/IPlugInstance.h"
#include "framework/vst3/Vst3Factory.h"

#define VELQUIN_EXPORT extern "C" __attribute__((visibility("default")))

VELQUIN_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
  static velquin::vst3::PluginFactory factory(velquin::MakePlugConfig());
  factory.addRef();
  return &factory;
}

namespace {
std::atomic<int> gModuleEntries{0};
}

// Linux hosts call these around loading and unloading the module.
VELQUIN_EXPORT bool ModuleEntry(void*)
{
  ++gModuleEntries;
  return true;
}

VELQUIN_EXPORT bool ModuleExit()
{
  int entries = gModuleEntries.load();
  while (entries > 0 && !gModuleEntries.compare_exchange_weak(entries, entries - 1))
  {
  }
  return entries > 0;
}

// The same pair under the names that hosts of other systems look for.
VELQUIN_EXPORT bool InitDll()
{
  return ModuleEntry(nullptr);
}

VELQUIN_EXPORT bool ExitDll()
{
  return ModuleExit();
}
