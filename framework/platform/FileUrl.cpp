#include "framework/platform/FileUrl.h"

#include <cstdio>

namespace velquin::platform {

std::string EscapeUrlPath(const std::string& path)
{
  std::string url;
  for (const unsigned char c : path)
  {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain)
    {
      url += static_cast<char>(c);
    }
    else
    {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  return url;
}

} // namespace velquin::platform
