#include "framework/graphics/ResourceLookup.h"

#include <algorithm>
#include <cctype>

namespace velquin {

namespace {

std::string UpperAscii(std::string_view s)
{
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

} // namespace

std::string PackedBitmapName(std::string_view requestedName)
{
  std::string name = UpperAscii(requestedName);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    return name + "@2X";
  name.insert(dot, "@2X");
  return name;
}

std::string PackedFontName(std::string_view fileName)
{
  return UpperAscii(fileName);
}

} // namespace velquin
