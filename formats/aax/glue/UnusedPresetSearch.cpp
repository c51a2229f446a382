#include "formats/aax/glue/UnusedPresetSearch.h"

namespace velquin {

IPreset* FindFirstUnusedPresetRecord(std::vector<IPreset>& records)
{
  return FindFirstUnusedPreset(records);
}

} // namespace velquin
