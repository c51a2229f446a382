#pragma once

#include <functional>
#include <string>

class TiXmlDocument;

namespace velquin {

class IPluginBase;

// The parameter XML tree that host state, preset records and preset files all carry, built,
// printed and checked in one place so that every writer and every reader agrees on it.

// "v2.1.15" from the packed version 0x0002010F.
std::string VersionText(int packedVersion);

// What goes into one printed tree besides the parameter names.
struct ParamXmlHeader
{
  std::string vendor;
  std::string pluginName;
  std::string versionText;
  std::string presetName;
};

// The printed tree: declaration, "PresetXMLTree" with vendor, name, version and "Preset" with one
// "Param" per parameter of `plug` (names from `plug`, values from `values`, index order). Four
// spaces per level, every line ended by "\n".
std::string PrintParamXml(const IPluginBase& plug, const ParamXmlHeader& header, const double* values);

// Parses a tree from outside (host state, a preset file) with ParseBoundedXml: false for a text
// that does not parse or nests deeper or wider than any tree of ours can (BoundedXml.h).
bool ParseParamXml(std::string text, TiXmlDocument& doc);

// The same for a whole file's content, with the file loader's line-end rule first: CR LF and a
// lone CR become LF. False also for an empty file.
bool ParseParamXmlFile(std::string content, TiXmlDocument& doc);

// The first parameter, in index order, whose name is exactly `name`; -1 when none is.
int FindParamIndexByName(const IPluginBase& plug, const char* name);

// The checks every reader of the tree runs, in order, with the hooks that make the readers differ.
struct ParamXmlReader
{
  // Whether the "PluginName" text names this plug-in.
  std::function<bool(const char* text)> acceptPluginName;
  // The "Preset" element's name, as soon as it has been found (before the parameters).
  std::function<void(const char* presetName)> onPresetName;
  // One "Param" that names a known parameter, with its value ("val" scanned, or 0.0).
  std::function<void(int paramIdx, double value)> onParam;
};

// Walks a parsed tree; false at the first failed check. Hooks run as the walk reaches them, so a
// failure leaves what they did before it.
bool ReadParamXml(const TiXmlDocument& doc, const IPluginBase& plug, const ParamXmlReader& reader);

} // namespace velquin
