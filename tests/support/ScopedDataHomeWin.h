#pragma once

// Windows has no environment variable that moves the local application-data folder, so tests use
// the one of the wine prefix inside the build tree (scripts/windows-tests.sh), never a user's:
// the product's folder in it is emptied before and after, and ctest runs these tests one at a
// time (velquin_add_test gives them one lock).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "framework/platform/Platform.h"

namespace velquin::test {

// A name part that no other test process running at the same time uses.
inline std::string UniqueSuffix()
{
  std::random_device random;
  return std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" + std::to_string(random());
}

class ScopedDataHome
{
public:
  explicit ScopedDataHome(const char*) : mHome(platform::LocalAppDataFolder())
  {
    if (mHome.empty())
      ADD_FAILURE() << "no local application-data folder";
    Clear();
  }

  ~ScopedDataHome() { Clear(); }

  ScopedDataHome(const ScopedDataHome&) = delete;
  ScopedDataHome& operator=(const ScopedDataHome&) = delete;

  const std::string& Path() const { return mHome; }

private:
  void Clear()
  {
    std::error_code ignored;
    if (!mHome.empty())
      std::filesystem::remove_all(std::filesystem::u8path(mHome) / "Velquin", ignored);
  }

  std::string mHome;
};

// For a whole test program: the plug-ins it makes keep their files in the prefix's folder, which
// starts empty and is returned; `folder` is where they would go on Linux.
inline std::string PointDataHomeAt(const std::string&)
{
  std::error_code ignored;
  const std::string home = platform::LocalAppDataFolder();
  if (!home.empty())
    std::filesystem::remove_all(std::filesystem::u8path(home) / "Velquin", ignored);
  return home;
}

} // namespace velquin::test
