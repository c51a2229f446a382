#include "resources/Resources.h"

#include <algorithm>

#include "resources/PackedTable.h"

namespace velquin {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

std::span<const unsigned char> FindResource(std::string_view type, std::string_view packedName)
{
  for (std::size_t i = 0; i < packed::kEntryCount; ++i)
  {
    const packed::Entry& e = packed::kEntries[i];
    if (SameIgnoringCase(e.type, type) && SameIgnoringCase(e.name, packedName))
      return {e.begin, static_cast<std::size_t>(e.end - e.begin)};
  }
  return {};
}

std::vector<std::string_view> ResourceNames(std::string_view type)
{
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < packed::kEntryCount; ++i)
  {
    if (SameIgnoringCase(packed::kEntries[i].type, type)) names.push_back(packed::kEntries[i].name);
  }
  return names;
}

} // namespace velquin
