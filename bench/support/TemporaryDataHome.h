#pragma once

// The plug-in sets up its data folder when constructed: a benchmark keeps that out of the
// user's own by pointing XDG_DATA_HOME at a new temporary folder before any instance exists.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velquin::bench {

// True when XDG_DATA_HOME now names a new temporary folder of this process.
inline bool UseTemporaryDataHome()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data()) != nullptr && ::setenv("XDG_DATA_HOME", pattern.c_str(), 1) == 0;
}

} // namespace velquin::bench
