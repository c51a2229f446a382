// Cost per sample of each engine unit. Every benchmark reports items (samples) per second;
// 1e9 / that rate is the cost per sample in nanoseconds. A plain copy is the floor, and the
// step-by-step limiter is the reference for the engine's limiter on the same data.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "LiteralLimiter.h"
#include "core/dsp/BlockKernels.h"
#include "core/dsp/CeilingClipper.h"
#include "core/dsp/EnvelopeFollower.h"
#include "core/dsp/FiniteInput.h"
#include "core/dsp/HostMeters.h"
#include "core/dsp/LimiterPair.h"
#include "core/dsp/LookAheadLimiter.h"
#include "core/dsp/MeterBanks.h"
#include "core/dsp/Oversampler.h"
#include "core/dsp/SineSaturator.h"
#include "core/dsp/StereoMeters.h"

namespace {

using namespace velquin;

constexpr size_t kSignalLength = size_t{1} << 16;

// Music-like material: loud low tones with a slow swell, over noise, peaking around 0 dBFS.
const std::vector<double>& Signal()
{
  static const std::vector<double> signal = [] {
    std::vector<double> s(kSignalLength);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.08);
    for (size_t i = 0; i < s.size(); ++i)
    {
      const double t = static_cast<double>(i) / 48000.0;
      s[i] = 0.8 * std::sin(2.0 * std::numbers::pi * 55.0 * t) * (0.6 + 0.4 * std::sin(3.0 * t)) +
             0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * t) + noise(random);
    }
    return s;
  }();
  return signal;
}

template <typename PerSample>
void RunPerSample(benchmark::State& state, PerSample&& perSample)
{
  const std::vector<double>& signal = Signal();
  const size_t block = static_cast<size_t>(state.range(0));
  std::vector<double> output(block);
  size_t position = 0;
  for (auto _ : state)
  {
    const double* in = signal.data() + position;
    for (size_t i = 0; i < block; ++i)
      output[i] = perSample(in[i]);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
    position = (position + block) % (kSignalLength - block);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block));
}

void BM_CopyBaseline(benchmark::State& state)
{
  RunPerSample(state, [](double x) { return x; });
}
BENCHMARK(BM_CopyBaseline)->Arg(64)->Arg(512)->Arg(4096);

// What every host block pays to keep NaN and infinity out of the engine: one look at each input
// sample of both channels, all finite as music is.
void BM_FiniteInputCheck(benchmark::State& state)
{
  const std::vector<double>& signal = Signal();
  const int block = static_cast<int>(state.range(0));
  FiniteInput guard;
  guard.Reserve(block);
  std::vector<double> outLeft(static_cast<size_t>(block)), outRight(static_cast<size_t>(block));
  double* outputs[2] = {outLeft.data(), outRight.data()};
  size_t position = 0;
  for (auto _ : state)
  {
    double* inputs[2] = {const_cast<double*>(signal.data()) + position,
                         const_cast<double*>(signal.data()) + (position + 7 * block) % (kSignalLength - block)};
    benchmark::DoNotOptimize(guard.Clean(inputs, outputs, block));
    position = (position + static_cast<size_t>(block)) % (kSignalLength - static_cast<size_t>(block));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * block);
}
BENCHMARK(BM_FiniteInputCheck)->Arg(64)->Arg(512)->Arg(4096);

void BM_EnvelopeFollower(benchmark::State& state)
{
  EnvelopeFollower follower;
  follower.Configure(EnvelopeFollower::kLevelMode, 48000.0, 0.0001, 1.0, 3.0);
  RunPerSample(state, [&](double x) { return follower.Process(x); });
}
BENCHMARK(BM_EnvelopeFollower)->Arg(64)->Arg(512)->Arg(4096);

void BM_CeilingClipper(benchmark::State& state)
{
  CeilingClipper clipper;
  clipper.Reset();
  clipper.SetParams(6.0, -0.1, -6.0); // the knee starts at -6 dB: most samples bend
  RunPerSample(state, [&](double x) { return clipper.Process(x); });
}
BENCHMARK(BM_CeilingClipper)->Arg(64)->Arg(512)->Arg(4096);

