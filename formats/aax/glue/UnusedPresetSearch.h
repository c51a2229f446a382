#pragma once

#include <vector>

#include "framework/core/IPreset.h"

namespace velquin {

// The first record of a preset list whose used flag is clear, or nullptr when every record is
// in use. Works on any record type with a boolean `mInitialized`, the used flag.
template <typename Record>
Record* FindFirstUnusedPreset(std::vector<Record>& records)
{
  for (Record& record : records)
    if (!record.mInitialized)
      return &record;
  return nullptr;
}

// The same search over preset records of the framework's slot type, carried by the AAX
// deliverable although nothing calls it.
IPreset* FindFirstUnusedPresetRecord(std::vector<IPreset>& records);

} // namespace velquin
