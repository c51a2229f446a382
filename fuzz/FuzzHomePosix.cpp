#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace velquin::fuzz {

const std::string& FuzzHome()
{
  // Never destroyed: the exit handler that removes the folder runs after static destructors.
  static const std::string& home = *new std::string([] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/velquin-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()))
    {
      std::perror("mkdtemp");
      std::abort();
    }
    ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(FuzzHome(), ignored);
    });
    return pattern;
  }());
  return home;
}

} // namespace velquin::fuzz