void BM_SineSaturator(benchmark::State& state)
{
  SineSaturator saturator;
  saturator.Reset();
  saturator.SetGainDb(24.0);
  RunPerSample(state, [&](double x) { return saturator.Process(x); });
}
BENCHMARK(BM_SineSaturator)->Arg(64)->Arg(512)->Arg(4096);

// Limiter variants: range(1) = segment mode (1 Soft, 2 Hard), range(2) = auto release.
template <typename Limiter>
void RunLimiter(benchmark::State& state)
{
  Limiter limiter;
  limiter.Init(96000.0, 10.0);
  limiter.SetParams(-6.0, 6.0, 0.0005, 0.1, static_cast<int32_t>(state.range(2)));
  const int32_t mode = static_cast<int32_t>(state.range(1));
  RunPerSample(state, [&](double x) { return limiter.Process(x, mode); });
}

void BM_LookAheadLimiter(benchmark::State& state)
{
  RunLimiter<LookAheadLimiter>(state);
}
void BM_LiteralLimiterReference(benchmark::State& state)
{
  RunLimiter<literal::LiteralLimiter>(state);
}
BENCHMARK(BM_LookAheadLimiter)
  ->ArgNames({"block", "mode", "auto"})
  ->ArgsProduct({{64, 512, 4096}, {1, 2}, {0, 1}});
BENCHMARK(BM_LiteralLimiterReference)->ArgNames({"block", "mode", "auto"})->ArgsProduct({{512}, {1, 2}, {0, 1}});

// Both channels' limiters stepped together in lanes, as the engine runs them, on the same
// material delayed by a quarter second in the right channel; items are stereo frames.
void BM_LimiterPair(benchmark::State& state)
{
  LookAheadLimiter left, right;
  for (LookAheadLimiter* limiter : {&left, &right})
  {
    limiter->Init(96000.0, 10.0);
    limiter->SetParams(-6.0, 6.0, 0.0005, 0.1, static_cast<int32_t>(state.range(2)));
  }
  const int32_t mode = static_cast<int32_t>(state.range(1));
  const std::vector<double>& signal = Signal();
  const size_t block = static_cast<size_t>(state.range(0));
  const size_t offset = 12000;
  std::vector<double> delayed[2], gains[2];
  for (int c = 0; c < 2; ++c)
  {
    delayed[c].resize(block);
    gains[c].resize(block);
  }
  size_t position = 0;
  for (auto _ : state)
  {
    LimiterPair::ProcessBlock(left, right, signal.data() + position, signal.data() + (position + offset) % (kSignalLength - block),
                              delayed[0].data(), delayed[1].data(), gains[0].data(), gains[1].data(),
                              static_cast<int32_t>(block), mode);
    benchmark::DoNotOptimize(gains[1].data());
    benchmark::ClobberMemory();
    position = (position + block) % (kSignalLength - block - offset);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block));
}
BENCHMARK(BM_LimiterPair)->ArgNames({"block", "mode", "auto"})->ArgsProduct({{64, 512}, {1, 2}, {0, 1}});

// Up- and down-sampling of both channels around a chain that copies, as the block code runs
// it; items are host sample frames. range(0) = block, range(1) = factor, range(2) = rate.
void BM_OversamplerRoundTrip(benchmark::State& state)
{
  const int32_t block = static_cast<int32_t>(state.range(0));
  const int32_t factor = static_cast<int32_t>(state.range(1));
  const double rate = static_cast<double>(state.range(2));
  static std::map<int64_t, std::unique_ptr<Oversampler>> built;
  std::unique_ptr<Oversampler>& oversampler = built[state.range(2)];
  if (!oversampler)
  {
    oversampler = std::make_unique<Oversampler>();
    oversampler->Build(1, 16, rate, 4096);
  }
  oversampler->SetFactor(factor == 1 ? 2 : 1);
  oversampler->SetFactor(factor);

  const std::vector<double>& signal = Signal();
  std::vector<double> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
  auto copyChain = [](double** inputs, double** outputs, int count) {
    for (int32_t c = 0; c < 2; ++c)
      std::copy_n(inputs[c], count, outputs[c]);
  };
  size_t position = 0;
  for (auto _ : state)
  {
    double* inputs[] = {const_cast<double*>(signal.data()) + position, const_cast<double*>(signal.data()) + position};
    double* outputs[] = {left.data(), right.data()};
    oversampler->Process(inputs, outputs, block, 2, 2, copyChain);
    benchmark::DoNotOptimize(left.data());
    position = (position + static_cast<size_t>(block)) % (kSignalLength - static_cast<size_t>(block));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * block);
}
BENCHMARK(BM_OversamplerRoundTrip)
  ->ArgNames({"block", "factor", "rate"})
  ->ArgsProduct({{64, 512, 4096}, {2, 4, 8, 16}, {48000}})
  ->ArgsProduct({{512}, {2, 4, 8, 16}, {44100}});

