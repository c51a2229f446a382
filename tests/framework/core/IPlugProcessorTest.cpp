#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "framework/core/IPlugProcessor.h"

using namespace velquin;

namespace {

IPlugConfig StereoConfig()
{
  IPlugConfig config;
  config.channelIOStr = "1-1 2-2";
  config.latency = 0;
  return config;
}

// Records the blocks the engine sees and writes input * 2 + channel to the output.
class RecordingProcessor : public IPlugProcessor
{
public:
  RecordingProcessor() : IPlugProcessor(StereoConfig()) {}
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    blockLengths.push_back(nFrames);
    auto overlap = [nFrames](const double* a, const double* b) { return a < b + nFrames && b < a + nFrames; };
    for (int c = 0; c < 2; ++c)
      for (int other = 0; other < 2; ++other)
        if (overlap(inputs[c], outputs[other]) || (other != c && overlap(outputs[c], outputs[other])))
          buffersShared = true;
    for (int c = 0; c < 2; ++c)
    {
      ASSERT_NE(inputs[c], nullptr);
      ASSERT_NE(outputs[c], nullptr);
      for (int i = 0; i < nFrames; ++i)
        outputs[c][i] = inputs[c][i] * 2.0 + c;
    }
    rightInputs.insert(rightInputs.end(), inputs[1], inputs[1] + nFrames);
  }
  void OnReset() override { ++resets; }

  std::vector<int> blockLengths;
  std::vector<double> rightInputs;
  int resets = 0;
  bool buffersShared = false;
};

} // namespace

TEST(ParseChannelIO, ReadsBussesOfEachConfiguration)
{
  const auto configs = ParseChannelIO("1-1 2-2");
  ASSERT_EQ(configs.size(), 2u);
  EXPECT_EQ(configs[0].inputBusChannels, std::vector<int>{1});
  EXPECT_EQ(configs[0].outputBusChannels, std::vector<int>{1});
  EXPECT_EQ(configs[1].NInputChannels(), 2);
  EXPECT_EQ(configs[1].NOutputChannels(), 2);
  const auto busses = ParseChannelIO("2.2-2");
  ASSERT_EQ(busses.size(), 1u);
  EXPECT_EQ(busses[0].inputBusChannels, (std::vector<int>{2, 2}));
}

TEST(IPlugProcessor, EngineNeverSeesMoreThanTheAnnouncedBlock)
{
  struct Case { int blockSize, hostFrames; std::vector<int> expected; } cases[] = {
    {512, 512, {512}}, {512, 1300, {512, 512, 276}}, {64, 64, {64}}, {100, 1, {1}}, {3, 7, {3, 3, 1}}};
  for (const Case& c : cases)
  {
    RecordingProcessor processor;
    processor.SetSampleRateAndBlockSize(48000.0, c.blockSize);
    std::vector<float> left(static_cast<size_t>(c.hostFrames), 0.25f), right(left);
    float* io[2] = {left.data(), right.data()};
    processor.ProcessBuffers(io, 2, io, 2, c.hostFrames); // in place
    EXPECT_EQ(processor.blockLengths, c.expected) << c.blockSize << "/" << c.hostFrames;
    EXPECT_FLOAT_EQ(left.back(), 0.5f);
    EXPECT_FLOAT_EQ(right.back(), 1.5f);
  }
}

TEST(IPlugProcessor, UnconnectedChannelsReadSilenceAndMissingOutputsAreSkipped)
{
  RecordingProcessor processor;
  processor.SetSampleRateAndBlockSize(44100.0, 16);
  std::vector<double> mono(16, 1.0), out(16, -9.0);
  double* in[1] = {mono.data()};
  double* outs[1] = {out.data()};
  processor.ProcessBuffers(in, 1, outs, 1, 16);
  EXPECT_EQ(processor.rightInputs, std::vector<double>(16, 0.0));
  EXPECT_EQ(out, std::vector<double>(16, 2.0));

  double* nullInputs[2] = {nullptr, nullptr};
  processor.ProcessBuffers(nullInputs, 2, outs, 1, 16);
  EXPECT_EQ(out, std::vector<double>(16, 0.0));
}

