// How long the audio thread waits on the DSP lock while another thread changes the engine's
// set-up: an audio thread plays 48 kHz blocks of 512 frames, one every quarter of a block's
// duration (a host's audio thread under a heavy load, yet with the idle gaps that let other
// threads at the lock), and before each takes and releases the lock, timing how long it took
// to get it; the benchmark's own thread meanwhile
// restores states, recalls presets, changes "OS Mode" and "Look Ahead" as the editor does, or
// changes the rate as a VST2 host may while processing. Every change alternates between two
// set-ups, so each one rebuilds. Counters: the longest and the mean wait in milliseconds, and
// how long the change itself took on its thread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/MusicLikeSignal.h"
#include "bench/support/ProcessMeasures.h"
#include "core/Velquin.h"

namespace {

// The plug-in sets up its data folder when constructed: keep that out of the user's own.
const bool gDataHomeIsTemporary = (velquin::bench::UseTemporaryDataHome(), true);

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration)
{
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Plays blocks on its own thread until destroyed, timing how long each block waited for the
// DSP lock.
class AudioThread
{
public:
  explicit AudioThread(velquin::Velquin& plug) : mPlug(plug), mThread([this] { Run(); }) {}
  ~AudioThread()
  {
    mStop = true;
    mThread.join();
  }

  double LongestWaitMs() const { return mLongestWaitNs.load() / 1e6; }
  double MeanWaitMs() const { return mBlocks.load() > 0 ? mTotalWaitNs.load() / 1e6 / static_cast<double>(mBlocks.load()) : 0.0; }

private:
  void Run()
  {
    const velquin::bench::MusicLikeSignal signal(kSampleRate, 2);
    std::vector<double> outL(kBlockSize), outR(kBlockSize);
    const size_t blocks = signal.left.size() / kBlockSize;
    const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(kBlockSize / kSampleRate / 4.0));
    Clock::time_point due = Clock::now();
    for (size_t block = 0; !mStop.load(); block = (block + 1) % blocks)
    {
      due += period;
      std::this_thread::sleep_until(due);
      const Clock::time_point asked = Clock::now();
      {
        velquin::platform::ScopedLock lock(mPlug.GetDspLock());
      }
      const auto waitNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - asked).count();
      mLongestWaitNs = std::max<long long>(mLongestWaitNs.load(), waitNs);
      mTotalWaitNs += waitNs;
      ++mBlocks;
      double* ins[2] = {const_cast<double*>(signal.left.data()) + block * kBlockSize,
                        const_cast<double*>(signal.right.data()) + block * kBlockSize};
      double* outs[2] = {outL.data(), outR.data()};
      mPlug.ProcessBuffers(ins, 2, outs, 2, kBlockSize);
    }
  }

  velquin::Velquin& mPlug;
  std::atomic<bool> mStop{false};
  std::atomic<long long> mLongestWaitNs{0};
  std::atomic<long long> mTotalWaitNs{0};
  std::atomic<long> mBlocks{0};
  std::thread mThread;
};

std::unique_ptr<velquin::Velquin> MakePlug()
{
  auto plug = std::make_unique<velquin::Velquin>(velquin::InstanceInfo{velquin::kAPIVST3, nullptr});
  plug->SetSampleRateAndBlockSize(kSampleRate, kBlockSize);
  return plug;
}

// The saved state of an instance with this oversampling and look-ahead.
velquin::IByteChunk StateWith(int osMode, int lookAhead)
{
  auto plug = MakePlug();
  plug->SendParameterValueFromUI(velquin::kOsMode, plug->GetParam(velquin::kOsMode)->ToNormalized(osMode));
  plug->SendParameterValueFromUI(velquin::kLookAhead, plug->GetParam(velquin::kLookAhead)->ToNormalized(lookAhead));
  velquin::IByteChunk chunk;
  plug->SerializeState(chunk);
  return chunk;
}

// Runs `change(i)` once per iteration on the benchmark's thread while the audio thread plays.
void MeasureWhilePlaying(benchmark::State& state, velquin::Velquin& plug, const std::function<void(int64_t)>& change)
{
  AudioThread audio(plug);
  std::this_thread::sleep_for(std::chrono::milliseconds(20)); // playing before the first change
  int64_t i = 0;
  Clock::duration changing{};
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    change(i++);
    changing += Clock::now() - start;
    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a few blocks with the new set-up
  }
  state.counters["wait_max_ms"] = audio.LongestWaitMs();
  state.counters["wait_mean_ms"] = audio.MeanWaitMs();
  state.counters["change_ms"] = Milliseconds(changing) / static_cast<double>(std::max<int64_t>(i, 1));
}

void BM_LockWait_StateLoad(benchmark::State& state)
{
  const velquin::IByteChunk states[2] = {StateWith(1, 0), StateWith(3, 1)};
  auto plug = MakePlug();
  MeasureWhilePlaying(state, *plug, [&](int64_t i) { plug->UnserializeState(states[i % 2], 0); });
}
BENCHMARK(BM_LockWait_StateLoad)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LockWait_PresetRecall(benchmark::State& state)
{
  auto plug = MakePlug();
  // "Finish" has the long look-ahead, "Drive" the short one.
  const velquin::IPreset& finish = *plug->GetPresetLists().mFactory[1];
  const velquin::IPreset& drive = *plug->GetPresetLists().mFactory[4];
  MeasureWhilePlaying(state, *plug, [&](int64_t i) { plug->ApplyPresetRecord(i % 2 ? drive : finish, true); });
}
BENCHMARK(BM_LockWait_PresetRecall)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LockWait_OsModeFromEditor(benchmark::State& state)
{
  auto plug = MakePlug();
  const velquin::IParam& osMode = *plug->GetParam(velquin::kOsMode);
  MeasureWhilePlaying(state, *plug, [&](int64_t i) {
    plug->SendParameterValueFromUI(velquin::kOsMode, osMode.ToNormalized(i % 2 ? 1 : 4)); // 2x and 16x
  });
}
BENCHMARK(BM_LockWait_OsModeFromEditor)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LockWait_LookAheadFromEditor(benchmark::State& state)
{
  auto plug = MakePlug();
  plug->SendParameterValueFromUI(velquin::kOsMode, plug->GetParam(velquin::kOsMode)->ToNormalized(3));
  MeasureWhilePlaying(state, *plug, [&](int64_t i) {
    plug->SendParameterValueFromUI(velquin::kLookAhead, i % 2 ? 0.0 : 1.0);
  });
}
BENCHMARK(BM_LockWait_LookAheadFromEditor)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

// A VST2 host that changes the rate while its audio thread keeps processing. 44.1 kHz builds
// the slowest resamplers.
void BM_LockWait_RateChangeWhileProcessing(benchmark::State& state)
{
  auto plug = MakePlug();
  plug->SendParameterValueFromUI(velquin::kOsMode, plug->GetParam(velquin::kOsMode)->ToNormalized(2));
  MeasureWhilePlaying(state, *plug, [&](int64_t i) {
    plug->SetSampleRateAndBlockSize(i % 2 ? kSampleRate : 44100.0, kBlockSize);
  });
}
BENCHMARK(BM_LockWait_RateChangeWhileProcessing)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
