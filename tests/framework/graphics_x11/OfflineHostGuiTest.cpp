// The offline host's --gui option: the deliverable's editor in a window of the host's own.

#include <gtest/gtest.h>

#include "X11TestSupport.h"

#include "framework/platform/Process.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace velquin {
namespace {

// Each test runs once per deliverable path, with a private data folder and its own X server.
class OfflineHostGui : public ::testing::TestWithParam<const char*>
{
protected:
  void SetUp() override
  {
    const char* base = std::getenv("VELQUIN_TEST_TMP");
    // The folder name includes the process id, so test processes running side by side get separate
    // folders.
    mDataHome = std::filesystem::path(base ? base : "/tmp") / ("host-gui-xdg-" + std::to_string(getpid()));
    std::filesystem::create_directories(mDataHome);
    setenv("XDG_DATA_HOME", mDataHome.c_str(), 1);
    // Without a display the test skips rather than fails; TearDown still stops the server and
    // removes the folder.
    if (!server.Start())
      GTEST_SKIP() << "no X server for the window tests: " << server.Error();
  }
  void TearDown() override
  {
    server.Stop();
    std::filesystem::remove_all(mDataHome);
  }

  test::XvfbServer server;

private:
  std::filesystem::path mDataHome;
};

TEST_P(OfflineHostGui, ShowsTheEditorForAWhileAndClosesIt)
{
  const platform::ProgramResult result =
    platform::RunProgram({VELQUIN_HOST_PROGRAM, "list", GetParam(), "--gui-seconds", "0.5"});
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // Both lines must appear, so an editor that opens but never reports closing fails the test.
  EXPECT_NE(result.output.find("editor: open"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("editor: closed"), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Formats, OfflineHostGui, ::testing::Values(VELQUIN_VST2_DELIVERABLE, VELQUIN_VST3_BUNDLE));

} // namespace
} // namespace velquin