// The engine's last step on a block that is not processed in place: clamp both outputs, then
// step the input meters (on gain x input) and the output meters (on the clamped output). The
// reference steps each stereo pair frame by frame as StereoMeters does; the one pass
// (ClampAndMeterHostBlock) does it all at once where the meters are in their common state.
// Items are frames.
template <typename MeterBlock>
void RunHostMeters(benchmark::State& state, MeterBlock&& meterBlock)
{
  const std::vector<double>& signal = Signal();
  const size_t block = static_cast<size_t>(state.range(0));
  MeterBank levels, peaks;
  ConfigureLevelMeters(levels, 48000.0, 1);
  ConfigurePeakHoldMeters(peaks, 48000.0, 1);
  const HostMeterFollowers followers{
    {&levels[kLevelInputLeft], &levels[kLevelInputRight], &levels[kLevelOutputLeft], &levels[kLevelOutputRight]},
    {&peaks[kPeakInputLeft], &peaks[kPeakInputRight], &peaks[kPeakOutputLeft], &peaks[kPeakOutputRight]}};
  std::vector<double> outL(block), outR(block);
  const size_t rightOffset = 1000;
  size_t position = 0;
  for (auto _ : state)
  {
    const double* inL = signal.data() + position;
    const double* inR = signal.data() + position + rightOffset;
    for (size_t i = 0; i < block; ++i)
    {
      outL[i] = 1.4 * inL[i];
      outR[i] = -1.4 * inR[i];
    }
    meterBlock(followers, inL, inR, outL.data(), outR.data(), static_cast<int32_t>(block));
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    benchmark::ClobberMemory();
    position = (position + block) % (kSignalLength - block - rightOffset);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block));
}

constexpr double kMeterGain = 1.5;
constexpr double kLower[2] = {-0.99, -0.99};
constexpr double kUpper[2] = {0.99, 0.99};

void MeterFrameByFrame(const HostMeterFollowers& f, const double* inL, const double* inR, const double* outL,
                       const double* outR, int32_t n)
{
  const __m128d gain = _mm_set1_pd(kMeterGain);
  WithStereoMeters(*f.levels[2], *f.levels[3], *f.peaks[2], *f.peaks[3], n, [&](auto outputMeters) {
    WithStereoMeters(*f.levels[0], *f.levels[1], *f.peaks[0], *f.peaks[1], n, [&](auto inputMeters) {
      for (int32_t i = 0; i < n; ++i)
      {
        inputMeters.Process(_mm_mul_pd(gain, _mm_setr_pd(inL[i], inR[i])));
        outputMeters.Process(_mm_setr_pd(outL[i], outR[i]));
      }
      inputMeters.Store(n > 0);
    });
    outputMeters.Store(n > 0);
  });
}

void BM_HostMetersFrameByFrame(benchmark::State& state)
{
  RunHostMeters(state, [](const HostMeterFollowers& f, const double* inL, const double* inR, double* outL,
                          double* outR, int32_t n) {
    block::Clamp(outL, n, kLower[0], kUpper[0]);
    block::Clamp(outR, n, kLower[1], kUpper[1]);
    MeterFrameByFrame(f, inL, inR, outL, outR, n);
  });
}
BENCHMARK(BM_HostMetersFrameByFrame)->Arg(64)->Arg(512)->Arg(4096);

