#pragma once

#include <memory>
#include <vector>

#include "framework/core/IPreset.h"

namespace velquin {

namespace detail {
template <typename Record>
Record* RecordOf(Record& record)
{
  return &record;
}
template <typename Record>
Record* RecordOf(std::unique_ptr<Record>& record)
{
  return record.get();
}
} // namespace detail

// The first record of a preset list whose used flag (`mInitialized`) is clear, or nullptr when
// every record is in use. The list holds records or owning pointers to them; empty pointers
// are skipped.
template <typename Element>
auto FindFirstUnusedPreset(std::vector<Element>& records) -> decltype(detail::RecordOf(records.front()))
{
  for (Element& element : records)
  {
    auto* record = detail::RecordOf(element);
    if (record && !record->mInitialized)
      return record;
  }
  return nullptr;
}

// The same search over one of the plug-in's preset lists (PresetLists), carried by the AAX
// deliverable although nothing calls it.
IPreset* FindFirstUnusedPresetRecord(std::vector<std::unique_ptr<IPreset>>& records);

} // namespace velquin
