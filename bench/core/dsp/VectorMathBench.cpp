// The vector maths behind the chain's choice of library: Highway's exp and log at every
// instruction set this processor has, the C library's and SLEEF's (where the tree found it), on
// the same inputs. Items are pairs (one sample of both channels), so 1e9 / items per second is
// nanoseconds per pair. Last, the automatic release's whole coefficient as the limiter computes
// it now, a run of 128 levels per channel through the block kernel, against the rule written out
// with the C library.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/support/AutoReleaseInputs.h"
#include "bench/support/MusicLikeSignal.h"
#include "core/dsp/BlockKernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "bench/core/dsp/VectorMathBench.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#ifdef VELQUIN_BENCH_SLEEF
#include <sleef.h>
#endif

#ifndef VELQUIN_VECTOR_MATH_BENCH_ONCE
#define VELQUIN_VECTOR_MATH_BENCH_ONCE
namespace {

constexpr size_t kPairs = velquin::bench::kAutoReleaseInputPairs;
using velquin::bench::AutoReleaseExpArguments;
using velquin::bench::AutoReleaseLevels;

using BlockFunction = void (*)(const double*, double*, size_t);

void RunBlocks(benchmark::State& state, const std::vector<double>& inputs, BlockFunction function)
{
  std::vector<double> outputs(inputs.size());
  for (auto _ : state)
  {
    function(inputs.data(), outputs.data(), inputs.size());
    benchmark::DoNotOptimize(outputs.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPairs));
}

} // namespace
#endif

HWY_BEFORE_NAMESPACE();
namespace velquin_bench::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void ExpBlock(const double* in, double* out, size_t count)
{
  const hn::ScalableTag<double> d;
  for (size_t i = 0; i < count; i += hn::Lanes(d))
    hn::StoreU(hn::Exp(d, hn::LoadU(d, in + i)), d, out + i);
}

void LogBlock(const double* in, double* out, size_t count)
{
  const hn::ScalableTag<double> d;
  for (size_t i = 0; i < count; i += hn::Lanes(d))
    hn::StoreU(hn::Log(d, hn::LoadU(d, in + i)), d, out + i);
}

} // namespace velquin_bench::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace {

// Registers one benchmark per compiled instruction set that this processor runs.
struct PerTarget
{
  const char* name;
  BlockFunction exp;
  BlockFunction log;
  int64_t target;
};