void BM_HostMetersOnePass(benchmark::State& state)
{
  int64_t taken = 0, blocks = 0;
  RunHostMeters(state, [&](const HostMeterFollowers& f, const double* inL, const double* inR, double* outL,
                           double* outR, int32_t n) {
    bool clamped = false;
    ++blocks;
    if (ClampAndMeterHostBlock(f, inL, inR, kMeterGain, outL, outR, kLower, kUpper, n, clamped))
    {
      ++taken;
      return;
    }
    // Where the meters are not in their common state, frame by frame as the engine does.
    if (!clamped)
    {
      block::Clamp(outL, n, kLower[0], kUpper[0]);
      block::Clamp(outR, n, kLower[1], kUpper[1]);
    }
    MeterFrameByFrame(f, inL, inR, outL, outR, n);
  });
  state.counters["one_pass_share"] = blocks > 0 ? static_cast<double>(taken) / static_cast<double>(blocks) : 0.0;
}
BENCHMARK(BM_HostMetersOnePass)->Arg(64)->Arg(512)->Arg(4096);

// A whole build as a sample-rate change runs it: every factor's resamplers and their start-up.
// libsoxr's lags are measured once per process, so the first build of a rate pays for them and
// the timed ones (as every further instance) do not. range(0) = block, range(1) = rate.
void BM_OversamplerBuild(benchmark::State& state)
{
  const int32_t block = static_cast<int32_t>(state.range(0));
  const double rate = static_cast<double>(state.range(1));
  for (auto _ : state)
  {
    Oversampler oversampler;
    benchmark::DoNotOptimize(oversampler.Build(1, 16, rate, block));
  }
}
BENCHMARK(BM_OversamplerBuild)
  ->ArgNames({"block", "rate"})
  ->ArgsProduct({{512}, {44100, 48000, 96000}})
  ->Unit(benchmark::kMillisecond);

// A change of factor as it runs under the DSP lock: the other factor's sets selected and every
// resampler marked for clearing, twice per iteration (there and back). The clearing itself is
// the next block's work (below). range(0) = rate.
void BM_OversamplerSetFactor(benchmark::State& state)
{
  Oversampler oversampler;
  oversampler.Build(2, 16, static_cast<double>(state.range(0)), 512);
  for (auto _ : state)
  {
    oversampler.SetFactor(16);
    oversampler.SetFactor(2);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
}
BENCHMARK(BM_OversamplerSetFactor)->ArgName("rate")->Arg(44100)->Arg(48000)->Unit(benchmark::kMicrosecond);

// The first block after a change of factor, on the audio thread: the selected resamplers, which
// carried sound before, first run their clearing silence through. range(0) = block,
// range(1) = factor, range(2) = rate.
void BM_OversamplerFirstBlockAfterFactorChange(benchmark::State& state)
{
  const int32_t block = static_cast<int32_t>(state.range(0));
  const int32_t factor = static_cast<int32_t>(state.range(1));
  Oversampler oversampler;
  oversampler.Build(factor, 16, static_cast<double>(state.range(2)), block);
  const std::vector<double>& signal = Signal();
  std::vector<double> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
  double* inputs[] = {const_cast<double*>(signal.data()), const_cast<double*>(signal.data())};
  double* outputs[] = {left.data(), right.data()};
  auto copyChain = [](double** chainInputs, double** chainOutputs, int count) {
    for (int32_t c = 0; c < 2; ++c)
      std::copy_n(chainInputs[c], count, chainOutputs[c]);
  };
  for (auto _ : state)
  {
    state.PauseTiming();
    oversampler.Process(inputs, outputs, block, 2, 2, copyChain);
    oversampler.SetFactor(1);
    oversampler.SetFactor(factor);
    state.ResumeTiming();
    oversampler.Process(inputs, outputs, block, 2, 2, copyChain);
    benchmark::DoNotOptimize(left.data());
  }
}
BENCHMARK(BM_OversamplerFirstBlockAfterFactorChange)
  ->ArgNames({"block", "factor", "rate"})
  ->ArgsProduct({{1, 512}, {2, 16}, {44100, 48000}})
  ->Unit(benchmark::kMicrosecond);

} // namespace
