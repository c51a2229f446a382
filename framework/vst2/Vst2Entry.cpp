// The VST2 deliverable's exported entry points. Compiled into each VST2 module (not into the
// wrapper library) because it needs the plug-in's MakePlug.

#include "framework/vst2/IPlugVST2.h"

namespace velquin {

vst2::Effect* CreateVst2Instance(vst2::HostCallback host) noexcept
{
  if (!host)
    return nullptr;
  try
  {
    std::lock_guard lock(InstanceCreationLock());
    InstanceInfo info;
    info.api = kAPIVST2;
    info.hostCallback = reinterpret_cast<void*>(host);
    std::unique_ptr<IPlugInstance> plug(MakePlug(info));
    if (!plug)
      return nullptr;
    plug->InitUnusedPresets();
    auto* wrapper = new IPlugVST2(std::move(plug), host);
    return wrapper->GetEffect();
  }
  catch (...)
  {
    return nullptr; // nothing may cross into the host
  }
}

} // namespace velquin

extern "C" {

__attribute__((visibility("default"))) velquin::vst2::Effect* VSTPluginMain(velquin::vst2::HostCallback host)
{
  return velquin::CreateVst2Instance(host);
}

// Old hosts look for "main"; C++ reserves that name, so the symbol gets it by assembler label.
__attribute__((visibility("default"))) velquin::vst2::Effect* VelquinLegacyVst2Main(velquin::vst2::HostCallback host)
  __asm__("main");
velquin::vst2::Effect* VelquinLegacyVst2Main(velquin::vst2::HostCallback host)
{
  return velquin::CreateVst2Instance(host);
}

} // extern "C"
