#include "framework/platform/Platform.h"

#include <cstdlib>
#include <sys/stat.h>
#include <sys/types.h>

namespace velquin::platform {

std::string LocalAppDataFolder()
{
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
  {
    std::string folder(xdg);
    while (folder.size() > 1 && folder.back() == kPathSeparator)
      folder.pop_back();
    return folder;
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
  {
    std::string folder(home);
    while (folder.size() > 1 && folder.back() == kPathSeparator)
      folder.pop_back();
    return folder + "/.local/share";
  }
  return {};
}

bool PathExists(const std::string& utf8Path)
{
  struct stat info {};
  return !utf8Path.empty() && ::stat(utf8Path.c_str(), &info) == 0;
}

bool CreateFolder(const std::string& utf8Path)
{
  return !utf8Path.empty() && ::mkdir(utf8Path.c_str(), 0755) == 0;
}

} // namespace velquin::platform
