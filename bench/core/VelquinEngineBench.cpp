// The whole engine through the framework's audio seam, as a host runs it: 48 kHz stereo in
// 512-frame blocks, a +6 dBFS music-like mix limited to -0.1 dBFS. The "realtime" counter is
// seconds of audio per CPU second on one core.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <numbers>
#include <random>
#include <vector>

#include "core/Velquin.h"

namespace {

// The plug-in sets up its data folder when constructed: keep that out of the user's own.
const bool gDataHomeIsTemporary = [] {
  std::string pattern = (std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data()) != nullptr && ::setenv("XDG_DATA_HOME", pattern.c_str(), 1) == 0;
}();

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kSignalSeconds = 8;

// Bass, chords, a kick every half second and a little noise, peaking at +6 dBFS (2.0).
struct MusicLikeSignal
{
  std::vector<double> left, right;

  MusicLikeSignal()
  {
    const size_t length = static_cast<size_t>(kSignalSeconds * kSampleRate);
    left.resize(length);
    right.resize(length);
    std::mt19937 random(1234);
    std::normal_distribution<double> noise(0.0, 0.02);
    const double twoPi = 2.0 * std::numbers::pi;
    for (size_t i = 0; i < length; ++i)
    {
      const double t = static_cast<double>(i) / kSampleRate;
      const double beat = std::fmod(t, 0.5);
      const double kick = std::exp(-beat * 18.0) * std::sin(twoPi * (50.0 + 90.0 * std::exp(-beat * 30.0)) * beat);
      const double bass = 0.5 * std::sin(twoPi * 55.0 * t) * (0.6 + 0.4 * std::sin(twoPi * 0.25 * t));
      const double chords = 0.25 * (std::sin(twoPi * 220.0 * t) + std::sin(twoPi * 277.18 * t) +
                                    std::sin(twoPi * 329.63 * t + 0.3));
      const double hats = noise(random) * (1.0 + 4.0 * std::exp(-std::fmod(t + 0.25, 0.5) * 60.0));
      left[i] = kick + bass + chords + hats;
      right[i] = 0.9 * kick + bass + 0.8 * chords - hats + 0.1 * std::sin(twoPi * 440.0 * t);
    }
    double peak = 0.0;
    for (size_t i = 0; i < length; ++i)
      peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    for (size_t i = 0; i < length; ++i)
    {
      left[i] *= 2.0 / peak;
      right[i] *= 2.0 / peak;
    }
  }
};

const MusicLikeSignal& Signal()
{
  static const MusicLikeSignal signal;
  return signal;
}

void RunBlocks(benchmark::State& state, velquin::Velquin& plug)
{
  const MusicLikeSignal& signal = Signal();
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
