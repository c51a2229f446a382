// velquin-host as a user runs it: generate the test file, render it through the probe
// plug-in, carry the state from one run to the next.

#include "tools/host/OfflineRenderer.h"
#include "tools/host/WavFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace velquin::host {
namespace {

using ::testing::HasSubstr;

struct RunResult
{
  int exitCode = -1;
  std::string output;
};

RunResult RunHost(const std::string& arguments)
{
  const std::string command = std::string("'") + VELQUIN_HOST_PROGRAM + "' " + arguments + " 2>&1";
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return result;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
    result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class CommandLine : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const char* base = std::getenv("VELQUIN_TEST_TMP");
    mDir = std::filesystem::path(base ? base : "/tmp") / ("velquin-host-cli-" + std::to_string(getpid()));
    std::filesystem::create_directories(mDir);
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }

  std::string Path(const char* name) const { return "'" + (mDir / name).string() + "'"; }
  std::string RawPath(const char* name) const { return (mDir / name).string(); }

  std::filesystem::path mDir;
};

TEST_F(CommandLine, GeneratesTheLoudTestFileAtTheRequestedLevel)
{
  const RunResult run = RunHost("generate " + Path("in.wav") + " --seconds 1 --rate 44100");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const AudioBuffer signal = ReadWavFile(RawPath("in.wav"));
  EXPECT_EQ(signal.sampleRate, 44100.0);
  EXPECT_EQ(signal.Frames(), 44100);
  float peak = 0.0f;
  for (const auto& channel : signal.channels)
    for (float x : channel)
      peak = std::max(peak, std::fabs(x));
  EXPECT_NEAR(LinearToDecibels(peak), 6.0, 0.001) << "the float file keeps samples above full scale";
}

TEST_F(CommandLine, RendersThroughAPluginAndReportsLatencyPeaksAndGainReduction)
{
  ASSERT_EQ(RunHost("generate " + Path("in.wav") + " --seconds 1").exitCode, 0);
  // Gain "0.5" halves the signal: +6.02 dBFS in, 0.00 dBFS out; the probe reports -(gain dB).
  const RunResult run = RunHost("render '" VELQUIN_PROBE_PLUGIN "' " + Path("in.wav") + " " + Path("out.wav") +
                                " --set Gain=0.5 --set Latency=300 --block 256 --precision 64");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("rendered: 48000 frames at 48000 Hz in 188 blocks of up to 256 frames (64-bit)"));
  EXPECT_THAT(run.output, HasSubstr("latency: 300 samples"));
  EXPECT_THAT(run.output, HasSubstr("input peak: +6.00 dBFS"));
  EXPECT_THAT(run.output, HasSubstr("output peak: -0.02 dBFS"));
  EXPECT_THAT(run.output, HasSubstr("gain reduction: deepest +6.02 dB, last +6.02 dB (polled 188 times)"));
  EXPECT_EQ(ReadWavFile(RawPath("out.wav")).Frames(), 48000);
}

TEST_F(CommandLine, StateSavedByOneRunIsRestoredByTheNext)
{
  ASSERT_EQ(RunHost("list '" VELQUIN_PROBE_PLUGIN "' --set-normalized Gain=0.125 --save-state " + Path("s.fxp")).exitCode,
            0);
  const RunResult run = RunHost("list '" VELQUIN_PROBE_PLUGIN "' --load-state " + Path("s.fxp"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Gain                     0.25             x        yes"));
  EXPECT_THAT(run.output, HasSubstr("Locked                   0.00                      no"));
}

TEST_F(CommandLine, ListRunsThePluginAtTheRequestedRate)
{
  const struct
  {
    const char* option;
    const char* rateShown;
  } cases[] = {{"", "48000"}, {" --rate 44100", "44100"}, {" --rate 96000", "96000"}};
  for (const auto& c : cases)
  {
    const RunResult run = RunHost("list '" VELQUIN_PROBE_PLUGIN "'" + std::string(c.option));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Rate                     " + std::string(c.rateShown))) << c.option;
  }
}

TEST_F(CommandLine, ExplainsMistakesAndFailsWithANonZeroStatus)
{
  const struct
  {
    std::string arguments;
    const char* message;
  } cases[] = {
    {"", "no command given"},
    {"frobnicate", "unknown command"},
    {"list '" VELQUIN_PROBE_PLUGIN "' --set Ceiling=-1", "has no parameter \"Ceiling\""},
    {"list '" VELQUIN_PROBE_PLUGIN "' --set Gain=loud", "refused \"loud\""},
    {"list '" VELQUIN_PROBE_PLUGIN "' --set-normalized Gain=2", "between 0 and 1"},
    {"list '" VELQUIN_PROBE_PLUGIN "' --block 0", "--block must be positive"},
    {"list '" VELQUIN_PROBE_PLUGIN "' --load-state /nonexistent/state.fxp", "cannot read"},
    {"render /nonexistent/plugin.so in.wav out.wav", "cannot load"},
  };
  for (const auto& c : cases)
  {
    const RunResult run = RunHost(c.arguments);
    EXPECT_NE(run.exitCode, 0) << c.arguments;
    EXPECT_THAT(run.output, HasSubstr(c.message)) << c.arguments;
  }
}

} // namespace
} // namespace velquin::host
