// The whole engine through the framework's audio seam, as a host runs it: 48 kHz stereo in
// 512-frame blocks, a +6 dBFS music-like mix limited to -0.1 dBFS. The "realtime" counter is
// seconds of audio per CPU second on one core.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/support/MusicLikeSignal.h"
#include "bench/support/ProcessMeasures.h"
#include "core/Velquin.h"

namespace {

// The plug-in sets up its data folder when constructed: keep that out of the user's own.
const bool gDataHomeIsTemporary = (velquin::bench::UseTemporaryDataHome(), true);

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kSignalSeconds = 8;

const velquin::bench::MusicLikeSignal& Signal()
{
  static const velquin::bench::MusicLikeSignal signal(kSampleRate, kSignalSeconds);
  return signal;
}

void RunBlocks(benchmark::State& state, velquin::Velquin& plug)
{
  const velquin::bench::MusicLikeSignal& signal = Signal();
  std::vector<double> outL(kBlockSize), outR(kBlockSize);
  const size_t blocks = signal.left.size() / kBlockSize;
  size_t block = 0;
  int64_t frames = 0;
  for (auto _ : state)
  {
    double* ins[2] = {const_cast<double*>(signal.left.data()) + block * kBlockSize,
                      const_cast<double*>(signal.right.data()) + block * kBlockSize};
    double* outs[2] = {outL.data(), outR.data()};
    plug.ProcessBuffers(ins, 2, outs, 2, kBlockSize);
    benchmark::DoNotOptimize(outL.data());
    benchmark::ClobberMemory();
    block = (block + 1) % blocks;
    frames += kBlockSize;
  }
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(frames) / kSampleRate, benchmark::Counter::kIsRate);
}

// Args: OS mode (0 to 4: 1x to 16x), look-ahead (0 short, 1 long), auto release (0, 1).
void BM_ProcessBlock(benchmark::State& state)
{
  velquin::Velquin plug(velquin::InstanceInfo{velquin::kAPIVST3, nullptr});
  plug.SetSampleRateAndBlockSize(kSampleRate, kBlockSize);
  auto set = [&plug](int paramIdx, double value) {
    plug.GetParam(paramIdx)->Set(value);
    plug.OnParamChange(paramIdx, velquin::kUI, -1);
  };
  set(velquin::kOsMode, static_cast<double>(state.range(0)));
  set(velquin::kLookAhead, static_cast<double>(state.range(1)));
  set(velquin::kAutoRelease, static_cast<double>(state.range(2)));
  set(velquin::kCeiling, -0.1);
  set(velquin::kAttack, 1.0);
  set(velquin::kRelease, 100.0);
  state.SetLabel(std::to_string(1 << state.range(0)) + "x " + (state.range(1) ? "long" : "short") +
                 (state.range(2) ? " auto" : ""));
  RunBlocks(state, plug);
}
BENCHMARK(BM_ProcessBlock)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}, {0, 1}});

// Floor: the framework's bypass path moves the same blocks without the engine.
void BM_BypassFloor(benchmark::State& state)
{
  velquin::Velquin plug(velquin::InstanceInfo{velquin::kAPIVST3, nullptr});
  plug.SetSampleRateAndBlockSize(kSampleRate, kBlockSize);
  plug.SetBypassed(true);
  RunBlocks(state, plug);
}
BENCHMARK(BM_BypassFloor);

} // namespace
