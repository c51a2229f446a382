// The built deliverables, each loaded through its entry point by the offline host's loader
// (VST2: VSTPluginMain; VST3: GetPluginFactory), fed in host blocks from one frame to 4096 at
// every oversampling factor. A loud sound: each announced block size builds the resamplers
// anew, so every one must come out finite and within the ceiling and, from the first frame on,
// as the render in the largest blocks, bit for bit: nothing the resamplers do depends on the
// blocks. Clicks at a stream's very start: they must come out whole, the latency later.

#include <gtest/gtest.h>

#include "tools/host/HostedPlugin.h"
#include "tests/support/ScopedDataHome.h"
#include "tests/support/StateSettings.h"
#include "tools/host/TestSignal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velquin {
namespace {

// Data folder of this test process only, never the user's.
const auto* const kDataHome = ::testing::AddGlobalTestEnvironment(new test::DataHomeEnvironment("deliverable-blocks"));

constexpr double kRate = 48000.0;
constexpr const char* kCeilingText = "-1";
constexpr double kCeilingDb = -1.0;
// Every oversampling factor, as the parameter displays it.
const char* const kOsModes[] = {"1x", "2x", "4x", "8x", "16x"};

struct Deliverable
{
  const char* name;
  const char* path;
};

void PrintTo(const Deliverable& deliverable, std::ostream* os)
{
  *os << deliverable.name;
}

// What a host announces as its largest block, and the blocks it then sends, cycled.
struct HostBlocks
{
  int announced;
  std::vector<int> blocks;
};

// The reference: the largest blocks a host may send.
const HostBlocks kReference = {4096, {4096}};

// Single sizes from one frame to 4096, each announced as the largest; and a host that varies
// its blocks up to the 4096 it announced, which builds the same resamplers as the reference.
const std::vector<HostBlocks> kHostBlocks = {
  {1, {1}}, {2, {2}}, {3, {3}}, {64, {64}}, {511, {511}}, {512, {512}}, {1024, {1024}}, {2048, {2048}}, {4095, {4095}},
  {4096, {1, 17, 4096, 3, 512, 1000, 64, 2047, 2, 4095}},
};

std::string Describe(const HostBlocks& host)
{
  std::string text = std::to_string(host.announced) + " announced, blocks of";
  for (int frames : host.blocks)
    text += " " + std::to_string(frames);
  return text;
}

struct Pass
{
  std::vector<std::vector<float>> channels;
  int latencySamples = 0;
};

// The ceiling and each factor as settings a host restores. A host cannot set "OS Mode" (it is
// not automatable), so the factor travels in the state, as a project reload brings it.
std::vector<std::vector<std::uint8_t>> StatesOfEveryFactor(const Deliverable& deliverable)
{
  std::unique_ptr<host::HostedPlugin> source = host::LoadPlugin(deliverable.path);
  EXPECT_TRUE(source->SetParameterFromText(host::FindParameter(*source, "Ceiling"), kCeilingText));
  std::vector<std::vector<std::uint8_t>> states;
  const std::vector<std::uint8_t> base = source->SaveState();
  for (int osMode = 0; osMode < static_cast<int>(std::size(kOsModes)); ++osMode)
    states.push_back(test::WithSetting(base, "OS Mode", osMode));
  return states;
}

// A host's UI thread idles the plug-in many times a second, and the plug-in reports a new
// latency at such a tick, which it takes at most every 20 ms: idle as a host does over a
// couple of those.
void IdleForAWhile(host::HostedPlugin& plugin)
{
  for (int tick = 0; tick < 2; ++tick)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    plugin.Idle();
  }
}

