#include "resources/Resources.h"

#include <string>
#include <windows.h>
// <windows.h> names its own FindResource after the character set; this file defines ours.
#undef FindResource

#include "framework/platform/ModuleHandle.h"
#include "resources/PackedTable.h"

namespace velquin {

namespace {

std::wstring Ascii(std::string_view text)
{
  return std::wstring(text.begin(), text.end());
}

} // namespace

// From this module's own resources, never the process's: a host may load other modules that
// carry resources of the same names.
std::span<const unsigned char> FindResource(std::string_view type, std::string_view packedName)
{
  const packed::Entry* e = packed::FindEntry(type, packedName);
  if (!e)
    return {};
  const auto module = static_cast<HMODULE>(platform::ThisModuleHandle());
  const HRSRC info = FindResourceW(module, Ascii(e->name).c_str(), Ascii(e->type).c_str());
  if (!info)
    return {};
  const HGLOBAL loaded = LoadResource(module, info);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes)
    return {};
  return {static_cast<const unsigned char*>(bytes), static_cast<std::size_t>(SizeofResource(module, info))};
}

} // namespace velquin
