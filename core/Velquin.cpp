#include "core/Velquin.h"

#include "core/VelquinConfig.h"

namespace velquin {

Velquin::Velquin(const InstanceInfo& info)
  : IPlugInstance(MakeVelquinConfig(), info)
{
  // Data folder, preset tables and the settings file come first: the parameters and the
  // default preset below rely on them.
  mPlug = this;
  InitPaths();
  mPresetLists.mParamTable = PresetParamTable;
  mParamTable = PresetParamTable;
  mUseParamTable = true;
  mNameAliases = PluginNameAliases;
  mUseNameAliases = true;
  if (ReadIniValue("HasUI", 1) == 0)
    SetHasUI(false);

  // The mirrors start at their defaults (member initialisers); the deferred-work flags are
  // clear and the editor indices unset until the first layout.
  mComputedLatency = IPlugProcessor::GetLatency();

  // The engine for the framework's rate and block size and the start values (1x, short
  // look-ahead); the computed latency follows.
  InitDsp();

  InitParams();

  // The user's default preset of this format, then the editor size it may have stored.
  if (!FormatFolder.empty())
  {
    std::string presetName;
    _LoadPresetXML(*this, FormatFolder + "/default.qvs", presetName, true, false);
  }
  mGuiScale = GetParam(kGuiScale)->Value();

  InstallGraphicsFunctions();
}

Velquin::~Velquin() = default;

IPlugInstance* MakePlug(const InstanceInfo& info)
{
  return new Velquin(info);
}

IPlugConfig MakePlugConfig()
{
  return MakeVelquinConfig();
}

} // namespace velquin