// One instance, activated for the announced block size, plays `input` once per factor, the
// factor's state restored and the host idle for a while between passes, as when a user loads a
// project and then presses play. Each pass starts the blocks afresh, so every pass begins at
// the same frame whatever the blocks; the host's idle time follows every block.
std::vector<Pass> PlayAtEveryFactor(const Deliverable& deliverable, const std::vector<std::vector<std::uint8_t>>& states,
                                    const host::AudioBuffer& input, const HostBlocks& host)
{
  std::unique_ptr<host::HostedPlugin> plugin = host::LoadPlugin(deliverable.path);
  plugin->Activate({kRate, host.announced, host::SamplePrecision::Float32});
  const int64_t frames = input.Frames();
  std::vector<std::vector<float>> in = input.channels;
  std::vector<Pass> passes;
  for (const std::vector<std::uint8_t>& state : states)
  {
    EXPECT_TRUE(plugin->RestoreState(state));
    IdleForAWhile(*plugin);
    Pass& pass = passes.emplace_back();
    pass.latencySamples = plugin->LatencySamples();
    pass.channels.assign(in.size(), std::vector<float>(static_cast<size_t>(frames)));
    size_t next = 0;
    for (int64_t start = 0; start < frames;)
    {
      const int n = static_cast<int>(std::min<int64_t>(host.blocks[next++ % host.blocks.size()], frames - start));
      float* inputs[] = {in[0].data() + start, in[1].data() + start};
      float* outputs[] = {pass.channels[0].data() + start, pass.channels[1].data() + start};
      plugin->Process(inputs, outputs, n);
      plugin->Idle();
      start += n;
    }
    EXPECT_EQ(plugin->LatencySamples(), pass.latencySamples) << "the latency holds while the factor does";
  }
  plugin->Deactivate();
  return passes;
}

class DeliverableHostBlocks : public ::testing::TestWithParam<Deliverable>
{};

TEST_P(DeliverableHostBlocks, LoudSoundStaysFiniteWithinTheCeilingAndTheSameWhateverTheBlocksAtEveryFactor)
{
  const host::AudioBuffer input = host::GenerateTestSignal({0.3, kRate, 6.0});
  const double ceiling = std::pow(10.0, kCeilingDb / 20.0);
  const std::vector<std::vector<std::uint8_t>> states = StatesOfEveryFactor(GetParam());
  const std::vector<Pass> reference = PlayAtEveryFactor(GetParam(), states, input, kReference);
  // Every factor has a latency of its own: the passes really ran at different factors.
  for (size_t p = 1; p < reference.size(); ++p)
    EXPECT_NE(reference[p].latencySamples, reference[0].latencySamples) << kOsModes[p];

  for (const HostBlocks& host : kHostBlocks)
  {
    const std::vector<Pass> passes = PlayAtEveryFactor(GetParam(), states, input, host);
    ASSERT_EQ(passes.size(), reference.size());
    for (size_t p = 0; p < passes.size(); ++p)
    {
      SCOPED_TRACE(Describe(host) + ", " + kOsModes[p]);
      EXPECT_EQ(passes[p].latencySamples, reference[p].latencySamples);
      for (size_t ch = 0; ch < passes[p].channels.size(); ++ch)
      {
        const std::vector<float>& out = passes[p].channels[ch];
        double peak = 0.0;
        for (size_t t = 0; t < out.size(); ++t)
        {
          ASSERT_TRUE(std::isfinite(out[t])) << "channel " << ch << ", frame " << t;
          ASSERT_LE(std::fabs(out[t]), ceiling * (1.0 + 1e-6)) << "channel " << ch << ", frame " << t;
          ASSERT_EQ(out[t], reference[p].channels[ch][t])
            << "channel " << ch << ", frame " << t << ": " << out[t] << " against " << reference[p].channels[ch][t];
          peak = std::max(peak, double(std::fabs(out[t])));
        }
        EXPECT_GT(peak, 0.5 * ceiling) << "the limiter lets the music through, channel " << ch;
      }
    }
  }
}

// Clicks at the first, second and fiftieth frame of a stream, then silence; with `lead` frames
// of silence before them.
std::vector<std::vector<double>> ClicksAfter(size_t lead, size_t length)
{
  std::vector<double> clicks(lead + length, 0.0);
  clicks[lead] = 0.5;
  clicks[lead + 1] = -0.25;
  clicks[lead + 50] = 0.75;
  return {clicks, clicks};
}

struct Played
{
  std::vector<std::vector<double>> channels;
  int latencySamples = 0;
};

void PlayInBlocks(host::HostedPlugin& plugin, std::vector<std::vector<double>> input,
                  std::vector<std::vector<double>>& output, const std::vector<int>& blocks)
{
  output.assign(input.size(), std::vector<double>(input[0].size()));
  size_t next = 0;
  for (size_t start = 0; start < input[0].size();)
  {
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(blocks[next++ % blocks.size()]), input[0].size() - start));
    double* inputs[] = {input[0].data() + start, input[1].data() + start};
    double* outputs[] = {output[0].data() + start, output[1].data() + start};
    plugin.Process(inputs, outputs, n);
    start += static_cast<size_t>(n);
  }
}

enum class Start
{
  Fresh,        // a new instance
  Reset,        // activated anew at another rate, having played other sound
  FactorChange, // "OS Mode" changed by a state restore, having played other sound
};

