// The table of packed files that the build generates (see resources/CMakeLists.txt).
#pragma once

#include <cstddef>
#include <string_view>

namespace velquin::packed {

struct Entry
{
  std::string_view type;
  std::string_view name;
  const unsigned char* begin;
  const unsigned char* end;
};

extern const Entry kEntries[];
extern const std::size_t kEntryCount;

// The entry of that type and name, both matched regardless of letter case; nullptr if none.
const Entry* FindEntry(std::string_view type, std::string_view name);

} // namespace velquin::packed
