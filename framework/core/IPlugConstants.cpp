/*
 * Maps a parameter source number and a format enum to display names.
 */
#include "framework/core/IPlugConstants.h"

namespace velquin {

const char* ParamSourceName(int source)
{
  static const char* const kNames[kNumParamSources] = {
    "Reset", "Host", "Preset", "UI", "Editor Delegate", "Recompile", "Unknown"};
  return source >= 0 && source < kNumParamSources ? kNames[source] : "Unknown";
}

const char* APIName(EAPI api)
{
  switch (api)
  {
    case kAPIVST2: return "VST2";
    case kAPIVST3: return "VST3";
    case kAPIAAX: return "AAX";
  }
  // An EAPI value outside the enum gives an empty string.
  return "";
}

} // namespace velquin
