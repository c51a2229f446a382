#pragma once

namespace velquin {

// One row of the table of parameters that make up a preset in the narrow sense. Only the index
// is read; key, kind and format are kept because older tools print the table with them.
struct PresetParamRow
{
  const char* key;    // the parameter's EParams member name
  int index;          // parameter index; -1 ends the table
  int kind;           // 4: floating point, 2: integer
  const char* format; // print format of the value
};

// The parameters 3 to 14 ("Gain" to "Ceiling Mode"), ended by the row with index -1. They are set
// to their defaults before a preset file is applied, and they are the only ones a preset applied
// from the preset menu changes. "GUI Scale", "Toggle Tooltips", "OS Mode" and "Online Update
// Check" belong to the user's set-up, not to a preset.
extern const PresetParamRow PresetParamTable[];

// True when `paramIdx` occurs in `table` before its end row.
bool IsListedInTable(const PresetParamRow* table, int paramIdx);

// Further plug-in names that preset files may carry in "PluginName", ended by nullptr: files
// saved under the short product name still load.
extern const char* const PluginNameAliases[];

} // namespace velquin
