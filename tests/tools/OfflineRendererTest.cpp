#include "tests/tools/FakePlugin.h"
#include "tools/host/OfflineRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace velquin::host {
namespace {

using test::FakePlugin;

AudioBuffer Ramp(int channels, int frames, double sampleRate = 48000.0)
{
  AudioBuffer buffer;
  buffer.sampleRate = sampleRate;
  buffer.channels.assign(channels, std::vector<float>(frames));
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i)
      buffer.channels[c][i] = float((i % 100) / 100.0 * (c + 1) * (c % 2 ? -1 : 1));
  return buffer;
}

struct BlockCase
{
  int frames;
  int blockFrames;
};

void PrintTo(const BlockCase& c, std::ostream* os)
{
  *os << c.frames << " frames in blocks of " << c.blockFrames;
}

class RendererBlocks : public ::testing::TestWithParam<BlockCase>
{};

TEST_P(RendererBlocks, ProcessesEveryFrameOnceInBlocksNoLongerThanAnnounced)
{
  const auto [frames, blockFrames] = GetParam();
  const AudioBuffer input = Ramp(2, frames, 44100.0);
  FakePlugin plugin;
  AudioBuffer output;
  BufferSource source(input);
  BufferSink sink(output, 2, input.sampleRate);

  const RenderReport report = Render(plugin, source, sink, {blockFrames, SamplePrecision::Float32});

  EXPECT_EQ(plugin.setup.sampleRate, 44100.0);
  EXPECT_EQ(plugin.setup.maxBlockFrames, blockFrames);
  EXPECT_FALSE(plugin.active) << "rendering ends with the plug-in deactivated";
  for (int size : plugin.blockSizes)
    EXPECT_LE(size, blockFrames);
  EXPECT_EQ(std::accumulate(plugin.blockSizes.begin(), plugin.blockSizes.end(), 0), frames);
  EXPECT_EQ(report.frames, frames);
  EXPECT_EQ(report.blocks, std::int64_t(plugin.blockSizes.size()));
  ASSERT_EQ(output.Frames(), frames);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < frames; ++i)
      ASSERT_EQ(output.channels[c][i], input.channels[c][i] * 0.5f) << "channel " << c << " frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RendererBlocks,
                         ::testing::Values(BlockCase{1000, 512}, BlockCase{1024, 512}, BlockCase{1, 512},
                                           BlockCase{999, 333}, BlockCase{50, 1}, BlockCase{0, 64}),
                         [](const auto& info) {
                           return std::to_string(info.param.frames) + "FramesInBlocksOf" +
                                  std::to_string(info.param.blockFrames);
                         });

TEST(Renderer, SixtyFourBitProcessingGivesTheSameSamplesThroughDoubleBuffers)
{
  const AudioBuffer input = Ramp(2, 700);
  FakePlugin plugin;
  AudioBuffer output;
  BufferSource source(input);
  BufferSink sink(output, 2, input.sampleRate);
  Render(plugin, source, sink, {256, SamplePrecision::Float64});

  EXPECT_TRUE(plugin.lastBlockWide);
  EXPECT_EQ(plugin.setup.precision, SamplePrecision::Float64);
  for (int i = 0; i < 700; ++i)
    ASSERT_EQ(output.channels[1][i], input.channels[1][i] * 0.5f);
}

TEST(Renderer, MonoSourceFeedsEveryInputAndMissingChannelsGetSilence)
{
  const AudioBuffer mono = Ramp(1, 300);
  {
    FakePlugin plugin;
    plugin.gain = 1.0;
    AudioBuffer output;
    BufferSource source(mono);
    BufferSink sink(output, 2, mono.sampleRate);
    Render(plugin, source, sink, {128, SamplePrecision::Float32});
    EXPECT_EQ(output.channels[0], mono.channels[0]);
    EXPECT_EQ(output.channels[1], mono.channels[0]);
  }
  {
    const AudioBuffer stereo = Ramp(2, 300);
    FakePlugin plugin;
    plugin.inputs = plugin.outputs = 3;
    plugin.gain = 1.0;
    AudioBuffer output;
    BufferSource source(stereo);
    BufferSink sink(output, 3, stereo.sampleRate);
    Render(plugin, source, sink, {128, SamplePrecision::Float32});
    EXPECT_EQ(output.channels[1], stereo.channels[1]);
    EXPECT_EQ(output.channels[2], std::vector<float>(300, 0.0f));
  }
}

