#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "tests/core/EngineHarness.h"

using namespace velquin;
using namespace velquin::test;

namespace {

constexpr double kCeilingDb = -0.1;
constexpr size_t kLength = 48000; // one second: look-ahead, attack, release and meters all pass

// A loud mix, a bass, a chord and a click train, peaking well above full scale, so that the
// limiters are working when the bad samples arrive.
Stereo LoudMix()
{
  Stereo mix{std::vector<double>(kLength), std::vector<double>(kLength)};
  for (size_t i = 0; i < kLength; ++i)
  {
    const double t = static_cast<double>(i) / 48000.0;
    const double click = (i % 4800) < 3 ? 3.0 : 0.0;
    mix[0][i] = 1.2 * std::sin(2.0 * std::numbers::pi * 55.0 * t) + 0.6 * std::sin(2.0 * std::numbers::pi * 440.0 * t) + click;
    mix[1][i] = 1.1 * std::sin(2.0 * std::numbers::pi * 60.0 * t) - 0.7 * std::sin(2.0 * std::numbers::pi * 660.0 * t) - click;
  }
  return mix;
}

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// NaNs and infinities of either sign, in either channel, alone and in both channels at once.
struct Placement
{
  size_t channel;
  size_t frame;
  double value;
};
const Placement kBadSamples[] = {{0, 9000, kNan}, {1, 9037, kInfinity}, {0, 21000, -kInfinity},
                                 {1, 33000, -kNan}, {0, 33000, kInfinity}};

// The mix with each of those samples, or 0 in each place.
Stereo WithBadSamples(bool silentInstead)
{
  Stereo mix = LoudMix();
  for (const Placement& p : kBadSamples)
    mix[p.channel][p.frame] = silentInstead ? 0.0 : p.value;
  return mix;
}

struct EngineSetting
{
  int osMode;
  int limitMode;
  int autoRelease;
};

std::string Describe(const EngineSetting& s)
{
  return std::to_string(1 << s.osMode) + "x" + (s.limitMode ? "Soft" : "Hard") + (s.autoRelease ? "AutoRelease" : "");
}

void PrintTo(const EngineSetting& s, std::ostream* os) { *os << Describe(s); }

Stereo Render(const EngineSetting& s, const Stereo& input)
{
  Engine engine;
  engine.Set(kOsMode, s.osMode);
  engine.Set(kLimitMode, s.limitMode);
  engine.Set(kAutoRelease, s.autoRelease);
  engine.Set(kGain, 6.0);
  engine.Set(kCeiling, kCeilingDb);
  engine.Set(kAttack, 1.0);
  engine.Set(kRelease, 100.0);
  const Stereo output = engine.Process(input);
  const double reduction = engine.plug.GetGainReductionDb();
  EXPECT_TRUE(std::isfinite(reduction)) << reduction;
  for (const MeterBank* bank : {&engine.plug.GetLevelMeters(), &engine.plug.GetPeakHoldMeters()})
    for (const EnvelopeFollower& meter : *bank)
      EXPECT_TRUE(std::isfinite(meter.Value()));
  return output;
}

class NonFiniteInput : public ::testing::TestWithParam<EngineSetting>
{};

// A NaN or infinity from a broken plug-in before ours counts as a silent sample: the render is
// the one in which that sample was 0, bit for bit, so once the look-ahead and the followers have
// passed it the limiter is exactly where it would have been.
TEST_P(NonFiniteInput, RendersExactlyAsIfTheSampleHadBeenSilent)
{
  const Stereo out = Render(GetParam(), WithBadSamples(false));
  const double clamp = std::pow(10.0, kCeilingDb / 20.0);
  for (int c = 0; c < 2; ++c)
    for (double sample : out[static_cast<size_t>(c)])
      ASSERT_TRUE(std::isfinite(sample) && std::fabs(sample) <= clamp) << sample;
  EXPECT_EQ(out, Render(GetParam(), WithBadSamples(true)));
  EXPECT_GT(Peak(out[0], kLength / 2), 0.9) << "limited, not muted";
}

std::vector<EngineSetting> EverySetting()
{
  std::vector<EngineSetting> settings;
  for (int osMode = 0; osMode <= 4; ++osMode)
    for (int limitMode : {0, 1})
      for (int autoRelease : {0, 1})
        settings.push_back({osMode, limitMode, autoRelease});
  return settings;
}

INSTANTIATE_TEST_SUITE_P(EveryFactorAndMode, NonFiniteInput, ::testing::ValuesIn(EverySetting()),
                         [](const auto& info) { return Describe(info.param); });

// A host that hands the engine one buffer for input and output: the engine still reads the
// cleaned samples, and writes its output over them.
TEST(NonFiniteInputInPlace, RendersAsIfTheSampleHadBeenSilent)
{
  auto render = [](bool silentInstead) {
    Engine engine;
    engine.Set(kGain, 6.0);
    engine.Set(kCeiling, kCeilingDb);
    Stereo buffers = WithBadSamples(silentInstead);
    for (size_t offset = 0; offset < kLength; offset += 512)
    {
      double* channels[2] = {buffers[0].data() + offset, buffers[1].data() + offset};
      engine.plug.ProcessBlock(channels, channels, static_cast<int>(std::min<size_t>(512, kLength - offset)));
    }
    return buffers;
  };
  EXPECT_EQ(render(false), render(true));
}

} // namespace