// An instance with the factor's state, activated at 48 kHz for blocks of up to 4096 in double
// precision just after `start`, plays `input` in blocks of the given sizes, cycled.
Played PlayAfter(Start start, const Deliverable& deliverable, const std::vector<std::vector<std::uint8_t>>& states,
                 size_t factor, const std::vector<std::vector<double>>& input, const std::vector<int>& blocks)
{
  const host::AudioBuffer music = host::GenerateTestSignal({0.2, kRate, 6.0});
  const std::vector<std::vector<double>> otherSound = {{music.channels[0].begin(), music.channels[0].end()},
                                                       {music.channels[1].begin(), music.channels[1].end()}};
  std::vector<std::vector<double>> ignored;
  std::unique_ptr<host::HostedPlugin> plugin = host::LoadPlugin(deliverable.path);
  EXPECT_TRUE(plugin->RestoreState(states[start == Start::FactorChange ? (factor + 1) % states.size() : factor]));
  const double firstRate = start == Start::Reset ? 44100.0 : kRate;
  plugin->Activate({firstRate, kReference.announced, host::SamplePrecision::Float64});
  if (start != Start::Fresh)
    PlayInBlocks(*plugin, otherSound, ignored, {kReference.announced});
  if (start == Start::Reset)
    plugin->Activate({kRate, kReference.announced, host::SamplePrecision::Float64});
  if (start == Start::FactorChange)
  {
    EXPECT_TRUE(plugin->RestoreState(states[factor]));
  }
  IdleForAWhile(*plugin);
  Played played;
  played.latencySamples = plugin->LatencySamples();
  PlayInBlocks(*plugin, input, played.channels, blocks);
  plugin->Deactivate();
  return played;
}

// Nothing of a song's start is lost: clicks at the first, second and fiftieth frame come out of
// an instance at every factor exactly as the same clicks do long after the start, the reported
// latency later, whatever the host's blocks: in a fresh instance, after a reset at a new rate,
// and after a factor change while it played other sound.
TEST_P(DeliverableHostBlocks, ClicksAtTheVeryStartComeOutWholeTheReportedLatencyLater)
{
  const std::vector<std::vector<std::uint8_t>> states = StatesOfEveryFactor(GetParam());
  const std::vector<int> varied = kHostBlocks.back().blocks;
  const struct
  {
    Start start;
    const char* name;
    std::vector<std::vector<int>> blocks;
  } cases[] = {
    {Start::Fresh, "a fresh instance", {{1}, {64}, {512}, {1024}, {4096}, varied}},
    {Start::Reset, "a reset at a new rate", {{1}, {512}, varied}},
    {Start::FactorChange, "a factor change", {{1}, {512}, varied}},
  };
  for (size_t p = 0; p < states.size(); ++p)
  {
    const size_t lead = 3 * static_cast<size_t>(kReference.announced) + 77;
    const Played late = PlayAfter(Start::Fresh, GetParam(), states, p, ClicksAfter(lead, 6000), {kReference.announced});
    const size_t latency = static_cast<size_t>(late.latencySamples);
    ASSERT_LT(latency + 600, size_t{6000});
    for (const auto& c : cases)
      for (const std::vector<int>& blocks : c.blocks)
      {
        SCOPED_TRACE(std::string(kOsModes[p]) + " after " + c.name + ", blocks of " + std::to_string(blocks[0]) +
                     (blocks.size() > 1 ? " and more" : ""));
        const Played first = PlayAfter(c.start, GetParam(), states, p, ClicksAfter(0, latency + 600), blocks);
        ASSERT_EQ(static_cast<size_t>(first.latencySamples), latency);
        for (size_t ch = 0; ch < first.channels.size(); ++ch)
        {
          for (size_t t = 0; t < first.channels[ch].size(); ++t)
            ASSERT_NEAR(first.channels[ch][t], late.channels[ch][lead + t], 1e-6) << "channel " << ch << ", frame " << t;
          EXPECT_NEAR(first.channels[ch][latency + 50], 0.75, 0.1) << "the click at frame 50, channel " << ch;
        }
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DeliverableHostBlocks,
                         ::testing::Values(Deliverable{"VST2", VELQUIN_VST2_DELIVERABLE},
                                           Deliverable{"VST3", VELQUIN_VST3_BUNDLE}),
                         [](const ::testing::TestParamInfo<Deliverable>& info) { return info.param.name; });

} // namespace
} // namespace velquin
