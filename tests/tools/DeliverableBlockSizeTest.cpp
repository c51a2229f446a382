// The built deliverables, each loaded through its entry point by the offline host's loader
// (VST2: VSTPluginMain; VST3: GetPluginFactory), fed a loud sound in host blocks from one frame
// to 4096 at every oversampling factor. Each block size builds the resamplers differently, so
// every one must come out finite and within the ceiling, and, once the road has filled, the
// same as any other split of the same sound.

#include <gtest/gtest.h>

#include "tools/host/HostedPlugin.h"
#include "tools/host/TestSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace velquin {
namespace {

// Data folder of this test process only, never the user's.
class TemporaryDataHome : public ::testing::Environment
{
public:
  void SetUp() override
  {
    mRoot = std::filesystem::path(VELQUIN_TEST_TMP) / ("deliverable-blocks-" + std::to_string(getpid()));
    std::filesystem::create_directories(mRoot);
    setenv("XDG_DATA_HOME", mRoot.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(mRoot); }

private:
  std::filesystem::path mRoot;
};

const auto* const kDataHome = ::testing::AddGlobalTestEnvironment(new TemporaryDataHome);

constexpr double kRate = 48000.0;
constexpr const char* kCeilingText = "-1";
constexpr double kCeilingDb = -1.0;
constexpr int kReferenceBlock = 512;

struct Deliverable
{
  const char* name;
  const char* path;
};

struct FactorCase
{
  Deliverable deliverable;
  const char* osMode; // as the parameter displays it
};

void PrintTo(const FactorCase& c, std::ostream* os)
{
  *os << c.deliverable.name << " at " << c.osMode;
}

// Host block patterns, cycled: single sizes from one frame to 4096 (announced as the largest
// block), and one host that varies its blocks up to the 4096 it announced.
const std::vector<std::vector<int>> kBlockPatterns = {
  {1}, {2}, {3}, {64}, {511}, {512}, {1000}, {1024}, {2048}, {4095}, {4096},
  {1, 17, 4096, 3, 512, 1000, 64, 2047, 2, 4095},
};

std::string Describe(const std::vector<int>& pattern)
{
  std::string text = "blocks of";
  for (int frames : pattern)
    text += " " + std::to_string(frames);
  return text;
}

struct Rendered
{
  std::vector<std::vector<float>> channels;
  int latencySamples = 0;
};

// Renders `input` the way a host does: one instance, activated for the largest block of the
// pattern, then blocks cycled from the pattern with the host's idle time after each.
Rendered RenderInBlocks(const FactorCase& c, const host::AudioBuffer& input, const std::vector<int>& pattern)
{
  std::unique_ptr<host::HostedPlugin> plugin = host::LoadPlugin(c.deliverable.path);
  EXPECT_TRUE(plugin->SetParameterFromText(host::FindParameter(*plugin, "Ceiling"), kCeilingText));
  EXPECT_TRUE(plugin->SetParameterFromText(host::FindParameter(*plugin, "OS Mode"), c.osMode));

  const int64_t frames = input.Frames();
  std::vector<std::vector<float>> in = input.channels;
  Rendered rendered;
  rendered.channels.assign(in.size(), std::vector<float>(static_cast<size_t>(frames)));
  plugin->Activate({kRate, *std::max_element(pattern.begin(), pattern.end()), host::SamplePrecision::Float32});
  size_t next = 0;
  for (int64_t start = 0; start < frames;)
  {
    const int n = static_cast<int>(std::min<int64_t>(pattern[next++ % pattern.size()], frames - start));
    float* inputs[] = {in[0].data() + start, in[1].data() + start};
    float* outputs[] = {rendered.channels[0].data() + start, rendered.channels[1].data() + start};
    plugin->Process(inputs, outputs, n);
    plugin->Idle();
    start += n;
  }
  rendered.latencySamples = plugin->LatencySamples();
  plugin->Deactivate();
  return rendered;
}

class DeliverableHostBlocks : public ::testing::TestWithParam<FactorCase>
{};

TEST_P(DeliverableHostBlocks, LoudSoundStaysFiniteWithinTheCeilingAndTheSameWhateverTheBlockSizes)
{
  const FactorCase& c = GetParam();
  const host::AudioBuffer input = host::GenerateTestSignal({0.3, kRate, 6.0});
  const double ceiling = std::pow(10.0, kCeilingDb / 20.0);
  const Rendered reference = RenderInBlocks(c, input, {kReferenceBlock});

  for (const std::vector<int>& pattern : kBlockPatterns)
  {
    SCOPED_TRACE(Describe(pattern));
    const Rendered rendered = RenderInBlocks(c, input, pattern);
    EXPECT_EQ(rendered.latencySamples, reference.latencySamples);
    // Blocks that end before the resamplers have filled are left silent, and a block may be
    // as long as the largest of either render: from there on both carry the same sound.
    const int largest = std::max(kReferenceBlock, *std::max_element(pattern.begin(), pattern.end()));
    const size_t settled = static_cast<size_t>(reference.latencySamples + largest);
    ASSERT_LT(settled, static_cast<size_t>(input.Frames()));
    for (size_t ch = 0; ch < rendered.channels.size(); ++ch)
    {
      const std::vector<float>& out = rendered.channels[ch];
      double peakAfterSettling = 0.0;
      for (size_t t = 0; t < out.size(); ++t)
      {
        ASSERT_TRUE(std::isfinite(out[t])) << "channel " << ch << ", frame " << t;
        ASSERT_LE(std::fabs(out[t]), ceiling * (1.0 + 1e-6)) << "channel " << ch << ", frame " << t;
        if (t >= settled)
        {
          ASSERT_EQ(out[t], reference.channels[ch][t]) << "channel " << ch << ", frame " << t;
          peakAfterSettling = std::max(peakAfterSettling, double(std::fabs(out[t])));
        }
      }
      EXPECT_GT(peakAfterSettling, 0.5 * ceiling) << "the limiter lets the music through, channel " << ch;
    }
  }
}

std::vector<FactorCase> Cases()
{
  const Deliverable deliverables[] = {{"VST2", VELQUIN_VST2_DELIVERABLE}, {"VST3", VELQUIN_VST3_BUNDLE}};
  std::vector<FactorCase> cases;
  for (const Deliverable& deliverable : deliverables)
    for (const char* osMode : {"1x", "2x", "4x", "8x", "16x"})
      cases.push_back({deliverable, osMode});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFactor, DeliverableHostBlocks, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FactorCase>& info) {
                           return std::string(info.param.deliverable.name) + "_" + info.param.osMode;
                         });

} // namespace
} // namespace velquin
