#pragma once

#include <atomic>

#include "framework/core/IPlugConfig.h"
#include "framework/vst3/Vst3ClassInfo.h"
#include "pluginterfaces/base/ipluginbase.h"

namespace velquin::vst3 {

// The module's plug-in factory: one class, the plug-in, created through MakePlug under a
// process-wide lock. It lives as long as the module; its reference count only answers the host.
class PluginFactory final : public Steinberg::IPluginFactory3
{
public:
  explicit PluginFactory(const IPlugConfig& config);

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
  Steinberg::int32 PLUGIN_API countClasses() override;
  Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
  Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
  Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid, void** obj) override;
  Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

private:
  ClassInfo mClassInfo;
  std::atomic<Steinberg::int32> mRefCount{1};
};

} // namespace velquin::vst3
