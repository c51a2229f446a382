// The whole engine through the framework's audio seam, as a host runs it: 48 kHz stereo in
// 512-frame blocks, a +6 dBFS music-like mix limited to -0.1 dBFS. The "realtime" counter is
// seconds of audio per CPU second on one core. BM_WorstBlock times every block of a small host
// buffer against the time that block's audio lasts.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// The mix in the host's sample type (most hosts send floats).
template <typename Sample>
const std::vector<Sample>& SignalChannel(int channel)
{
  static const std::vector<Sample> channels[2] = {
    std::vector<Sample>(Signal().left.begin(), Signal().left.end()),
    std::vector<Sample>(Signal().right.begin(), Signal().right.end())};
  return channels[channel];
}

template <typename Sample = double>
void RunBlocks(benchmark::State& state, velquin::Velquin& plug)
{
  const std::vector<Sample>& left = SignalChannel<Sample>(0);
  const std::vector<Sample>& right = SignalChannel<Sample>(1);
  std::vector<Sample> outL(kBlockSize), outR(kBlockSize);
  const size_t blocks = left.size() / kBlockSize;
  size_t block = 0;
  int64_t frames = 0;
  for (auto _ : state)
  {
    Sample* ins[2] = {const_cast<Sample*>(left.data()) + block * kBlockSize,
                      const_cast<Sample*>(right.data()) + block * kBlockSize};
    Sample* outs[2] = {outL.data(), outR.data()};
    plug.ProcessBuffers(ins, 2, outs, 2, kBlockSize);
    benchmark::DoNotOptimize(outL.data());
    benchmark::ClobberMemory();
    block = (block + 1) % blocks;
    frames += kBlockSize;
  }
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(frames) / kSampleRate, benchmark::Counter::kIsRate);
}

// The mix's settings at an OS mode (0 to 4: 1x to 16x), look-ahead (0 short, 1 long) and auto
// release (0, 1), for host blocks of `blockSize` frames.
void Configure(velquin::Velquin& plug, int blockSize, int64_t osMode, int64_t lookAhead, int64_t autoRelease)
{
  plug.SetSampleRateAndBlockSize(kSampleRate, blockSize);
  auto set = [&plug](int paramIdx, double value) {
    plug.GetParam(paramIdx)->Set(value);
    plug.OnParamChange(paramIdx, velquin::kUI, -1);
  };
  set(velquin::kOsMode, static_cast<double>(osMode));
  set(velquin::kLookAhead, static_cast<double>(lookAhead));
  set(velquin::kAutoRelease, static_cast<double>(autoRelease));
  set(velquin::kCeiling, -0.1);
  set(velquin::kAttack, 1.0);
  set(velquin::kRelease, 100.0);
}

std::string Label(int64_t osMode, int64_t lookAhead, int64_t autoRelease)
{
  return std::to_string(1 << osMode) + "x " + (lookAhead ? "long" : "short") + (autoRelease ? " auto" : "");
}

// Args: OS mode, look-ahead, auto release (see Configure).
void BM_ProcessBlock(benchmark::State& state)
{
  velquin::Velquin plug(velquin::InstanceInfo{velquin::kAPIVST3, nullptr});
  Configure(plug, kBlockSize, state.range(0), state.range(1), state.range(2));
  state.SetLabel(Label(state.range(0), state.range(1), state.range(2)));
  RunBlocks(state, plug);
}
BENCHMARK(BM_ProcessBlock)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}, {0, 1}});

// As BM_ProcessBlock, from a host that sends and takes floats.
// Args: OS mode, look-ahead, auto release (see Configure).
void BM_ProcessBlockFloat(benchmark::State& state)
{
  velquin::Velquin plug(velquin::InstanceInfo{velquin::kAPIVST3, nullptr});
  Configure(plug, kBlockSize, state.range(0), state.range(1), state.range(2));
  state.SetLabel(Label(state.range(0), state.range(1), state.range(2)) + ", floats");
  RunBlocks<float>(state, plug);
}
BENCHMARK(BM_ProcessBlockFloat)->Args({0, 0, 0})->Args({0, 0, 1});

// Floor: the framework's bypass path moves the same blocks without the engine.
void BM_BypassFloor(benchmark::State& state)
{
  velquin::Velquin plug(velquin::InstanceInfo{velquin::kAPIVST3, nullptr});
  plug.SetSampleRateAndBlockSize(kSampleRate, kBlockSize);
  plug.SetBypassed(true);
  RunBlocks(state, plug);
}
BENCHMARK(BM_BypassFloor);

// The longest block against its deadline where a host leaves the least room: 16x in 32-frame
// blocks. Each iteration plays the whole mix, after one untimed pass (the engine's first blocks
// fill its caches); every block's time is divided by the time its audio lasts, so 1 would be a
// missed deadline. "worst" and "p99.9" (the 99.9th percentile) count the thread's own CPU time,
// the engine's work alone; "worst wall" is clock time, where a busy machine shows as a host
// would see it.
// Args: auto release (0, 1).
void BM_WorstBlock(benchmark::State& state)
{
  constexpr int kSmallBlock = 32;
  constexpr int64_t kSixteenTimes = 4;
  velquin::Velquin plug(velquin::InstanceInfo{velquin::kAPIVST3, nullptr});
  Configure(plug, kSmallBlock, kSixteenTimes, 0, state.range(0));
  state.SetLabel(Label(kSixteenTimes, 0, state.range(0)) + ", " + std::to_string(kSmallBlock) + "-frame blocks");

  const velquin::bench::MusicLikeSignal& signal = Signal();
  const size_t blocks = signal.left.size() / kSmallBlock;
  std::vector<double> outL(kSmallBlock), outR(kSmallBlock);
  std::vector<double> cpuSeconds;
  double worstWallSeconds = 0.0;
  auto pass = [&](bool timed) {
    for (size_t block = 0; block < blocks; ++block)
    {
      double* ins[2] = {const_cast<double*>(signal.left.data()) + block * kSmallBlock,
                        const_cast<double*>(signal.right.data()) + block * kSmallBlock};
      double* outs[2] = {outL.data(), outR.data()};
      const auto wallStart = std::chrono::steady_clock::now();
      const double cpuStart = velquin::bench::ThreadCpuSeconds();
      plug.ProcessBuffers(ins, 2, outs, 2, kSmallBlock);
      const double cpuEnd = velquin::bench::ThreadCpuSeconds();
      const auto wallEnd = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(outL.data());
      benchmark::ClobberMemory();
      if (timed)
      {
        cpuSeconds.push_back(cpuEnd - cpuStart);
        worstWallSeconds = std::max(worstWallSeconds, std::chrono::duration<double>(wallEnd - wallStart).count());
      }
    }
  };
  pass(false);
  for (auto _ : state)
    pass(true);

  const double deadline = kSmallBlock / kSampleRate;
  std::sort(cpuSeconds.begin(), cpuSeconds.end());
  state.counters["worst"] = cpuSeconds.back() / deadline;
  state.counters["p99.9"] = cpuSeconds[cpuSeconds.size() * 999 / 1000] / deadline;
  state.counters["worst wall"] = worstWallSeconds / deadline;
}
BENCHMARK(BM_WorstBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
