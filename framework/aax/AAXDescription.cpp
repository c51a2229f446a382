#include "framework/aax/AAXDescription.h"

#include <cstring>

#include "framework/core/IPlugConstants.h"
#include "framework/core/IPlugProcessor.h"

namespace velquin::aax {

std::string MakeEffectIdentifier(const IPlugConfig& config)
{
  return std::string("com.") + config.mfrName + ".aax." + config.pluginName;
}

uint32_t MakeTypeId(const char* prefix, int channelCount)
{
  if (!prefix || std::strlen(prefix) != 3 || channelCount < 1 || channelCount > 9)
    return 0;
  const char text[5] = {prefix[0], prefix[1], prefix[2], static_cast<char>('0' + channelCount), '\0'};
  return static_cast<uint32_t>(FourCC(text));
}

AAXDescription::AAXDescription(const AAXPlugConfig& config, AAX_CreateProc create)
  : mEffectIdentifier(MakeEffectIdentifier(config.plug))
  , mManufacturerName(config.plug.mfrName)
  , mEffectName(config.plug.pluginName)
  , mMidiNodeName(std::string(config.plug.pluginName) + " Midi")
{
  for (const IOConfig& io : ParseChannelIO(config.plug.channelIOStr))
  {
    AAX_SChannelConfiguration channels{};
    channels.inputChannels = io.NInputChannels();
    channels.outputChannels = io.NOutputChannels();
    channels.nativeTypeId = MakeTypeId(config.nativeTypePrefix, channels.outputChannels);
    channels.audioSuiteTypeId = MakeTypeId(config.audioSuiteTypePrefix, channels.outputChannels);
    mChannelConfigurations.push_back(channels);
  }

  mRecord.effectIdentifier = mEffectIdentifier.c_str();
  mRecord.manufacturerName = mManufacturerName.c_str();
  mRecord.effectName = mEffectName.c_str();
  mRecord.packageVersion = static_cast<uint32_t>(config.plug.vendorVersion);
  mRecord.category = config.category;
  mRecord.manufacturerId = static_cast<uint32_t>(config.plug.mfrID);
  mRecord.productId = static_cast<uint32_t>(config.plug.uniqueID);
  mRecord.numChannelConfigurations = static_cast<int32_t>(mChannelConfigurations.size());
  mRecord.channelConfigurations = mChannelConfigurations.data();
  mRecord.midiNodeName = mMidiNodeName.c_str();
  mRecord.latencySamples = config.plug.latency;
  mRecord.masterBypass = {kMasterBypassIdentifier, "Master Bypass", "bypass", "on"};
  mRecord.apiName = APIName(kAPIAAX);
  mRecord.createEffect = create;
}

} // namespace velquin::aax
