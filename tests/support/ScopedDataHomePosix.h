#pragma once

// Tests that construct the plug-in point the application-data folder at a fresh temporary
// folder first, so that nothing is ever written into the user's own data folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <random>
#include <optional>
#include <string>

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
  explicit ScopedDataHome(const char* prefix)
  {
    const std::filesystem::path root = VELQUIN_TEST_TMP;
    std::filesystem::create_directories(root);
    std::string pattern = (root / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      ADD_FAILURE() << "cannot create a temporary data folder under " << root;
    mHome = pattern;
    if (const char* old = std::getenv("XDG_DATA_HOME"))
      mOldXdg = old;
    ::setenv("XDG_DATA_HOME", mHome.c_str(), 1);
  }

  ~ScopedDataHome()
  {
    if (mOldXdg)
      ::setenv("XDG_DATA_HOME", mOldXdg->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(mHome, ignored);
  }

  ScopedDataHome(const ScopedDataHome&) = delete;
  ScopedDataHome& operator=(const ScopedDataHome&) = delete;

  const std::string& Path() const { return mHome; }

private:
  std::string mHome;
  std::optional<std::string> mOldXdg;
};

// For a whole test program: the plug-ins it makes keep their files in `folder`, which is returned.
inline std::string PointDataHomeAt(const std::string& folder)
{
  ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  return folder;
}

} // namespace velquin::test
