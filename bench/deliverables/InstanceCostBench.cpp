// What one more instance costs a host that opens many in one process, as when it restores a
// project with a limiter on every track: each iteration opens one further instance of the VST2
// deliverable through its entry point (open, a saved state at 16x, the rate, blocks of 512,
// resume, one block) and keeps it open. range(0) = rate. Counters:
//   resident_MiB     resident memory each further instance adds, once all are open;
//   peak_MiB         the most resident memory rose during one opening above where it stood
//                    before it (where the system lets the high-water mark start anew: Linux;
//                    Windows keeps one for the process's whole life, so there is none);
//   audio_s_per_open the CPU time to open one, in seconds of audio that the same deliverable
//                    processes at 1x in that CPU time.
// The CPU time per iteration is the time to open one. The first instance, which also loads the
// library, is opened before the measured ones.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/ProcessMeasures.h"
#include "tests/support/StateSettings.h"
#include "tools/host/HostedPlugin.h"

namespace {

using velquin::host::HostedPlugin;

constexpr int kBlock = 512;
constexpr int kSixteenTimes = 4; // "OS Mode" index of 16x
constexpr double kMiB = 1024.0 * 1024.0;

const bool gDataHomeIsTemporary = [] {
  velquin::bench::UseTemporaryDataHome();
  return true;
}();

std::unique_ptr<HostedPlugin> Load()
{
  return velquin::host::LoadPlugin(VELQUIN_VST2_DELIVERABLE);
}

void Play(HostedPlugin& plugin, int blocks)
{
  std::vector<float> left(kBlock, 0.25f), right(kBlock, -0.25f), outLeft(kBlock), outRight(kBlock);
  float* inputs[] = {left.data(), right.data()};
  float* outputs[] = {outLeft.data(), outRight.data()};
  for (int block = 0; block < blocks; ++block)
    plugin.Process(inputs, outputs, kBlock);
}

std::unique_ptr<HostedPlugin> OpenAsAProjectRestores(const std::vector<std::uint8_t>& state, double rate)
{
  std::unique_ptr<HostedPlugin> plugin = Load();
  plugin->RestoreState(state);
  plugin->Activate({rate, kBlock, velquin::host::SamplePrecision::Float32});
  Play(*plugin, 1);
  return plugin;
}

// CPU seconds that one second of audio takes at 1x, through the same deliverable.
double CpuSecondsPerAudioSecondAtOneTimes(double rate)
{
  std::unique_ptr<HostedPlugin> plugin = Load();
  plugin->Activate({rate, kBlock, velquin::host::SamplePrecision::Float32});
  constexpr int kSeconds = 10;
  const int blocks = static_cast<int>(kSeconds * rate / kBlock);
  Play(*plugin, blocks / 10); // warm
  const double start = velquin::bench::ThreadCpuSeconds();
  Play(*plugin, blocks);
  return (velquin::bench::ThreadCpuSeconds() - start) / (blocks * kBlock / rate);
}

void BM_OpenOneMoreInstance(benchmark::State& state)
{
  const double rate = static_cast<double>(state.range(0));
  const double perAudioSecond = CpuSecondsPerAudioSecondAtOneTimes(rate);
  std::vector<std::unique_ptr<HostedPlugin>> open;
  open.push_back(Load());
  const std::vector<std::uint8_t> sixteenTimes =
    velquin::test::WithSetting(open.back()->SaveState(), "OS Mode", kSixteenTimes);
  open.push_back(OpenAsAProjectRestores(sixteenTimes, rate));

  const int64_t residentBefore = velquin::bench::ResidentBytes();
  const bool peakPerOpening = velquin::bench::ResetPeakResident();
  int64_t largestRise = 0;
  double cpuSeconds = 0.0;
  for (auto _ : state)
  {
    const int64_t residentAtStart = velquin::bench::ResidentBytes();
    if (peakPerOpening)
      velquin::bench::ResetPeakResident();
    const double cpuAtStart = velquin::bench::ThreadCpuSeconds();
    open.push_back(OpenAsAProjectRestores(sixteenTimes, rate));
    cpuSeconds += velquin::bench::ThreadCpuSeconds() - cpuAtStart;
    if (peakPerOpening)
      largestRise = std::max(largestRise, velquin::bench::PeakResidentBytes() - residentAtStart);
  }
  const int64_t opened = state.iterations();
  state.counters["resident_MiB"] =
    static_cast<double>(velquin::bench::ResidentBytes() - residentBefore) / static_cast<double>(opened) / kMiB;
  if (peakPerOpening)
    state.counters["peak_MiB"] = static_cast<double>(largestRise) / kMiB;
  else
    state.SetLabel("no peak: the system keeps one high-water mark for the process's life");
  state.counters["audio_s_per_open"] = cpuSeconds / static_cast<double>(opened) / perAudioSecond;
}
// 32 further instances, as a session with a limiter on every track and bus.
BENCHMARK(BM_OpenOneMoreInstance)->ArgName("rate")->Arg(48000)->Arg(44100)->Iterations(32)->Unit(benchmark::kMillisecond);

} // namespace
