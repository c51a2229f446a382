#include "resources/Resources.h"

#include "resources/PackedTable.h"

namespace velquin {

std::span<const unsigned char> FindResource(std::string_view type, std::string_view packedName)
{
  const packed::Entry* e = packed::FindEntry(type, packedName);
  if (!e)
    return {};
  return {e->begin, static_cast<std::size_t>(e->end - e->begin)};
}

} // namespace velquin
