// The resampler's calls into libsoxr, watched by standing in for soxr_process: every call must
// hand libsoxr an output area with room. libsoxr reads the first word of the output area even
// when told it is empty, so an empty area at the end of the resampler's buffer is a read past
// that buffer, which only a memory checker would otherwise see.

#include <gtest/gtest.h>

#include <soxr.h>

#include <atomic>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "OversampledRoad.h"
#include "core/dsp/Oversampler.h"

namespace {
std::atomic<long> gCalls{0};
std::atomic<long> gEmptyOutputAreas{0};
} // namespace

// The link wraps soxr_process (-Wl,--wrap): the resampler's calls arrive here, and
// __real_soxr_process is the library's own.
extern "C" soxr_error_t __real_soxr_process(soxr_t converter, soxr_in_t input, size_t inputLength,
                                            size_t* inputUsed, soxr_out_t output, size_t outputLength,
                                            size_t* outputMade);

extern "C" soxr_error_t __wrap_soxr_process(soxr_t converter, soxr_in_t input, size_t inputLength,
                                            size_t* inputUsed, soxr_out_t output, size_t outputLength,
                                            size_t* outputMade)
{
  gCalls.fetch_add(1, std::memory_order_relaxed);
  if (output != nullptr && outputLength == 0)
    gEmptyOutputAreas.fetch_add(1, std::memory_order_relaxed);
  return __real_soxr_process(converter, input, inputLength, inputUsed, output, outputLength, outputMade);
}

namespace velquin {
namespace {

struct HostSetup
{
  double rate;
  int32_t block;
};

void PrintTo(const HostSetup& setup, std::ostream* os)
{
  *os << setup.block << "-frame blocks at " << setup.rate << " Hz";
}

class LibraryCalls : public testing::TestWithParam<HostSetup>
{};

TEST_P(LibraryCalls, NeverHandLibsoxrAnEmptyOutputAreaWhileBuildingOrProcessing)
{
  const auto [rate, block] = GetParam();
  gCalls = 0;
  gEmptyOutputAreas = 0;
  Oversampler oversampler;
  ASSERT_TRUE(oversampler.Build(1, 16, rate, block));
  std::vector<double> input(static_cast<size_t>(3 * block + 1000));
  for (size_t i = 0; i < input.size(); ++i)
    input[i] = 1.5 * std::sin(0.05 * static_cast<double>(i));
  for (int32_t factor : {2, 4, 8, 16})
  {
    oversampler.SetFactor(factor);
    testing_road::RunRoad(oversampler, input, {block, block / 2 + 1, 1});
  }
  ASSERT_GT(gCalls.load(), 0) << "the stand-in must be the one called";
  EXPECT_EQ(gEmptyOutputAreas.load(), 0) << "of " << gCalls.load() << " calls";
}

// Both transition bands, and host blocks from one frame to 4096.
INSTANTIATE_TEST_SUITE_P(HostBlocks, LibraryCalls,
                         testing::Values(HostSetup{48000.0, 1}, HostSetup{48000.0, 3}, HostSetup{48000.0, 64},
                                         HostSetup{48000.0, 512}, HostSetup{48000.0, 1024},
                                         HostSetup{48000.0, 2048}, HostSetup{48000.0, 4096},
                                         HostSetup{44100.0, 128}, HostSetup{44100.0, 1024}),
                         [](const testing::TestParamInfo<HostSetup>& info) {
                           return std::to_string(static_cast<int>(info.param.rate)) + "Hz_" +
                                  std::to_string(info.param.block);
                         });

} // namespace
} // namespace velquin
