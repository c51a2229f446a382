#include "framework/platform/FileUrl.h"

namespace velquin::platform {

std::string FileUrl(const std::string& utf8Path)
{
  return "file://" + EscapeUrlPath(utf8Path);
}

} // namespace velquin::platform
