#include "tools/host/HostedPlugin.h"
#include "tools/host/TestSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace velquin::host {
namespace {

double PeakDbfs(const AudioBuffer& buffer)
{
  float peak = 0.0f;
  for (const auto& channel : buffer.channels)
    for (float x : channel)
      peak = std::max(peak, std::fabs(x));
  return 20.0 * std::log10(peak);
}

class TestSignalPeak : public ::testing::TestWithParam<double>
{};

TEST_P(TestSignalPeak, SamplePeakSitsAtTheRequestedLevel)
{
  const AudioBuffer signal = GenerateTestSignal({2.0, 48000.0, GetParam()});
  EXPECT_NEAR(PeakDbfs(signal), GetParam(), 0.001);
}

INSTANTIATE_TEST_SUITE_P(Levels, TestSignalPeak, ::testing::Values(6.0, 0.0, -12.0), [](const auto& info) {
  const int db = static_cast<int>(info.param);
  return (db < 0 ? "Minus" : "Plus") + std::to_string(db < 0 ? -db : db) + "Dbfs";
});

TEST(TestSignal, HasTwoChannelsOfTheRequestedLengthAndRate)
{
  const AudioBuffer signal = GenerateTestSignal({1.5, 44100.0, 6.0});
  ASSERT_EQ(signal.channels.size(), 2u);
  EXPECT_EQ(signal.Frames(), 66150);
  EXPECT_EQ(signal.channels[1].size(), 66150u);
  EXPECT_EQ(signal.sampleRate, 44100.0);
}

TEST(TestSignal, SameSettingsGiveTheSameSamples)
{
  EXPECT_EQ(GenerateTestSignal({1.0, 48000.0, 6.0}).channels, GenerateTestSignal({1.0, 48000.0, 6.0}).channels);
}

TEST(TestSignal, IsBusyThroughoutAndDiffersBetweenChannelsLikeAMix)
{
  const AudioBuffer signal = GenerateTestSignal({4.0, 48000.0, 6.0});
  const int window = 12000; // a quarter second: every window holds a beat
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t start = 0; start + window <= signal.channels[c].size(); start += window)
    {
      double energy = 0.0;
      for (std::size_t i = start; i < start + window; ++i)
        energy += double(signal.channels[c][i]) * signal.channels[c][i];
      EXPECT_GT(std::sqrt(energy / window), 0.1) << "channel " << c << " quiet at " << start;
    }
  EXPECT_NE(signal.channels[0], signal.channels[1]);
}

TEST(TestSignal, RefusesAnEmptyLengthOrRate)
{
  EXPECT_THROW(GenerateTestSignal({0.0, 48000.0, 6.0}), HostError);
  EXPECT_THROW(GenerateTestSignal({1.0, 0.0, 6.0}), HostError);
}

} // namespace
} // namespace velquin::host