TEST(IPlugProcessor, SetUpStoresRateAndBlockAndResets)
{
  RecordingProcessor processor;
  processor.SetSampleRateAndBlockSize(96000.0, 256);
  EXPECT_EQ(processor.GetSampleRate(), 96000.0);
  EXPECT_EQ(processor.GetBlockSize(), 256);
  EXPECT_EQ(processor.resets, 1);
  EXPECT_EQ(processor.MaxNInputChannels(), 2);
  processor.SetChannelConnections(1, 5);
  EXPECT_EQ(processor.NInChansConnected(), 1);
  EXPECT_EQ(processor.NOutChansConnected(), 2);
}

TEST(IPlugProcessor, BypassPassesInputDelayedByTheLatency)
{
  RecordingProcessor processor;
  processor.SetSampleRateAndBlockSize(48000.0, 8);
  processor.SetLatencyValue(3);
  processor.SetBypassed(true);
  std::vector<double> left = {1, 2, 3, 4, 5, 6, 7, 8}, right = {9, 9, 9, 9, 9, 9, 9, 9};
  double* io[2] = {left.data(), right.data()};
  processor.ProcessBuffers(io, 2, io, 2, 8);
  EXPECT_TRUE(processor.blockLengths.empty());
  EXPECT_EQ(left, (std::vector<double>{0, 0, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(right, (std::vector<double>{0, 0, 0, 9, 9, 9, 9, 9}));
}

// However the host lays out its buffers (apart, in place, crossed, one buffer for both outputs,
// in floats or doubles), the engine reads inputs that share no sample with any output and
// writes outputs that share none with each other, and the host gets every channel's result; a
// buffer both outputs share gets the last channel's.
template <typename Sample>
void ExpectEveryLayoutReachesTheEngineApart()
{
  constexpr int kFrames = 40;
  enum Layout { kApart, kInPlace, kCrossed, kSharedOutput };
  for (Layout layout : {kApart, kInPlace, kCrossed, kSharedOutput})
  {
    SCOPED_TRACE("layout " + std::to_string(layout) + (sizeof(Sample) == 4 ? " float" : " double"));
    RecordingProcessor processor;
    processor.SetSampleRateAndBlockSize(48000.0, 16); // the host's block comes in pieces
    // Room for every layout: the inputs at 0 and 2 x kFrames, outputs where the layout puts them.
    std::vector<Sample> memory(5 * kFrames);
    std::iota(memory.begin(), memory.begin() + 3 * kFrames, Sample(1));
    Sample* in[2] = {memory.data(), memory.data() + 2 * kFrames};
    std::vector<Sample> inLeft(in[0], in[0] + kFrames), inRight(in[1], in[1] + kFrames);
    Sample* out[2] = {memory.data() + 3 * kFrames, memory.data() + 4 * kFrames};
    if (layout == kInPlace)
      out[0] = in[0], out[1] = in[1];
    else if (layout == kCrossed)
      out[0] = in[1], out[1] = in[0];
    else if (layout == kSharedOutput)
      out[1] = out[0];
    processor.ProcessBuffers(in, 2, out, 2, kFrames);

    EXPECT_FALSE(processor.buffersShared);
    const std::vector<Sample>* source[2] = {&inLeft, &inRight};
    for (int c = layout == kSharedOutput ? 1 : 0; c < 2; ++c)
      for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ(out[c][i], static_cast<Sample>((*source[c])[static_cast<size_t>(i)] * 2 + c))
          << "channel " << c << " frame " << i;
  }
}

TEST(IPlugProcessor, EngineGetsBuffersOfItsOwnWhateverTheHostsLayout)
{
  ExpectEveryLayoutReachesTheEngineApart<float>();
  ExpectEveryLayoutReachesTheEngineApart<double>();
}
