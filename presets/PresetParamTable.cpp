#include "presets/PresetParamTable.h"

#include "core/Parameters.h"

namespace velquin {

const PresetParamRow PresetParamTable[] = {
  {"kGain", kGain, 4, "%.2lf"},
  {"kAttack", kAttack, 4, "%.2lf"},
  {"kRelease", kRelease, 4, "%.2lf"},
  {"kAutoRelease", kAutoRelease, 2, "%d"},
  {"kLookAhead", kLookAhead, 2, "%d"},
  {"kCeiling", kCeiling, 4, "%.2lf"},
  {"kDrive", kDrive, 4, "%.2lf"},
  {"kChLink", kChLink, 4, "%.1lf"},
  {"kMeterMode", kMeterMode, 2, "%d"},
  {"kLimitMode", kLimitMode, 2, "%d"},
  {"kSatMode", kSatMode, 2, "%d"},
  {"koutputmode", koutputmode, 2, "%d"},
  {nullptr, -1, 0, nullptr},
};

bool IsListedInTable(const PresetParamRow* table, int paramIdx)
{
  if (!table)
    return false;
  for (const PresetParamRow* row = table; row->index != -1; ++row)
  {
    if (row->index == paramIdx)
      return true;
  }
  return false;
}

const char* const PluginNameAliases[] = {"Quorv", nullptr};

} // namespace velquin
