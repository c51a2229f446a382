/*
 * Forwards to the FindFirstUnusedPreset template for lists of owning preset pointers.
 */
#include "formats/aax/glue/UnusedPresetSearch.h"

namespace velquin {

IPreset* FindFirstUnusedPresetRecord(std::vector<std::unique_ptr<IPreset>>& records)
{
  return FindFirstUnusedPreset(records);
}

} // namespace velquin
