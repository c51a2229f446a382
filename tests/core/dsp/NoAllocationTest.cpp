// The audio thread must never reach the heap. This program stands in for the C allocator
// (and so for operator new, which calls it) and counts the calls made while counting is on.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "OversampledRoad.h"
#include "core/dsp/CeilingClipper.h"
#include "core/dsp/EnvelopeFollower.h"
#include "core/dsp/LookAheadLimiter.h"
#include "core/dsp/Oversampler.h"
#include "core/dsp/SineSaturator.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gHeapCalls{0};

void Note()
{
  if (gCounting.load(std::memory_order_relaxed))
    gHeapCalls.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" {
void* malloc(size_t size)
{
  Note();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
  Note();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size)
{
  Note();
  return __libc_realloc(pointer, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
  Note();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** result, size_t alignment, size_t size)
{
  Note();
  *result = __libc_memalign(alignment, size);
  return *result != nullptr ? 0 : 12; // ENOMEM
}
void free(void* pointer)
{
  if (pointer != nullptr)
    Note();
  __libc_free(pointer);
}
}

namespace velquin {
namespace {

// Counts heap calls made by `work`.
template <typename Work>
long HeapCallsDuring(Work&& work)
{
  gHeapCalls.store(0);
  gCounting.store(true);
  work();
  gCounting.store(false);
  return gHeapCalls.load();
}

TEST(NoAllocation, CounterSeesTheHeap)
{
  EXPECT_GT(HeapCallsDuring([] { delete new std::vector<double>(10); }), 0);
}

struct HostSetup
{
  double rate;
  int32_t block; // the largest block the host announces
};

void PrintTo(const HostSetup& setup, std::ostream* os)
{
  *os << setup.block << "-frame blocks at " << setup.rate << " Hz";
}

class OversampledRoadAt : public testing::TestWithParam<HostSetup>
{};

// libsoxr's buffers are grown when the resamplers are built, to what the largest block needs;
// how full each gets depends on how its blocks line up with the host's, so the road runs long
// streams of blocks of every size up to the largest, at every factor, switching in between.
TEST_P(OversampledRoadAt, NeverAllocatesAfterBuild)
{
  const auto [rate, largest] = GetParam();
  Oversampler oversampler;
  ASSERT_TRUE(oversampler.Build(1, 16, rate, largest));
  std::vector<double> input(static_cast<size_t>(std::max(200000, 64 * largest)));
  for (size_t i = 0; i < input.size(); ++i)
    input[i] = 0.8 * std::sin(0.05 * static_cast<double>(i));
  std::vector<double> output(input.size()), right(input.size());
  std::mt19937 random(static_cast<unsigned>(largest));
  std::uniform_int_distribution<int> anySize(1, largest);
  std::vector<int> sizes(997);
  for (int& size : sizes)
    size = anySize(random);
  sizes[0] = largest;
  for (int32_t factor : {2, 4, 8, 16, 1, 16, 2})
  {
    const long calls = HeapCallsDuring([&] {
      oversampler.SetFactor(factor); // clears every resampler
      size_t position = 0;
      for (size_t block = 0; position + static_cast<size_t>(largest) <= input.size(); ++block)
      {
        const int n = sizes[block % sizes.size()];
        double* inputs[] = {input.data() + position, input.data() + position};
        double* outputs[] = {output.data() + position, right.data() + position};
        oversampler.Process(inputs, outputs, n, 2, 2, testing_road::PassChain);
        position += static_cast<size_t>(n);
      }
    });
    EXPECT_EQ(calls, 0) << factor << "x";
  }
}

INSTANTIATE_TEST_SUITE_P(CommonRatesAndBlocks, OversampledRoadAt,
                         testing::Values(HostSetup{44100.0, 1}, HostSetup{44100.0, 64}, HostSetup{44100.0, 512},
                                         HostSetup{44100.0, 4096}, HostSetup{48000.0, 3}, HostSetup{48000.0, 128},
                                         HostSetup{48000.0, 512}, HostSetup{48000.0, 1024}, HostSetup{48000.0, 8192},
                                         HostSetup{88200.0, 2048}, HostSetup{96000.0, 512}, HostSetup{192000.0, 4096}),
                         [](const testing::TestParamInfo<HostSetup>& info) {
                           return std::to_string(static_cast<int>(info.param.rate)) + "Hz_" +
                                  std::to_string(info.param.block);
                         });

TEST(NoAllocation, PerSampleUnitsNeverAllocate)
{
  LookAheadLimiter limiter;
  limiter.Init(192000.0, 50.0);
  limiter.SetParams(-3.0, 6.0, 0.001, 0.2, 1);
  EnvelopeFollower follower;
  follower.Configure(EnvelopeFollower::kLevelMode, 48000.0, 0.0, 1.0, 3.0);
  CeilingClipper clipper;
  clipper.Reset();
  clipper.SetParams(6.0, -0.1, -6.0);
  SineSaturator saturator;
  saturator.Reset();
  saturator.SetGainDb(12.0);
  double sink = 0.0;
  const long calls = HeapCallsDuring([&] {
    for (int i = 0; i < 50000; ++i)
    {
      const double x = 1.5 * std::sin(0.001 * i);
      sink += limiter.Process(x, i < 25000 ? LookAheadLimiter::kSoftSegments : LookAheadLimiter::kHardSegments);
      sink += follower.Process(x) + clipper.Process(x) + saturator.Process(x);
      limiter.SetParams(-3.0, 6.0, 0.001, 0.2, i % 2);
    }
  });
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(std::isfinite(sink));
}

} // namespace
} // namespace velquin
