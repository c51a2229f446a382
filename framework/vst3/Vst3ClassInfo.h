#pragma once

#include <string>

#include "framework/core/IPlugConfig.h"
#include "pluginterfaces/base/funknown.h"

namespace velquin::vst3 {

// What the factory tells hosts about the one class it makes.
struct ClassInfo
{
  Steinberg::FUID classId;
  std::string name;
  std::string vendor;
  std::string category;      // "Audio Module Class"
  std::string subCategories; // "Fx|Dynamics"
  std::string version;       // "2.1.15"
  std::string sdkVersion;    // "VST 3.6.13"
};

// The class ID comes from the plug-in's manufacturer and plug-in IDs, so every build of the same
// plug-in has the same one (hosts store it in their projects).
Steinberg::FUID MakeClassId(int mfrID, int uniqueID);

// Names, vendor and version from the plug-in's configuration.
ClassInfo MakeClassInfo(const IPlugConfig& config);

} // namespace velquin::vst3
