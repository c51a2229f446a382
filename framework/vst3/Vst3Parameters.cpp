#include "framework/vst3/Vst3Parameters.h"

#include <cmath>

#include "framework/vst3/Vst3Text.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace velquin::vst3 {

using namespace Steinberg;

void FillParameterInfo(const IParam& param, Vst::ParamID id, Vst::ParameterInfo& info)
{
  info = {};
  info.id = id;
  CopyToString128(param.GetName(), info.title);
  CopyToString128(param.GetName(), info.shortTitle);
  CopyToString128(param.GetLabel(), info.units);
  if (param.Type() == IParam::kTypeDouble || param.GetStep() <= 0.0)
    info.stepCount = 0;
  else
    info.stepCount = static_cast<int32>(std::lround(param.GetRange() / param.GetStep()));
  info.defaultNormalizedValue = param.GetDefault(true);
  info.unitId = Vst::kRootUnitId;
  info.flags = 0;
  if (param.GetCanAutomate())
    info.flags |= Vst::ParameterInfo::kCanAutomate;
  // Enumerated parameters with texts are choices: hosts show them as a list.
  if (param.Type() == IParam::kTypeEnum && param.NDisplayTexts() > 0)
    info.flags |= Vst::ParameterInfo::kIsList;
}

void FillBypassParameterInfo(Vst::ParameterInfo& info)
{
  info = {};
  info.id = kBypassParamId;
  CopyToString128("Bypass", info.title);
  CopyToString128("Bypass", info.shortTitle);
  CopyToString128("", info.units);
  info.stepCount = 1;
  info.defaultNormalizedValue = 0.0;
  info.unitId = Vst::kRootUnitId;
  info.flags = Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass;
}

std::string DisplayTextOfNormalized(const IParam& param, double normalized)
{
  return param.GetDisplay(param.FromNormalized(normalized));
}

bool NormalizedFromText(const IParam& param, const std::string& text, double& normalized)
{
  double value = 0.0;
  if (!param.StringToValue(text.c_str(), value))
    return false;
  normalized = param.ToNormalized(param.Constrain(value));
  return true;
}

std::string BypassDisplayText(double normalized)
{
  return normalized > 0.5 ? "On" : "Off";
}

bool BypassNormalizedFromText(const std::string& text, double& normalized)
{
  if (text == "On" || text == "on" || text == "1")
  {
    normalized = 1.0;
    return true;
  }
  if (text == "Off" || text == "off" || text == "0")
  {
    normalized = 0.0;
    return true;
  }
  return false;
}

} // namespace velquin::vst3
