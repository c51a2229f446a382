// The audio thread never allocates: every allocation in this test binary is counted while a
// flag is raised around the audio seam. This file replaces the global allocation functions, so
// it is a test executable of its own.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/core/EngineHarness.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void* CountedAllocation(std::size_t size)
{
  if (gCounting.load(std::memory_order_relaxed))
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size ? size : 1))
    return block;
  throw std::bad_alloc();
}

void* CountedAlignedAllocation(std::size_t size, std::align_val_t alignment)
{
  if (gCounting.load(std::memory_order_relaxed))
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t align = static_cast<std::size_t>(alignment);
  if (void* block = std::aligned_alloc(align, (size + align - 1) / align * align))
    return block;
  throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return CountedAllocation(size); }
void* operator new[](std::size_t size) { return CountedAllocation(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return CountedAlignedAllocation(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return CountedAlignedAllocation(size, alignment); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }

// C allocations (the resampling library is C) are counted too, where the C library lets us
// interpose them; under AddressSanitizer its own interceptors own these symbols.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size)
{
  if (gCounting.load(std::memory_order_relaxed))
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
  if (gCounting.load(std::memory_order_relaxed))
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size)
{
  if (gCounting.load(std::memory_order_relaxed))
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
  if (gCounting.load(std::memory_order_relaxed))
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
  if (gCounting.load(std::memory_order_relaxed))
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  *block = __libc_memalign(alignment, size);
  return *block ? 0 : ENOMEM;
}
}
#endif

using namespace velquin;
using namespace velquin::test;

TEST(VelquinNoAllocation, TheCountingHookSeesAnAllocation)
{
  gAllocations = 0;
  gCounting = true;
  auto* probe = new std::vector<int>(100);
  gCounting = false;
  delete probe;
  EXPECT_GE(gAllocations.load(), 1);
}

TEST(VelquinNoAllocation, ProcessingNeverAllocatesAtAnyFactorOrSetting)
{
  const std::vector<double> loud = Sine(4096, 2.0, 997.0);
  std::vector<double> inL(loud), inR(loud), outL(4096), outR(4096);
  double* ins[2] = {inL.data(), inR.data()};
  double* outs[2] = {outL.data(), outR.data()};
  float fL[1000], fR[1000];
  for (int i = 0; i < 1000; ++i)
    fL[i] = fR[i] = static_cast<float>(loud[static_cast<size_t>(i)]);
  float* fins[2] = {fL, fR};

  for (int osMode = 0; osMode <= 4; ++osMode)
    for (int autoRelease = 0; autoRelease <= 1; ++autoRelease)
    {
      SCOPED_TRACE(::testing::Message() << "OS mode " << osMode << ", auto release " << autoRelease);
      Engine engine;
      engine.plug.SetHostCallbacks(nullptr); // the recording host itself would allocate
      engine.plug.SetHost("ProTools", 0);    // latency hand-over inside the block
      engine.Set(kOsMode, osMode);
      engine.Set(kAutoRelease, autoRelease);
      engine.Set(kSatMode, 1);
      engine.Set(kGain, 6.0);
      engine.Set(kLookAhead, 1);

      gAllocations = 0;
      gCounting = true;
      engine.plug.ProcessBuffers(ins, 2, outs, 2, 4096);  // split into 512-frame blocks
      engine.plug.ProcessBuffers(ins, 2, outs, 2, 77);    // a short one
      engine.plug.ProcessBuffers(fins, 2, fins, 2, 1000); // single precision, in place
      engine.plug.SetChannelConnections(1, 1);
      engine.plug.ProcessBuffers(ins, 1, outs, 1, 4096);
      gCounting = false;
      EXPECT_EQ(gAllocations.load(), 0);
      EXPECT_EQ(engine.plug.GetLatency(), engine.plug.GetComputedLatency());
    }
}
