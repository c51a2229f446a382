#pragma once

#include <string>

#include "presets/PresetParamTable.h"

namespace velquin {

class IPluginBase;
class IPlugAPIBase;

// Preset files: the parameter XML printed into a ".qvs" text file, the preset name in the
// Windows-1252 code page (files stay interchangeable with the Windows build). A mix-in of the
// plug-in class; its fields are set by the plug-in constructor and never change afterwards.
class IXMLPreset
{
public:
  // Writes the current parameter values under `presetName` (UTF-8) to `path`. The folder must
  // exist. True when the whole file was written; a failed save leaves an existing file as it was.
  bool SavePresetXML(const IPluginBase& plug, const std::string& path, const std::string& presetName) const;

  // Saves folder + "/default.qvs" under the name "Init".
  bool SaveDefaultPresetXML(const IPluginBase& plug, const std::string& folder) const;

  // Loads a preset file; true when it passed every check. `presetName` receives its name in UTF-8.
  // The whole file is checked first: a file that fails a check changes nothing.
  //   start-up (startUp): listed parameters to their defaults, the file's values applied, state
  //                       and name stored in the current slot.
  //   normal:             the same, then the slot restored (the plug-in hears every parameter),
  //                       stored again and the host told.
  //   check only:         nothing changes.
  bool _LoadPresetXML(IPlugAPIBase& plug, const std::string& path, std::string& presetName, bool startUp,
                      bool checkOnly) const;

  // Reads a preset file into values[] (one per parameter) without touching the plug-in: the
  // listed entries first take their defaults, then the file's values (with `onlyListed` only the
  // listed ones). `presetName` receives the name unconverted, in Windows-1252. A file that fails a
  // check leaves both untouched.
  bool LoadPresetXML2ParamArray(const IPluginBase& plug, const std::string& path, double* values,
                                std::string& presetName, bool onlyListed) const;

  // Whether a file's "PluginName" text names this plug-in: its own name or, when aliases are in
  // use, one of them. Exact bytes.
  bool IsAcceptedPluginName(const IPluginBase& plug, const char* text) const;

  // The first parameter whose name is exactly `name`, or -1.
  static int FindParamIdx(const IPluginBase& plug, const char* name);

  // Written as "PluginName" / "PluginVersion" instead of the plug-in's own when not empty.
  std::string mNameOverride;
  std::string mVersionOverride;
  const PresetParamRow* mParamTable = nullptr;
  bool mUseParamTable = false;
  const char* const* mNameAliases = nullptr;
  bool mUseNameAliases = false;
};

} // namespace velquin
