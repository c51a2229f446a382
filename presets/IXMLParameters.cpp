#include "presets/IXMLParameters.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "framework/core/IPluginBase.h"
#include "presets/ParamXmlDocument.h"

namespace velquin {
namespace {

bool AppendText(const std::string& text, IByteChunk& chunk)
{
  if (text.empty())
    return false;
  chunk.PutStr(text);
  return true;
}

} // namespace

bool IXMLParameters::SerializeParams2XMLString(const IPluginBase& plug, IByteChunk& chunk)
{
  std::vector<double> values(static_cast<size_t>(plug.NParams()));
  for (int i = 0; i < plug.NParams(); ++i)
    values[static_cast<size_t>(i)] = plug.GetParam(i)->Value();
  const char* presetName = plug.NPresets() > 0 ? plug.GetPresetName(0) : "";
  return SerializePresetParams2XMLString(plug, values.data(), chunk, presetName);
}

bool IXMLParameters::SerializePresetParams2XMLString(const IPluginBase& plug, const double* values,
                                                     IByteChunk& chunk, const char* presetName)
{
  const ParamXmlHeader header{plug.GetMfrName(), plug.GetPluginName(), VersionText(plug.GetPluginVersion()),
                              presetName ? presetName : ""};
  return AppendText(PrintParamXml(plug, header, values), chunk);
}

int IXMLParameters::UnSerializeXMLString2Params(IPluginBase& plug, const IByteChunk& chunk, int position,
                                                bool onlyListed, const PresetParamRow* table)
{
  int32_t length = 0;
  if (position < 0 || chunk.GetInt32(length, position) < 0)
    return 0;
  // Computed wide: a hostile length must not wrap around into a position inside the chunk.
  const int64_t end = static_cast<int64_t>(position) + 4 + length;
  std::string text;
  if (end <= chunk.Size() && length > 0)
    text.assign(reinterpret_cast<const char*>(chunk.GetData()) + position + 4, static_cast<size_t>(length));
  if (text.empty())
    return 0;

  TiXmlDocument doc;
  ParamXmlValues values;
  // Host state always carries the plug-in's own name; aliases are for files only.
  const auto ownName = [&plug](const char* name) { return name && std::strcmp(name, plug.GetPluginName()) == 0; };
  if (!ParseParamXml(std::move(text), doc) || !ReadParamXml(doc, plug, ownName, values))
    return 0;

  if (IPreset* slot = plug.GetPreset(0))
    slot->SetName(values.presetName.c_str());
  for (const auto& [paramIdx, value] : values.params)
  {
    if (!onlyListed || IsListedInTable(table, paramIdx))
      plug.GetParam(paramIdx)->Set(value);
  }
  plug.OnParamReset(kPresetRecall);
  return static_cast<int>(end);
}

} // namespace velquin
