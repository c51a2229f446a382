// The offline host's --gui option on Windows: the deliverable's editor in a window of the
// host's own, closed by the host after a while.

#include <gtest/gtest.h>

#include "WinTestSupport.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace velquin {
namespace {

struct HostRun
{
  bool started = false;
  DWORD exitCode = 0;
  std::string output;
};

// Runs the host program with its output in a file of the test's own, waiting up to a minute.
HostRun RunHost(const std::string& arguments)
{
  HostRun run;
  const std::filesystem::path outputPath =
    std::filesystem::temp_directory_path() / ("velquin-host-gui-" + std::to_string(GetCurrentProcessId()) + ".txt");
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  HANDLE output = CreateFileW(outputPath.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE)
    return run;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  std::string commandLine = "\"" VELQUIN_HOST_PROGRAM "\" " + arguments;
  run.started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                               &process) != 0;
  CloseHandle(output);
  if (!run.started)
    return run;
  WaitForSingleObject(process.hProcess, 60000);
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::ifstream file(outputPath, std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  file.close();
  std::filesystem::remove(outputPath);
  return run;
}

class OfflineHostGuiWin : public ::testing::TestWithParam<const char*>
{
protected:
  void SetUp() override
  {
    std::string why;
    if (!test::WindowsCanBeShown(why))
      GTEST_SKIP() << why;
  }
};

TEST_P(OfflineHostGuiWin, ShowsTheEditorForAWhileAndClosesIt)
{
  const HostRun result = RunHost(std::string("list \"") + GetParam() + "\" --gui-seconds 0.5");
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 0u) << result.output;
  EXPECT_NE(result.output.find("editor: open"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("editor: closed"), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Formats, OfflineHostGuiWin, ::testing::Values(VELQUIN_VST2_DELIVERABLE, VELQUIN_VST3_BUNDLE));

} // namespace
} // namespace velquin
