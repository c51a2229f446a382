#include "FuzzSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace velquin::fuzz {

Velquin& FuzzPlug()
{
  FuzzHome();
  static const std::unique_ptr<Velquin> plug = std::make_unique<Velquin>(InstanceInfo{kAPIVST2, nullptr});
  return *plug;
}

void CheckParamsInRange(const Velquin& plug)
{
  for (int i = 0; i < plug.NParams(); ++i)
  {
    const IParam* param = plug.GetParam(i);
    const double value = param->Value();
    if (std::isnan(value) || value < param->GetMin() || value > param->GetMax())
    {
      std::fprintf(stderr, "parameter %d out of range: %f\n", i, value);
      std::abort();
    }
  }
}

Settings SettingsOf(const Velquin& plug)
{
  Settings settings;
  for (int i = 0; i < plug.NParams(); ++i)
    settings.values.push_back(plug.GetParam(i)->Value());
  settings.presetName = plug.GetPresetName(0);
  return settings;
}

void CheckUnchanged(const Velquin& plug, const Settings& before, const char* reader)
{
  if (SettingsOf(plug) == before)
    return;
  std::fprintf(stderr, "%s refused its input but changed the settings\n", reader);
  std::abort();
}

} // namespace velquin::fuzz
