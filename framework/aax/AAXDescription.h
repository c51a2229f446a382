#pragma once

#include <string>
#include <vector>

#include "framework/aax/AAXStandIn.h"
#include "framework/core/IPlugConfig.h"

namespace velquin::aax {

// What the plug-in adds to its common configuration for AAX hosts.
struct AAXPlugConfig
{
  IPlugConfig plug;
  uint32_t category = 0;
  // Type IDs are these three characters followed by the configuration's channel count digit:
  // "IEF" gives 'IEF1' for mono and 'IEF2' for stereo.
  const char* nativeTypePrefix = "";
  const char* audioSuiteTypePrefix = "";
};

// Supplied by the plug-in, beside MakePlug.
AAXPlugConfig MakeAAXPlugConfig();

// The description record together with the storage its texts and arrays point into.
class AAXDescription
{
public:
  AAXDescription(const AAXPlugConfig& config, AAX_CreateProc create);
  AAXDescription(const AAXDescription&) = delete;
  AAXDescription& operator=(const AAXDescription&) = delete;

  const AAX_SEffectDescription& Record() const { return mRecord; }

private:
  std::string mEffectIdentifier;
  std::string mManufacturerName;
  std::string mEffectName;
  std::string mMidiNodeName;
  std::vector<AAX_SChannelConfiguration> mChannelConfigurations;
  AAX_SEffectDescription mRecord{};
};

// "com." + manufacturer name + ".aax." + plug-in name.
std::string MakeEffectIdentifier(const IPlugConfig& config);
// The prefix's three characters and the channel count as one decimal digit; 0 when the prefix
// is not three characters or the count is not 1 to 9.
uint32_t MakeTypeId(const char* prefix, int channelCount);

inline constexpr const char* kMasterBypassIdentifier = "MasterBypassID";

} // namespace velquin::aax
