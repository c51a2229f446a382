/*
 * Builds the class ID and the descriptive strings that the factory reports, all from the plug-in's
 * configuration.
 */
#include "framework/vst3/Vst3ClassInfo.h"

#include "framework/core/IPlugConstants.h"

namespace velquin::vst3 {

Steinberg::FUID MakeClassId(int mfrID, int uniqueID)
{
  // Manufacturer and plug-in code, then two fixed words that mark the VST3 component class.
  return Steinberg::FUID(static_cast<Steinberg::uint32>(mfrID), static_cast<Steinberg::uint32>(uniqueID),
                         static_cast<Steinberg::uint32>(FourCC("VST3")), static_cast<Steinberg::uint32>(FourCC("Comp")));
}

ClassInfo MakeClassInfo(const IPlugConfig& config)
{
  ClassInfo info;
  info.classId = MakeClassId(config.mfrID, config.uniqueID);
  info.name = config.pluginName;
  info.vendor = config.mfrName;
  info.category = "Audio Module Class";
  info.subCategories = "Fx|Dynamics";
  // Cast to unsigned so the shifts below act on the bits rather than on a sign.
  const auto version = static_cast<unsigned>(config.vendorVersion);
  // Major is every bit above bit 15; minor and patch are one byte each, so 0x02010F gives 2.1.15.
  info.version = std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) + "." +
                 std::to_string(version & 0xFF);
  info.sdkVersion = "VST 3.6.13";
  return info;
}

} // namespace velquin::vst3
