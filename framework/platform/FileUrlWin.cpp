#include "framework/platform/FileUrl.h"

#include <algorithm>

namespace velquin::platform {

std::string FileUrl(const std::string& utf8Path)
{
  std::string path = utf8Path;
  std::replace(path.begin(), path.end(), '\\', '/');
  // "C:/..." keeps the drive's colon; the rest is escaped as everywhere.
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive)
    return "file:///" + path.substr(0, 2) + EscapeUrlPath(path.substr(2));
  return "file://" + EscapeUrlPath(path);
}

} // namespace velquin::platform