#define VELQUIN_PER_TARGET(NS, TARGET) \
  PerTarget { #NS, &velquin_bench::NS::ExpBlock, &velquin_bench::NS::LogBlock, TARGET }

const bool gRegistered = [] {
  std::vector<PerTarget> targets;
#if HWY_TARGETS & HWY_SSE4
  targets.push_back(VELQUIN_PER_TARGET(N_SSE4, HWY_SSE4));
#endif
#if HWY_TARGETS & HWY_AVX2
  targets.push_back(VELQUIN_PER_TARGET(N_AVX2, HWY_AVX2));
#endif
#if HWY_TARGETS & HWY_AVX3
  targets.push_back(VELQUIN_PER_TARGET(N_AVX3, HWY_AVX3));
#endif
#if HWY_TARGETS & HWY_EMU128
  targets.push_back(VELQUIN_PER_TARGET(N_EMU128, HWY_EMU128));
#endif
#if HWY_TARGETS & HWY_SCALAR
  targets.push_back(VELQUIN_PER_TARGET(N_SCALAR, HWY_SCALAR));
#endif
  const int64_t supported = hwy::SupportedTargets();
  for (const PerTarget& t : targets)
  {
    if ((supported & t.target) == 0)
      continue;
    const std::string suffix = std::string("/") + hwy::TargetName(t.target);
    benchmark::RegisterBenchmark(("BM_HighwayExp" + suffix).c_str(),
                                 [f = t.exp](benchmark::State& s) { RunBlocks(s, AutoReleaseExpArguments(), f); });
    benchmark::RegisterBenchmark(("BM_HighwayLog" + suffix).c_str(),
                                 [f = t.log](benchmark::State& s) { RunBlocks(s, AutoReleaseLevels(), f); });
  }
  return true;
}();

void BM_StdExpThroughBlock(benchmark::State& state)
{
  RunBlocks(state, AutoReleaseExpArguments(), [](const double* in, double* out, size_t count) {
    for (size_t i = 0; i < count; ++i)
      out[i] = std::exp(in[i]);
  });
}
BENCHMARK(BM_StdExpThroughBlock);

void BM_StdLogThroughBlock(benchmark::State& state)
{
  RunBlocks(state, AutoReleaseLevels(), [](const double* in, double* out, size_t count) {
    for (size_t i = 0; i < count; ++i)
      out[i] = std::log(in[i]);
  });
}
BENCHMARK(BM_StdLogThroughBlock);

#ifdef VELQUIN_BENCH_SLEEF
void BM_SleefExp2(benchmark::State& state)
{
  RunBlocks(state, AutoReleaseExpArguments(), [](const double* in, double* out, size_t count) {
    for (size_t i = 0; i < count; i += 2)
      _mm_storeu_pd(out + i, Sleef_expd2_u10(_mm_loadu_pd(in + i)));
  });
}
BENCHMARK(BM_SleefExp2);

void BM_SleefLog2(benchmark::State& state)
{
  RunBlocks(state, AutoReleaseLevels(), [](const double* in, double* out, size_t count) {
    for (size_t i = 0; i < count; i += 2)
      _mm_storeu_pd(out + i, Sleef_logd2_u10(_mm_loadu_pd(in + i)));
  });
}
BENCHMARK(BM_SleefLog2);

// The 256- and 512-bit SLEEF functions need AVX2 or AVX-512 wherever they are called from: they
// are called from functions compiled for those sets, on processors that have them. sleef.h only
// declares them in translation units built for those sets.
extern "C" {
__attribute__((target("avx2,fma"))) __m256d Sleef_expd4_u10avx2(__m256d);
__attribute__((target("avx2,fma"))) __m256d Sleef_logd4_u10avx2(__m256d);
__attribute__((target("avx512f"))) __m512d Sleef_expd8_u10avx512f(__m512d);
__attribute__((target("avx512f"))) __m512d Sleef_logd8_u10avx512f(__m512d);
}
__attribute__((target("avx2,fma"))) void SleefExp4(const double* in, double* out, size_t count)
{
  for (size_t i = 0; i < count; i += 4)
    _mm256_storeu_pd(out + i, Sleef_expd4_u10avx2(_mm256_loadu_pd(in + i)));
}
__attribute__((target("avx2,fma"))) void SleefLog4(const double* in, double* out, size_t count)
{
  for (size_t i = 0; i < count; i += 4)
    _mm256_storeu_pd(out + i, Sleef_logd4_u10avx2(_mm256_loadu_pd(in + i)));
}
__attribute__((target("avx512f"))) void SleefExp8(const double* in, double* out, size_t count)
{
  for (size_t i = 0; i < count; i += 8)
    _mm512_storeu_pd(out + i, Sleef_expd8_u10avx512f(_mm512_loadu_pd(in + i)));
}
__attribute__((target("avx512f"))) void SleefLog8(const double* in, double* out, size_t count)
{
  for (size_t i = 0; i < count; i += 8)
    _mm512_storeu_pd(out + i, Sleef_logd8_u10avx512f(_mm512_loadu_pd(in + i)));
}

const bool gSleefRegistered = [] {
  const int64_t supported = hwy::SupportedTargets();
  if (supported & HWY_AVX2)
  {
    benchmark::RegisterBenchmark("BM_SleefExp4/AVX2", [](benchmark::State& s) { RunBlocks(s, AutoReleaseExpArguments(), SleefExp4); });
    benchmark::RegisterBenchmark("BM_SleefLog4/AVX2", [](benchmark::State& s) { RunBlocks(s, AutoReleaseLevels(), SleefLog4); });
  }
  if (supported & HWY_AVX3)
  {
    benchmark::RegisterBenchmark("BM_SleefExp8/AVX512", [](benchmark::State& s) { RunBlocks(s, AutoReleaseExpArguments(), SleefExp8); });
    benchmark::RegisterBenchmark("BM_SleefLog8/AVX512", [](benchmark::State& s) { RunBlocks(s, AutoReleaseLevels(), SleefLog8); });
  }
  return true;
}();
#endif

// The automatic release's coefficients for both channels, 128 levels at a time, at 48 kHz and a
// -6 dB threshold with every level measured, on each instruction set this processor runs (the
// dispatch made to pick it); BM_AutoReleaseCoefficientStd is the rule with the C library.
void RunAutoReleaseCoefficientBlocks(benchmark::State& state, int64_t target)
{
  const std::vector<double>& levels = AutoReleaseLevels();
  std::vector<double> outputs(levels.size());
  const velquin::AutoReleaseCurve curve =
    velquin::AutoReleaseCurve::At(-6.0, -2.302585092994046 / 48000.0).MeasuringEveryLevel();
  hwy::SetSupportedTargetsForTest(target);
  for (auto _ : state)
  {
    for (size_t i = 0; i < levels.size(); i += 128)
      velquin::block::AutoReleaseCoefficients(&levels[i], &outputs[i], 128, curve);
    benchmark::DoNotOptimize(outputs.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPairs));
  state.SetLabel(velquin::block::TargetName());
  hwy::SetSupportedTargetsForTest(0);
}

void BM_AutoReleaseCoefficientStd(benchmark::State& state)
{
  constexpr double kThresholdDb = -6.0;
  constexpr double kRate = 48000.0;
  RunBlocks(state, AutoReleaseLevels(), [](const double* in, double* out, size_t count) {
    for (size_t i = 0; i < count; ++i)
    {
      const double over = std::max(0.0, 20.0 * std::log10(in[i]) - kThresholdDb + 7.0);
      out[i] = std::pow(10.0, -1.0 / (kRate * std::pow(3.5, over / 2.7 - 3.5)));
    }
  });
}
BENCHMARK(BM_AutoReleaseCoefficientStd);

// The same kernel on the levels the limiter sees in the engine benchmark: the music-like mix's
// magnitudes, 128 frames of each channel at a time, against a -0.1 dB threshold, so that most
// levels sit below the knee as in music. Items are frames of both channels.
void RunAutoReleaseCoefficientsOfMusic(benchmark::State& state, int64_t target)
{
  static const velquin::bench::MusicLikeSignal signal(48000.0, 1.0);
  const size_t frames = signal.left.size() / 128 * 128;
  std::vector<double> levels(2 * frames), outputs(2 * frames);
  for (size_t i = 0; i < frames; ++i)
  {
    levels[i] = std::fabs(signal.left[i]);
    levels[frames + i] = std::fabs(signal.right[i]);
  }
  const velquin::AutoReleaseCurve curve = velquin::AutoReleaseCurve::At(-0.1, -2.302585092994046 / 48000.0);
  hwy::SetSupportedTargetsForTest(target);
  for (auto _ : state)
  {
    for (size_t i = 0; i < frames; i += 128)
    {
      velquin::block::AutoReleaseCoefficients(&levels[i], &outputs[i], 128, curve);
      velquin::block::AutoReleaseCoefficients(&levels[frames + i], &outputs[frames + i], 128, curve);
    }
    benchmark::DoNotOptimize(outputs.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frames));
  state.SetLabel(velquin::block::TargetName());
  hwy::SetSupportedTargetsForTest(0);
}

const bool gCoefficientsRegistered = [] {
  const int64_t runnable = hwy::SupportedTargets() & HWY_TARGETS;
  for (int bit = 0; bit < 63; ++bit)
  {
    const int64_t target = int64_t{1} << bit;
    if ((runnable & target) != 0)
      benchmark::RegisterBenchmark((std::string("BM_AutoReleaseCoefficientBlock/") + hwy::TargetName(target)).c_str(),
                                   [target](benchmark::State& s) { RunAutoReleaseCoefficientBlocks(s, target); });
  }
  for (int bit = 0; bit < 63; ++bit)
  {
    const int64_t target = int64_t{1} << bit;
    if ((runnable & target) != 0)
      benchmark::RegisterBenchmark((std::string("BM_AutoReleaseCoefficientsOfMusic/") + hwy::TargetName(target)).c_str(),
                                   [target](benchmark::State& s) { RunAutoReleaseCoefficientsOfMusic(s, target); });
  }
  return true;
}();

} // namespace
#endif