TEST(Renderer, MeasuresPeaksOfInputAndOutputOverAllChannels)
{
  AudioBuffer input;
  input.channels = {std::vector<float>(100, 0.1f), std::vector<float>(100, 0.0f)};
  input.channels[1][77] = -2.0f; // +6.02 dBFS, on the right only
  FakePlugin plugin;           // halves: output peak 1.0
  AudioBuffer output;
  BufferSource source(input);
  BufferSink sink(output, 2, input.sampleRate);
  const RenderReport report = Render(plugin, source, sink, {32, SamplePrecision::Float32});

  EXPECT_DOUBLE_EQ(report.inputPeak, 2.0);
  EXPECT_DOUBLE_EQ(report.outputPeak, 1.0);
  EXPECT_NEAR(LinearToDecibels(report.inputPeak), 20.0 * std::log10(2.0), 1e-12);
  EXPECT_EQ(LinearToDecibels(0.0), -INFINITY);
}

TEST(Renderer, ReportsTheLatencyAtStartAndEveryChangeWithItsPosition)
{
  const AudioBuffer input = Ramp(2, 1000);
  FakePlugin plugin;
  plugin.latency = 64;
  plugin.afterBlock = [](FakePlugin& p, int blocks) {
    if (blocks == 2)
      p.latency = 2400;
    if (blocks == 5)
      p.latency = 480;
  };
  AudioBuffer output;
  BufferSource source(input);
  BufferSink sink(output, 2, input.sampleRate);
  const RenderReport report = Render(plugin, source, sink, {100, SamplePrecision::Float32});

  EXPECT_EQ(report.latencySamples, 64);
  ASSERT_EQ(report.latencyChanges.size(), 2u);
  EXPECT_EQ(report.latencyChanges[0].atFrame, 200);
  EXPECT_EQ(report.latencyChanges[0].latencySamples, 2400);
  EXPECT_EQ(report.latencyChanges[1].atFrame, 500);
  EXPECT_EQ(report.latencyChanges[1].latencySamples, 480);
}

TEST(Renderer, GivesIdleTimeAfterEveryBlockAndSeesLatencyReportedThere)
{
  const AudioBuffer input = Ramp(2, 300);
  FakePlugin plugin;
  plugin.onIdle = [](FakePlugin& p) {
    if (p.idleCalls == 2)
      p.latency = 777; // a report deferred to the idle tick, as plug-ins do
  };
  AudioBuffer output;
  BufferSource source(input);
  BufferSink sink(output, 2, input.sampleRate);
  const RenderReport report = Render(plugin, source, sink, {100, SamplePrecision::Float32});

  EXPECT_EQ(plugin.idleCalls, 3);
  ASSERT_EQ(report.latencyChanges.size(), 1u);
  EXPECT_EQ(report.latencyChanges[0].atFrame, 200);
  EXPECT_EQ(report.latencyChanges[0].latencySamples, 777);
}

TEST(Renderer, PollsGainReductionAfterEveryBlockKeepingTheDeepestAndTheLast)
{
  const AudioBuffer input = Ramp(2, 400);
  FakePlugin plugin;
  plugin.reportsGainReduction = true;
  plugin.afterBlock = [](FakePlugin& p, int blocks) {
    const float sequence[] = {-1.0f, -7.5f, -3.0f, -0.5f};
    p.gainReductionDb = sequence[blocks - 1];
  };
  AudioBuffer output;
  BufferSource source(input);
  BufferSink sink(output, 2, input.sampleRate);
  const RenderReport report = Render(plugin, source, sink, {100, SamplePrecision::Float32});

  EXPECT_TRUE(report.gainReductionReported);
  EXPECT_EQ(report.gainReductionPolls, 4);
  EXPECT_EQ(report.deepestGainReductionDb, -7.5f);
  EXPECT_EQ(report.lastGainReductionDb, -0.5f);
}

TEST(Renderer, NothingIsPolledFromAPluginWithoutTheReport)
{
  const AudioBuffer input = Ramp(2, 400);
  FakePlugin plugin;
  AudioBuffer output;
  BufferSource source(input);
  BufferSink sink(output, 2, input.sampleRate);
  const RenderReport report = Render(plugin, source, sink, {100, SamplePrecision::Float32});
  EXPECT_FALSE(report.gainReductionReported);
  EXPECT_EQ(report.gainReductionPolls, 0);
}

TEST(Renderer, RefusesASinkWhoseChannelsDifferFromThePluginOutputs)
{
  const AudioBuffer input = Ramp(2, 10);
  FakePlugin plugin;
  AudioBuffer output;
  BufferSource source(input);
  BufferSink sink(output, 1, input.sampleRate);
  EXPECT_THROW(Render(plugin, source, sink, {100, SamplePrecision::Float32}), HostError);
  EXPECT_EQ(plugin.activations, 0);
}

} // namespace
} // namespace velquin::host
