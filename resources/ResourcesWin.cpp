#include "resources/Resources.h"

#include <algorithm>
#include <string>
#include <windows.h>
// <windows.h> names its own FindResource after the character set; this file defines ours.
#undef FindResource

#include "framework/platform/ModuleHandle.h"
#include "resources/PackedTable.h"

namespace velquin {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::wstring Ascii(std::string_view text)
{
  return std::wstring(text.begin(), text.end());
}

} // namespace

// From this module's own resources, never the process's: a host may load other modules that
// carry resources of the same names.
std::span<const unsigned char> FindResource(std::string_view type, std::string_view packedName)
{
  for (std::size_t i = 0; i < packed::kEntryCount; ++i)
  {
    const packed::Entry& e = packed::kEntries[i];
    if (!SameIgnoringCase(e.type, type) || !SameIgnoringCase(e.name, packedName))
      continue;
    const auto module = static_cast<HMODULE>(platform::ThisModuleHandle());
    const HRSRC info = FindResourceW(module, Ascii(e.name).c_str(), Ascii(e.type).c_str());
    if (!info)
      return {};
    const HGLOBAL loaded = LoadResource(module, info);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
      return {};
    return {static_cast<const unsigned char*>(bytes), static_cast<std::size_t>(SizeofResource(module, info))};
  }
  return {};
}

std::vector<std::string_view> ResourceNames(std::string_view type)
{
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < packed::kEntryCount; ++i)
  {
    if (SameIgnoringCase(packed::kEntries[i].type, type))
      names.push_back(packed::kEntries[i].name);
  }
  return names;
}

} // namespace velquin
