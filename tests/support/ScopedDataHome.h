#pragma once

// Tests that construct the plug-in point the application-data folder at a folder of the test's
// own first, so that nothing is ever written into the user's own data folder.

#if defined(_WIN32)
#include "tests/support/ScopedDataHomeWin.h"
#else
#include "tests/support/ScopedDataHomePosix.h"
#endif

#include <gtest/gtest.h>

#include <optional>

namespace velquin::test {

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
