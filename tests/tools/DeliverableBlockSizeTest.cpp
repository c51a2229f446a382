// The built deliverables, each loaded through its entry point by the offline host's loader
// (VST2: VSTPluginMain; VST3: GetPluginFactory), fed a loud sound in host blocks from one frame
// to 4096 at every oversampling factor. Each announced block size builds the resamplers anew,
// so every one must come out finite and within the ceiling and, once the road has filled, as
// the render in the largest blocks: bit for bit where only the split differs.

#include <gtest/gtest.h>

#include "core/dsp/SoxrResampler.h"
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
  // Resamplers built for other block sizes have other histories, so their outputs may differ
  // within libsoxr's error budget, and a 32-bit sample may then round the other way.
  const double converterBudget = std::pow(10.0, -SoxrResampler::kStopBandAttenuationDb / 20.0) + std::ldexp(1.0, -24);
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
      // At the host rate, or with the resamplers built alike, only the split differs: the same
      // bits.
      const bool sameBits = p == 0 || host.announced == kReference.announced;
      const double tolerance = sameBits ? 0.0 : converterBudget;
      // Blocks that end before the resamplers have filled are left silent, and a block may be
      // as long as the reference's: from there on both carry the same sound.
      const size_t settled = static_cast<size_t>(reference[p].latencySamples + kReference.announced);
      ASSERT_LT(settled, static_cast<size_t>(input.Frames()));
      for (size_t ch = 0; ch < passes[p].channels.size(); ++ch)
      {
        const std::vector<float>& out = passes[p].channels[ch];
        double peakAfterSettling = 0.0;
        for (size_t t = 0; t < out.size(); ++t)
        {
          ASSERT_TRUE(std::isfinite(out[t])) << "channel " << ch << ", frame " << t;
          ASSERT_LE(std::fabs(out[t]), ceiling * (1.0 + 1e-6)) << "channel " << ch << ", frame " << t;
          if (t >= settled)
          {
            ASSERT_LE(std::fabs(double(out[t]) - reference[p].channels[ch][t]), tolerance)
              << "channel " << ch << ", frame " << t << ": " << out[t] << " against " << reference[p].channels[ch][t];
            peakAfterSettling = std::max(peakAfterSettling, double(std::fabs(out[t])));
          }
        }
        EXPECT_GT(peakAfterSettling, 0.5 * ceiling) << "the limiter lets the music through, channel " << ch;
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
