// Cost per pair of the two-lane exp against two calls of std::exp on the same inputs, and of the
// limiter's whole automatic-release coefficient with either. Items are pairs (one sample of both
// channels): 1e9 / items per second is the cost per pair in nanoseconds. Loading and storing the
// pairs alone is the floor.
//
// range(0) = 0 times independent pairs (throughput). range(0) = 1 makes every pair wait for the
// previous result (input + 0 * previous output), as a per-sample loop whose state feeds the next
// sample does: that times the latency, plus one multiply and add in both variants.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bench/support/AutoReleaseInputs.h"
#include "core/dsp/PairMath.h"

namespace {

using namespace velquin;

constexpr size_t kPairs = velquin::bench::kAutoReleaseInputPairs;
using velquin::bench::AutoReleaseExpArguments;
using velquin::bench::AutoReleaseLevels;

template <typename PerPair>
void RunPairs(benchmark::State& state, const std::vector<double>& inputs, PerPair&& perPair)
{
  std::vector<double> outputs(inputs.size());
  const bool chained = state.range(0) != 0;
  double waitFor[2] = {0.0, 0.0};
  for (auto _ : state)
  {
    if (chained)
    {
      for (size_t i = 0; i < inputs.size(); i += 2)
      {
        const double in[2] = {inputs[i] + 0.0 * waitFor[0], inputs[i + 1] + 0.0 * waitFor[1]};
        perPair(in, waitFor);
      }
      outputs[0] = waitFor[0];
    }
    else
    {
      for (size_t i = 0; i < inputs.size(); i += 2)
        perPair(&inputs[i], &outputs[i]);
    }
    benchmark::DoNotOptimize(outputs.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPairs));
}

void BM_PairCopyBaseline(benchmark::State& state)
{
  RunPairs(state, AutoReleaseLevels(),
           [](const double* in, double* out) { _mm_storeu_pd(out, _mm_loadu_pd(in)); });
}
BENCHMARK(BM_PairCopyBaseline)->ArgName("chained")->Arg(0)->Arg(1);

void BM_ExpPair(benchmark::State& state)
{
  RunPairs(state, AutoReleaseExpArguments(),
           [](const double* in, double* out) { _mm_storeu_pd(out, ExpPair(_mm_loadu_pd(in))); });
}
BENCHMARK(BM_ExpPair)->ArgName("chained")->Arg(0)->Arg(1);

void BM_StdExpTwice(benchmark::State& state)
{
  RunPairs(state, AutoReleaseExpArguments(), [](const double* in, double* out) {
    out[0] = std::exp(in[0]);
    out[1] = std::exp(in[1]);
  });
}
BENCHMARK(BM_StdExpTwice)->ArgName("chained")->Arg(0)->Arg(1);

// The whole automatic-release coefficient of both channels (one log, two exps per lane) at
// 48 kHz and a -6 dB threshold. The pair variant takes the logarithm lane by lane with std::log,
// as the limiter does, and the exponentials in pairs.
constexpr double kDbPerNeper = 20.0 / std::numbers::ln10;
constexpr double kThresholdDb = -6.0;
constexpr double kMinusLn10PerRate = -std::numbers::ln10 / 48000.0;
const double kLn3Point5 = std::log(3.5);

void BM_AutoReleaseCoefficientPair(benchmark::State& state)
{
  RunPairs(state, AutoReleaseLevels(), [](const double* in, double* out) {
    const __m128d logLevel = _mm_setr_pd(std::log(in[0]), std::log(in[1]));
    const __m128d levelDb = _mm_mul_pd(_mm_set1_pd(kDbPerNeper), logLevel);
    const __m128d overDb =
        _mm_max_pd(_mm_setzero_pd(), _mm_sub_pd(levelDb, _mm_set1_pd(kThresholdDb - 7.0)));
    const __m128d steps = _mm_sub_pd(_mm_set1_pd(3.5), _mm_div_pd(overDb, _mm_set1_pd(2.7)));
    const __m128d inner = ExpPair(_mm_mul_pd(_mm_set1_pd(kLn3Point5), steps));
    _mm_storeu_pd(out, ExpPair(_mm_mul_pd(_mm_set1_pd(kMinusLn10PerRate), inner)));
  });
}
BENCHMARK(BM_AutoReleaseCoefficientPair)->ArgName("chained")->Arg(0)->Arg(1);

void BM_AutoReleaseCoefficientStd(benchmark::State& state)
{
  RunPairs(state, AutoReleaseLevels(), [](const double* in, double* out) {
    for (int lane = 0; lane < 2; ++lane)
    {
      const double levelDb = kDbPerNeper * std::log(in[lane]);
      const double overDb = std::max(0.0, levelDb - (kThresholdDb - 7.0));
      out[lane] = std::exp(kMinusLn10PerRate * std::exp(kLn3Point5 * (3.5 - overDb / 2.7)));
    }
  });
}
BENCHMARK(BM_AutoReleaseCoefficientStd)->ArgName("chained")->Arg(0)->Arg(1);

} // namespace
