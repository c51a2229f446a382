#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// What a tree that passed every check holds.
struct ParamXmlValues
{
  // The "Preset" element's "name", as the text has it.
  std::string presetName;
  // (index, value) of every "Param" that names a known parameter, in document order ("val"
  // scanned, or 0.0).
  std::vector<std::pair<int, double>> params;
};

// The checks every reader of the tree runs, in order; `acceptPluginName` tells whether the
// "PluginName" text names this plug-in (the readers differ there). False at the first failed check.
// Reading changes nothing: the readers apply `values` only once the whole tree has passed, so a
// tree that fails anywhere leaves every setting as it was.
bool ReadParamXml(const TiXmlDocument& doc, const IPluginBase& plug,
                  const std::function<bool(const char* text)>& acceptPluginName, ParamXmlValues& values);

} // namespace velquin
