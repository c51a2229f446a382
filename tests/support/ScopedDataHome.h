#pragma once

// Tests that construct the plug-in point the application-data folder at a fresh temporary
// folder first, so that nothing is ever written into the user's own data folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace velquin::test {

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

// The same for a whole test program, for programs whose plug-ins outlive single tests:
//   ::testing::AddGlobalTestEnvironment(new DataHomeEnvironment("prefix"));
class DataHomeEnvironment : public ::testing::Environment
{
public:
  explicit DataHomeEnvironment(const char* prefix) : mPrefix(prefix) {}
  void SetUp() override { mHome.emplace(mPrefix); }
  void TearDown() override { mHome.reset(); }

private:
  const char* mPrefix;
  std::optional<ScopedDataHome> mHome;
};

} // namespace velquin::test
