#pragma once

// A VST3 module's description (Contents/Resources/moduleinfo.json of its bundle), from which
// hosts learn the module's classes without loading it: the format of the SDK's moduleinfo
// files (JSON, which is also JSON5), written from what the module's own factory reports.

#include <string>

#include "pluginterfaces/base/ipluginbase.h"

namespace velquin::vst3 {

// The description of the module named `moduleName` whose factory this is: "Name", "Version"
// (the version of its classes), "Factory Info" and every class the factory lists, in its order.
std::string ModuleInfoJson(Steinberg::IPluginFactory& factory, const std::string& moduleName);

} // namespace velquin::vst3
