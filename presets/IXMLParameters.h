#pragma once

#include "framework/core/IByteChunk.h"
#include "presets/PresetParamTable.h"

namespace velquin {

class IPluginBase;

// The parameter XML inside host state and preset records: a 32-bit little-endian length, then
// the printed tree (no terminator, no padding). A mix-in of the plug-in class without fields;
// every operation works on the plug-in it is given.
class IXMLParameters
{
public:
  // Appends the current values of all parameters, named after the first preset slot (empty
  // without a slot). False, and nothing appended, when the printed text is empty.
  static bool SerializeParams2XMLString(const IPluginBase& plug, IByteChunk& chunk);

  // The same with values[i] for parameter i and the given UTF-8 preset name (nullptr: empty).
  static bool SerializePresetParams2XMLString(const IPluginBase& plug, const double* values, IByteChunk& chunk,
                                              const char* presetName);

  // Reads the text at `position` and, once all of it has passed every check, applies it: every
  // parameter it names, or with `onlyListed` only those in `table`; the preset name goes to the
  // first slot. Then every parameter is reported to the plug-in with the source "Preset". Returns
  // the position after the text, or 0 when the text was rejected, in which case nothing changed.
  static int UnSerializeXMLString2Params(IPluginBase& plug, const IByteChunk& chunk, int position, bool onlyListed,
                                         const PresetParamRow* table);
};

} // namespace velquin
