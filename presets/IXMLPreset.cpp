#include "presets/IXMLPreset.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <tinyxml.h>
#include <vector>

#include "framework/core/IPlugAPIBase.h"
#include "framework/platform/Files.h"
#include "framework/platform/Platform.h"
#include "framework/platform/TextEncoding.h"
#include "presets/ParamXmlDocument.h"

namespace velquin {
namespace {

// A preset file is about 1.3 KB; anything far larger is not one, and is not read into memory.
constexpr long kMaxPresetFileBytes = 1 << 20;

const char* const kDefaultPresetFileName = "default.qvs";

bool LoadDocument(const std::string& path, TiXmlDocument& doc)
{
  FILE* file = platform::OpenFile(path, "rb");
  if (!file)
    return false;
  struct stat info {};
  bool ok = ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxPresetFileBytes;
  std::string content;
  if (ok)
  {
    content.resize(static_cast<size_t>(info.st_size));
    ok = std::fread(content.data(), 1, content.size(), file) == content.size();
  }
  std::fclose(file);
  // Parsed from our own copy rather than by TinyXML's file loader, whose buffer has no guard
  // against a text that ends inside a UTF-8 sequence.
  return ok && ParseParamXmlFile(std::move(content), doc);
}

std::string AnsiNameToUtf8(const char* ansiName)
{
  std::string utf8;
  if (!ansiName || !platform::AnsiToUtf8(ansiName, utf8))
    return {};
  return utf8;
}

// A preset file may name the plug-in by its own name or an alias.
std::function<bool(const char*)> AcceptedNames(const IXMLPreset& files, const IPluginBase& plug)
{
  return [&files, &plug](const char* text) { return files.IsAcceptedPluginName(plug, text); };
}

// The framework's slot name holds 255 bytes and a terminator.
std::string SlotName(const std::string& name)
{
  return name.substr(0, IPreset::kMaxNameLen - 1);
}

} // namespace

int IXMLPreset::FindParamIdx(const IPluginBase& plug, const char* name)
{
  return FindParamIndexByName(plug, name);
}

bool IXMLPreset::IsAcceptedPluginName(const IPluginBase& plug, const char* text) const
{
  if (!text || text[0] == '\0')
    return false;
  if (std::strcmp(text, plug.GetPluginName()) == 0)
    return true;
  if (mUseNameAliases && mNameAliases)
  {
    for (const char* const* alias = mNameAliases; *alias; ++alias)
    {
      if (std::strcmp(text, *alias) == 0)
        return true;
    }
  }
  return false;
}

bool IXMLPreset::SavePresetXML(const IPluginBase& plug, const std::string& path, const std::string& presetName) const
{
  std::string ansiName;
  if (!platform::Utf8ToAnsi(presetName, ansiName))
    ansiName.clear();

  std::vector<double> values(static_cast<size_t>(plug.NParams()));
  for (int i = 0; i < plug.NParams(); ++i)
    values[static_cast<size_t>(i)] = plug.GetParam(i)->Value();

  const ParamXmlHeader header{plug.GetMfrName(),
                              mNameOverride.empty() ? std::string(plug.GetPluginName()) : mNameOverride,
                              mVersionOverride.empty() ? VersionText(plug.GetPluginVersion()) : mVersionOverride,
                              ansiName};
  return platform::ReplaceFileContents(path, PrintParamXml(plug, header, values.data()));
}

bool IXMLPreset::SaveDefaultPresetXML(const IPluginBase& plug, const std::string& folder) const
{
  if (folder.empty())
    return false;
  return SavePresetXML(plug, folder + platform::kPathSeparator + kDefaultPresetFileName, "Init");
}

bool IXMLPreset::_LoadPresetXML(IPlugAPIBase& plug, const std::string& path, std::string& presetName, bool startUp,
                                bool checkOnly) const
{
  // The whole file is read and checked before anything changes: a refused file leaves the
  // user's settings as they were.
  TiXmlDocument doc;
  ParamXmlValues values;
  if (!LoadDocument(path, doc) || !ReadParamXml(doc, plug, AcceptedNames(*this, plug), values))
    return false;
  presetName = AnsiNameToUtf8(values.presetName.c_str());
  if (checkOnly)
    return true;

  if (mUseParamTable && mParamTable)
  {
    for (const PresetParamRow* row = mParamTable; row->index != -1; ++row)
    {
      if (IParam* param = plug.GetParam(row->index))
        param->SetToDefault();
    }
  }
  for (const auto& [paramIdx, value] : values.params)
    plug.GetParam(paramIdx)->Set(value);

  const std::string name = SlotName(presetName);
  plug.ModifyCurrentPreset(name.c_str());
  if (!startUp)
  {
    plug.RestorePreset(plug.GetCurrentPresetIdx());
    plug.ModifyCurrentPreset(name.c_str());
    plug.InformHostOfPresetChange();
  }
  return true;
}

bool IXMLPreset::LoadPresetXML2ParamArray(const IPluginBase& plug, const std::string& path, double* values,
                                          std::string& presetName, bool onlyListed) const
{
  TiXmlDocument doc;
  ParamXmlValues read;
  if (!values || !LoadDocument(path, doc) || !ReadParamXml(doc, plug, AcceptedNames(*this, plug), read))
    return false;

  const bool useTable = mUseParamTable && mParamTable;
  if (useTable)
  {
    for (const PresetParamRow* row = mParamTable; row->index != -1; ++row)
    {
      if (const IParam* param = plug.GetParam(row->index))
        values[row->index] = param->GetDefault();
    }
  }
  for (const auto& [paramIdx, value] : read.params)
  {
    if (!onlyListed || !useTable || IsListedInTable(mParamTable, paramIdx))
      values[paramIdx] = value;
  }
  presetName = read.presetName;
  return true;
}

} // namespace velquin
