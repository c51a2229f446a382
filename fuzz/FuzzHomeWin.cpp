#include "FuzzSupport.h"

#include <filesystem>

#include "framework/platform/Platform.h"

namespace velquin::fuzz {

// Windows has no variable that moves the application-data folder: the replays run in a wine
// prefix of their own build tree, whose product folder is emptied first (ctest runs them one at a
// time with the other tests that use it).
const std::string& FuzzHome()
{
  static const std::string home = [] {
    const std::string folder = platform::LocalAppDataFolder();
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::u8path(folder) / "Velquin", ignored);
    return folder;
  }();
  return home;
}

} // namespace velquin::fuzz
