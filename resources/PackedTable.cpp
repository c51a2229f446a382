#include "resources/PackedTable.h"

#include <algorithm>

#include "resources/Resources.h"

namespace velquin {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

namespace packed {

const Entry* FindEntry(std::string_view type, std::string_view name)
{
  for (std::size_t i = 0; i < kEntryCount; ++i)
    if (SameIgnoringCase(kEntries[i].type, type) && SameIgnoringCase(kEntries[i].name, name))
      return &kEntries[i];
  return nullptr;
}

} // namespace packed

std::vector<std::string_view> ResourceNames(std::string_view type)
{
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < packed::kEntryCount; ++i)
    if (SameIgnoringCase(packed::kEntries[i].type, type))
      names.push_back(packed::kEntries[i].name);
  return names;
}

} // namespace velquin
