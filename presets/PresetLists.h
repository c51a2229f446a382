#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Relaxed.h"
#include "framework/core/IPreset.h"
#include "presets/PresetParamTable.h"

namespace velquin {

class IPluginBase;
class IPlugAPIBase;
class IXMLPreset;

// The plug-in's own presets. The framework has a single slot that carries the preset applied
// last; every preset lives here as a record (name and a complete state chunk) and is applied by
// copying it into that slot and restoring the slot, so presets and host state share one reader.
struct PresetLists
{
  std::vector<std::unique_ptr<IPreset>> mFactory; // creation order: the menu's previous/next order
  std::vector<std::unique_ptr<IPreset>> mUser;    // one per valid preset file in the data folder
  IPreset mDefault;                               // "Init": every parameter at its default
  // Set only while the preset menu applies a factory or user record: the state reader then
  // applies only the parameters of mParamTable and leaves the user's set-up alone.
  Relaxed<bool> mMenuApply{false};
  const PresetParamRow* mParamTable = nullptr;
};

// One (parameter, value) pair of a preset definition; enumerated values as whole numbers.
struct PresetValue
{
  int paramIdx;
  double value;
};

// A record entry not given by any pair takes the parameter's default. The marker is only an
// in-memory placeholder; a pair that gives exactly this value is read as unset.
inline constexpr double kUnsetPresetValue = 9.999e-08;

// Fills `record`: used, named (at most 255 bytes), its chunk a state chunk of the given values.
void MakePresetRecord(const IPluginBase& plug, IPreset& record, const char* name, std::initializer_list<PresetValue> values);

// Appends a new factory record built like MakePresetRecord.
IPreset& AddFactoryPreset(const IPluginBase& plug, PresetLists& lists, const char* name,
                          std::initializer_list<PresetValue> values);

// Fills `record` from a preset file that the caller has checked; nothing without a record. The
// name is taken from the file (Windows-1252) and kept in UTF-8.
void LoadPresetFileIntoRecord(const IPluginBase& plug, const IXMLPreset& files, IPreset* record,
                              const std::string& path, bool onlyListed);

// Makes the framework's first slot a copy of `record` (not restored).
void CopyPresetToFirstSlot(IPluginBase& plug, const IPreset& record);

// The default record "Init" and the five factory presets; the first slot then holds "Init".
// Returns the number of factory presets.
int CreateFactoryPresets(IPluginBase& plug, PresetLists& lists);

// Applies a record as the preset menu does: with `menuApply` only the listed parameters change
// ("Reset to default" passes false so that every parameter returns to its default). The slot is
// restored, so the plug-in hears every parameter, and the host is told.
void ApplyPresetRecord(IPlugAPIBase& plug, PresetLists& lists, const IPreset& record, bool menuApply);

// Rebuilds the user list from the ".qvs" files of `dataFolder`, in alphabetical byte order,
// leaving out every file that the preset-file check rejects. Removes stale temporary files of
// saves from the folder first.
void RescanUserPresets(IPlugAPIBase& plug, const IXMLPreset& files, PresetLists& lists, const std::string& dataFolder);

} // namespace velquin
