// Every engine test binary constructs the plug-in, which sets up its data folder: the
// application-data folder points at a fresh temporary folder for the whole run.

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/ScopedDataHome.h"

namespace {

class TempDataHome : public ::testing::Environment
{
public:
  void SetUp() override { mHome.emplace("engine"); }
  void TearDown() override { mHome.reset(); }

private:
  std::optional<velquin::test::ScopedDataHome> mHome;
};

const ::testing::Environment* const gTempDataHome = ::testing::AddGlobalTestEnvironment(new TempDataHome);

} // namespace
