#include "framework/platform/Process.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace velquin::platform;

TEST(RunProgram, PassesEveryArgumentVerbatimWithoutAShell)
{
  const std::string printf = FindProgram("printf");
  ASSERT_FALSE(printf.empty());
  const std::string marker =
    (std::filesystem::temp_directory_path() / "velquin-process-test-must-not-exist").string();
  std::filesystem::remove(marker);
  const ProgramResult r =
    RunProgram({printf, "[%s]", "a b", "$(touch " + marker + ")", "; touch " + marker, "`x`", "'q'\"", "*"});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "[a b][$(touch " + marker + ")][; touch " + marker + "][`x`]['q'\"][*]");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(RunProgram, ReportsTheExitCodeAndLimitsTheOutput)
{
  EXPECT_EQ(RunProgram({FindProgram("false")}).exitCode, 1);
  const ProgramResult r = RunProgram({FindProgram("printf"), "0123456789"}, 4);
  EXPECT_EQ(r.output, "0123");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(RunProgram, StartsOnlyAbsolutePathsThatExist)
{
  EXPECT_FALSE(RunProgram({"printf", "x"}).started);
  EXPECT_FALSE(RunProgram({"/nonexistent/program"}).started);
  EXPECT_FALSE(RunProgram({}).started);
  EXPECT_FALSE(StartProgram({"sh"}));
}

TEST(FindProgram, LooksOnlyInAbsolutePathFolders)
{
  EXPECT_FALSE(FindProgram("sh").empty());
  EXPECT_EQ(FindProgram("../sh"), "");
  EXPECT_EQ(FindProgram("no-such-program-velquin"), "");
  EXPECT_EQ(FindProgram(""), "");
}

TEST(StartProgram, ReturnsWithoutWaiting)
{
  EXPECT_TRUE(StartProgram({FindProgram("true")}));
  EXPECT_TRUE(StartProgram({FindProgram("true")}));
}
