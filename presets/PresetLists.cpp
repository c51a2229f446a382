#include "presets/PresetLists.h"

#include <cstring>
#include <vector>

#include "core/Parameters.h"
#include "framework/core/IPlugAPIBase.h"
#include "framework/platform/Files.h"
#include "framework/platform/Platform.h"
#include "framework/platform/TextEncoding.h"
#include "presets/IXMLParameters.h"
#include "presets/IXMLPreset.h"
#include "presets/StateChunk.h"

namespace velquin {
namespace {

std::vector<double> UnsetValues(const IPluginBase& plug)
{
  return std::vector<double>(static_cast<size_t>(plug.NParams()), kUnsetPresetValue);
}

// Replaces every entry still unset by the parameter's default, then writes the record's chunk.
void FinishRecord(const IPluginBase& plug, IPreset& record, std::vector<double>& values)
{
  for (int i = 0; i < plug.NParams(); ++i)
  {
    double& value = values[static_cast<size_t>(i)];
    if (value == kUnsetPresetValue)
      value = plug.GetParam(i)->GetDefault();
  }
  record.mChunk.Clear();
  const int start = BeginStateChunk(record.mChunk);
  IXMLParameters::SerializePresetParams2XMLString(plug, values.data(), record.mChunk, record.mName);
  EndStateChunk(record.mChunk, start);
}

} // namespace

void MakePresetRecord(const IPluginBase& plug, IPreset& record, const char* name, std::initializer_list<PresetValue> values)
{
  record.mInitialized = true;
  record.SetName(name);
  std::vector<double> array = UnsetValues(plug);
  for (const PresetValue& pair : values)
  {
    if (pair.paramIdx >= 0 && pair.paramIdx < plug.NParams())
      array[static_cast<size_t>(pair.paramIdx)] = pair.value;
  }
  FinishRecord(plug, record, array);
}

IPreset& AddFactoryPreset(const IPluginBase& plug, PresetLists& lists, const char* name,
                          std::initializer_list<PresetValue> values)
{
  lists.mFactory.push_back(std::make_unique<IPreset>());
  IPreset& record = *lists.mFactory.back();
  MakePresetRecord(plug, record, name, values);
  return record;
}

void LoadPresetFileIntoRecord(const IPluginBase& plug, const IXMLPreset& files, IPreset* record,
                              const std::string& path, bool onlyListed)
{
  if (!record)
    return;
  record->mInitialized = true;
  std::vector<double> values = UnsetValues(plug);
  std::string ansiName;
  // The caller has checked the file; a file that changed since keeps what was read before.
  files.LoadPresetXML2ParamArray(plug, path, values.data(), ansiName, onlyListed);
  std::string name;
  if (!platform::AnsiToUtf8(ansiName, name))
    name.clear();
  record->SetName(name.c_str());
  FinishRecord(plug, *record, values);
}

void CopyPresetToFirstSlot(IPluginBase& plug, const IPreset& record)
{
  IPreset* slot = plug.GetPreset(0);
  if (!slot)
    return;
  slot->mChunk.Clear();
  slot->mChunk.PutChunk(record.mChunk);
  slot->mInitialized = true;
  slot->SetName(std::string(record.mName, ::strnlen(record.mName, IPreset::kMaxNameLen - 1)).c_str());
}

int CreateFactoryPresets(IPluginBase& plug, PresetLists& lists)
{
  const size_t before = lists.mFactory.size();
  MakePresetRecord(plug, lists.mDefault, "Init", {});
  AddFactoryPreset(plug, lists, "Init", {});
  CopyPresetToFirstSlot(plug, lists.mDefault);

  AddFactoryPreset(plug, lists, "Finish +6dB -0.1dBFS",
                   {{kGain, 6.0}, {kAttack, 0.0}, {kRelease, 0.0}, {kAutoRelease, 0}, {kLookAhead, 1},
                    {kCeiling, -0.1}, {kDrive, 0.0}, {kChLink, 0.0}, {kMeterMode, 1}});
  AddFactoryPreset(plug, lists, "More +6dB -0.1dBFS",
                   {{kGain, 6.0}, {kAttack, 1.0}, {kRelease, 0.0}, {kAutoRelease, 0}, {kLookAhead, 1},
                    {kCeiling, -0.1}, {kDrive, 0.0}, {kChLink, 0.0}, {kMeterMode, 1}});
  AddFactoryPreset(plug, lists, "Gentle +6dB -0.1dBFS",
                   {{kGain, 6.0}, {kAttack, 0.0}, {kRelease, 0.0}, {kAutoRelease, 1}, {kLookAhead, 1},
                    {kCeiling, -0.1}, {kDrive, 0.0}, {kChLink, 0.0}, {kMeterMode, 1}});
  AddFactoryPreset(plug, lists, "Drive +3dB 0dBFS",
                   {{kGain, 0.0}, {kAttack, 0.0}, {kRelease, 0.0}, {kAutoRelease, 0}, {kLookAhead, 0},
                    {kCeiling, -0.0}, {kDrive, 3.0}, {kChLink, 100.0}, {kMeterMode, 1}});
  return static_cast<int>(lists.mFactory.size() - before);
}

void ApplyPresetRecord(IPlugAPIBase& plug, PresetLists& lists, const IPreset& record, bool menuApply)
{
  if (menuApply)
    lists.mMenuApply = true;
  CopyPresetToFirstSlot(plug, record);
  plug.RestorePreset(0);
  plug.InformHostOfPresetChange();
  lists.mMenuApply = false;
}

void RescanUserPresets(IPlugAPIBase& plug, const IXMLPreset& files, PresetLists& lists, const std::string& dataFolder)
{
  lists.mUser.clear();
  if (dataFolder.empty())
    return;
  // Temporary files of saves killed half-way would otherwise stay in the folder for good.
  platform::RemoveStaleSaveTemporaryFiles(dataFolder);

  std::vector<std::string> names;
  if (!platform::ListFiles(dataFolder, names))
    return;
  for (const std::string& name : names)
  {
    if (name.find(".qvs") == std::string::npos)
      continue;
    const std::string path = dataFolder + platform::kPathSeparator + name;
    std::string presetName;
    if (!files._LoadPresetXML(plug, path, presetName, false, true))
      continue;
    auto record = std::make_unique<IPreset>();
    LoadPresetFileIntoRecord(plug, files, record.get(), path, lists.mMenuApply);
    lists.mUser.push_back(std::move(record));
  }
}

} // namespace velquin
