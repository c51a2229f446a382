// Every engine test binary constructs the plug-in, which sets up its data folder: point the
// application-data folder at a fresh temporary folder for the whole run, so that nothing is
// ever written into the user's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

class TempDataHome : public ::testing::Environment
{
public:
  void SetUp() override
  {
    const char* base = std::getenv("VELQUIN_TEST_TMP");
    const std::filesystem::path root = base && base[0] == '/' ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string pattern = (root / "engine-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    mHome = pattern;
    if (const char* old = std::getenv("XDG_DATA_HOME"))
      mOldXdg = old;
    ::setenv("XDG_DATA_HOME", mHome.c_str(), 1);
  }

  void TearDown() override
  {
    if (mOldXdg)
      ::setenv("XDG_DATA_HOME", mOldXdg->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(mHome, ignored);
  }

private:
  std::string mHome;
  std::optional<std::string> mOldXdg;
};

const ::testing::Environment* const gTempDataHome = ::testing::AddGlobalTestEnvironment(new TempDataHome);

} // namespace
