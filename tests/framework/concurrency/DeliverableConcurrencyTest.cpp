// Both deliverables driven as a busy host drives them: an audio thread processes loud blocks
// and plays automation, while the UI thread sets and reads every parameter, restores states
// that switch oversampling and look-ahead, saves state, idles, and (VST2) suspends, resumes and
// changes rate and block size. Built in every tree; the ThreadSanitizer tree is where it earns
// its keep, but the end results are checked everywhere: after a state restore made during
// processing, the latency and the sound are those of a fresh instance with that state; a
// setting flipped from the UI thread while audio plays ends exactly as its last value; and a
// host that never idles the plug-in hears of every latency change and compensates it.

#include "framework/vst2/Vst2Abi.h"
#include "tests/support/ScopedDataHome.h"
#include "tests/tools/RecordingListener.h"
#include "tests/support/StateSettings.h"
#include "tools/host/HostedPlugin.h"
#include "tools/host/Vst2Plugin.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velquin {
namespace {

using host::HostedPlugin;
using host::ProcessSetup;

constexpr double kSampleRate = 48000.0;
constexpr int kBlockFrames = 512;

#ifdef VELQUIN_FEWER_CYCLES
constexpr int kUiRounds = 12;
#else
constexpr int kUiRounds = 40;
#endif

// Data folder of this test process only, never the user's.
const auto* const kDataHome = ::testing::AddGlobalTestEnvironment(new test::DataHomeEnvironment("concurrency"));

struct Deliverable
{
  const char* name;
  const char* path;
  bool isVst2;
};

std::string CaseName(const ::testing::TestParamInfo<Deliverable>& info)
{
  return info.param.name;
}

struct SetUp
{
  int osMode;
  int lookAhead;
};

// 1x to 16x with both look-aheads; neighbours always differ in oversampling, so each restore
// rebuilds the engine.
constexpr std::array<SetUp, 5> kSetUps = {{{2, 1}, {0, 0}, {4, 1}, {1, 0}, {3, 1}}};

std::vector<std::uint8_t> StateFor(const std::vector<std::uint8_t>& base, const SetUp& setUp)
{
  return test::WithSetting(test::WithSetting(base, "OS Mode", setUp.osMode), "Look Ahead", setUp.lookAhead);
}

// A loud two-tone block, the same for both instances that are compared.
void FillLoud(std::vector<float>& left, std::vector<float>& right, long firstFrame)
{
  for (int i = 0; i < kBlockFrames; ++i)
  {
    const double t = static_cast<double>(firstFrame + i) / kSampleRate;
    left[static_cast<size_t>(i)] = static_cast<float>(1.8 * std::sin(2.0 * M_PI * 97.0 * t) + 0.6 * std::sin(2.0 * M_PI * 3111.0 * t));
    right[static_cast<size_t>(i)] = static_cast<float>(1.6 * std::sin(2.0 * M_PI * 131.0 * t) + 0.7 * std::sin(2.0 * M_PI * 2333.0 * t));
  }
}

class DeliverableConcurrency : public ::testing::TestWithParam<Deliverable>
{
protected:
  std::unique_ptr<HostedPlugin> Load() const
  {
    if (GetParam().isVst2)
      return std::make_unique<host::Vst2Plugin>(GetParam().path, host::HostIdentity{});
    return host::LoadPlugin(GetParam().path);
  }

  static void Activate(HostedPlugin& plugin) { plugin.Activate(ProcessSetup{kSampleRate, kBlockFrames}); }

  // Renders `blocks` loud blocks and returns both channels one after the other.
  static std::vector<float> Render(HostedPlugin& plugin, int blocks)
  {
    std::vector<float> inL(kBlockFrames), inR(kBlockFrames), outL(kBlockFrames), outR(kBlockFrames), all;
    for (int b = 0; b < blocks; ++b)
    {
      FillLoud(inL, inR, static_cast<long>(b) * kBlockFrames);
      float* in[2] = {inL.data(), inR.data()};
      float* out[2] = {outL.data(), outR.data()};
      plugin.Process(in, out, kBlockFrames);
      all.insert(all.end(), outL.begin(), outL.end());
      all.insert(all.end(), outR.begin(), outR.end());
    }
    return all;
  }

  // Idles until the host has been told the latency the plug-in computed (it is handed over on
  // the idle tick), or gives up after a second's worth of ticks.
  static int SettledLatency(HostedPlugin& plugin)
  {
    int last = plugin.LatencySamples();
    for (int i = 0; i < 50; ++i)
    {
      plugin.Idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const int now = plugin.LatencySamples();
      if (now == last && i > 2)
        break;
      last = now;
    }
    return plugin.LatencySamples();
  }
};

TEST_P(DeliverableConcurrency, StaysConsistentWhileTheUiThreadRestoresStateDuringProcessing)
{
  auto plugin = Load();
  Activate(*plugin);
  const std::vector<std::uint8_t> base = plugin->SaveState();
  const int nParams = plugin->NumParameters();
  const int gain = host::FindParameter(*plugin, "Gain");
  const int ceiling = host::FindParameter(*plugin, "Ceiling");
  ASSERT_GE(gain, 0);
  ASSERT_GE(ceiling, 0);

  std::atomic<bool> stop{false};
  std::atomic<bool> automate{true};
  std::atomic<long> blocks{0};
  std::atomic<bool> finite{true};
  std::thread audio([&] {
    std::vector<float> inL(kBlockFrames), inR(kBlockFrames), outL(kBlockFrames), outR(kBlockFrames);
    std::minstd_rand random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    long frame = 0;
    while (!stop.load())
    {
      FillLoud(inL, inR, frame);
      float* in[2] = {inL.data(), inR.data()};
      float* out[2] = {outL.data(), outR.data()};
      plugin->Process(in, out, kBlockFrames);
      for (int i = 0; i < kBlockFrames; ++i)
        if (!std::isfinite(outL[static_cast<size_t>(i)]) || !std::isfinite(outR[static_cast<size_t>(i)]))
          finite = false;
      if (automate.load())
      {
        plugin->PlayAutomation(gain, unit(random));
        plugin->PlayAutomation(ceiling, unit(random));
      }
      if (GetParam().isVst2)
        plugin->GainReductionDb(); // hosts ask for it from the audio thread
      frame += kBlockFrames;
      ++blocks;
    }
  });

  std::minstd_rand random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto* vst2 = dynamic_cast<host::Vst2Plugin*>(plugin.get());
  for (int round = 0; round < kUiRounds; ++round)
  {
    for (int p = 0; p < nParams; ++p)
      if (p != 0) // "GUI Scale" only resizes an editor that is not open
        plugin->SetParameterValue(p, unit(random));
    for (int p = 0; p < nParams; ++p)
      plugin->ParameterValue(p);
    ASSERT_TRUE(plugin->RestoreState(StateFor(base, kSetUps[static_cast<size_t>(round) % kSetUps.size()])));
    plugin->Idle();
    EXPECT_FALSE(plugin->SaveState().empty());
    if (vst2 && round % 4 == 3)
    {
      // Hosts that change the set-up without waiting for the audio thread to leave its block.
      vst2->Dispatch(vst2::EffectOpcode::MainsChanged, 0, 0);
      vst2->Dispatch(vst2::EffectOpcode::SetSampleRate, 0, 0, nullptr, round % 8 == 3 ? 44100.0f : 96000.0f);
      vst2->Dispatch(vst2::EffectOpcode::SetBlockSize, 0, round % 8 == 3 ? 64 : 2048);
      vst2->Dispatch(vst2::EffectOpcode::MainsChanged, 0, 1);
    }
  }

  // The final set-up, restored while the audio thread still runs but no longer automates.
  automate = false;
  const long automated = blocks.load();
  while (blocks.load() < automated + 2) // what was queued has reached the processor
    std::this_thread::yield();
  if (vst2)
  {
    vst2->Dispatch(vst2::EffectOpcode::MainsChanged, 0, 0);
    vst2->Dispatch(vst2::EffectOpcode::SetSampleRate, 0, 0, nullptr, static_cast<float>(kSampleRate));
    vst2->Dispatch(vst2::EffectOpcode::SetBlockSize, 0, kBlockFrames);
    vst2->Dispatch(vst2::EffectOpcode::MainsChanged, 0, 1);
  }
  const std::vector<std::uint8_t> finalState = StateFor(base, {3, 1});
  const long before = blocks.load();
  ASSERT_TRUE(plugin->RestoreState(StateFor(base, {1, 0})));
  ASSERT_TRUE(plugin->RestoreState(finalState));
  while (blocks.load() < before + 4)
    std::this_thread::yield();
  stop = true;
  audio.join();
  EXPECT_TRUE(finite.load());

  auto fresh = Load();
  Activate(*fresh);
  ASSERT_TRUE(fresh->RestoreState(finalState));
  EXPECT_EQ(SettledLatency(*plugin), SettledLatency(*fresh));

  // Both engines start over on the next set-up change, so equal settings must sound equal:
  // the limiters and clippers exactly, the resamplers within their precision (a cleared
  // converter matches a new one to its stop-band attenuation, not bit for bit).
  ASSERT_TRUE(plugin->RestoreState(StateFor(base, {2, 1})));
  ASSERT_TRUE(fresh->RestoreState(StateFor(base, {2, 1})));
  const std::vector<float> stressed = Render(*plugin, 24);
  const std::vector<float> reference = Render(*fresh, 24);
  ASSERT_EQ(stressed.size(), reference.size());
  float largest = 0.0f;
  for (size_t i = 0; i < stressed.size(); ++i)
    largest = std::max(largest, std::fabs(stressed[i] - reference[i]));
  EXPECT_LT(largest, 1e-6f);
}

// Every setting a host or the editor can change, flipped from the UI thread while the audio
// thread plays, ends with the engine exactly as an instance that had the last value all along
// (once the followers have forgotten the earlier values). The flips arrive as restored states
// (both formats) and, in VST2, also as the host's parameter calls, which come on its own thread.
struct FlippedSetting
{
  const char* name;
  double first;  // normalized values, flipped between; the last flip sets `last`
  double last;
};

constexpr FlippedSetting kFlippedSettings[] = {
  {"Gain", 0.7, 0.4},          {"Attack", 0.1, 0.05},      {"Release", 0.1, 0.05},
  {"Auto Release", 1.0, 0.0},  {"Ceiling", 0.6, 0.9},      {"Drive", 0.5, 0.2},
  {"Channel Link", 0.0, 0.5},  {"Meter Mode", 1.0, 0.5},   {"Saturation Mode", 1.0, 0.0},
  {"Ceiling Mode", 1.0, 0.0},
};

// A lost setting shows only when the last flip meets the audio thread inside a block, so there
// are many rounds of a few flips each, and the sound is compared after every round.
#ifdef VELQUIN_FEWER_CYCLES
constexpr int kRounds = 8;
#else
constexpr int kRounds = 40;
#endif
constexpr int kFlipsPerRound = 8;
// After a round's last flip: the followers of these settings (10 ms at most) and the look-ahead
// ring have forgotten the other value well before this; then the sound is compared.
constexpr long kSettleBlocks = static_cast<long>(kSampleRate) / 4 / kBlockFrames;
constexpr long kComparedBlocks = 4;

TEST_P(DeliverableConcurrency, EverySettingFlippedFromTheUiThreadWhileAudioPlaysEndsAsItsLastValue)
{
  // One instance of each role for all settings: what one setting left behind is forgotten
  // before anything of the next is compared.
  auto maker = Load();
  Activate(*maker);
  maker->SetParameterValue(host::FindParameter(*maker, "Gain"), 0.6); // limits and saturates
  const std::vector<std::uint8_t> base = maker->SaveState();
  auto plugin = Load();
  Activate(*plugin);
  auto* vst2 = dynamic_cast<host::Vst2Plugin*>(plugin.get());
  auto fresh = Load();
  Activate(*fresh);

  for (const FlippedSetting& setting : kFlippedSettings)
  {
    SCOPED_TRACE(setting.name);
    // States that differ in this setting only.
    const int index = host::FindParameter(*maker, setting.name);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(maker->RestoreState(base));
    maker->SetParameterValue(index, setting.first);
    const std::vector<std::uint8_t> firstState = maker->SaveState();
    maker->SetParameterValue(index, setting.last);
    const std::vector<std::uint8_t> lastState = maker->SaveState();
    ASSERT_TRUE(plugin->RestoreState(firstState));

    // The audio thread keeps every block it plays.
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::vector<float> played;
    std::thread audio([&] {
      std::vector<float> inL(kBlockFrames), inR(kBlockFrames), outL(kBlockFrames), outR(kBlockFrames);
      for (long block = 0; !stop.load(); ++block)
      {
        FillLoud(inL, inR, block * kBlockFrames);
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        plugin->Process(in, out, kBlockFrames);
        played.insert(played.end(), outL.begin(), outL.end());
        played.insert(played.end(), outR.begin(), outR.end());
        blocks = block + 1;
      }
    });

    std::vector<long> comparedFrom;
    for (int round = 0; round < kRounds; ++round)
    {
      for (int flip = 0; flip < kFlipsPerRound; ++flip)
      {
        const bool toLast = flip % 2 == 1;
        // VST2 hosts also send their own parameter calls from this thread.
        if (vst2 && flip % 4 == 3)
          plugin->SetParameterValue(index, toLast ? setting.last : setting.first);
        else
          ASSERT_TRUE(plugin->RestoreState(toLast ? lastState : firstState));
      }
      const long from = blocks.load() + 1 + kSettleBlocks;
      comparedFrom.push_back(from);
      while (blocks.load() < from + kComparedBlocks)
        std::this_thread::yield();
    }
    stop = true;
    audio.join();

    // The same input from the first frame on, with the last value all along.
    ASSERT_TRUE(fresh->RestoreState(lastState));
    const std::vector<float> reference = Render(*fresh, static_cast<int>(blocks.load()));
    ASSERT_EQ(played.size(), reference.size());
    for (size_t round = 0; round < comparedFrom.size(); ++round)
    {
      float largest = 0.0f;
      const size_t first = static_cast<size_t>(comparedFrom[round]) * 2 * kBlockFrames;
      const size_t end = first + static_cast<size_t>(kComparedBlocks) * 2 * kBlockFrames;
      for (size_t i = first; i < end; ++i)
        largest = std::max(largest, std::fabs(played[i] - reference[i]));
      EXPECT_LT(largest, 1e-6f) << "round " << round;
    }
  }
}

// A host that never idles a plug-in without an editor (Ardour does not) and identifies as
// Ardour restores a saved project state, then plays: it has been told the new latency once,
// inside the restore, and that latency is where an impulse comes out; the same after the host
// restarts processing at another rate.
struct RestoredSetUp
{
  int osMode;
  int lookAhead;
};

TEST_P(DeliverableConcurrency, AHostThatNeverIdlesHearsTheLatencyOfARestoredStateAndItIsExact)
{
  constexpr RestoredSetUp kSetUpsToRestore[] = {{3, 0}, {0, 1}, {3, 1}, {4, 1}};
  const host::HostIdentity ardour{"Ardour", "Ardour Community", 70300};
  for (const RestoredSetUp& setUp : kSetUpsToRestore)
  {
    SCOPED_TRACE(::testing::Message() << "OS mode " << setUp.osMode << ", look-ahead " << setUp.lookAhead);
    std::vector<std::uint8_t> state;
    {
      auto maker = Load();
      state = StateFor(maker->SaveState(), {setUp.osMode, setUp.lookAhead});
    }
    auto plugin = GetParam().isVst2 ? std::unique_ptr<HostedPlugin>(std::make_unique<host::Vst2Plugin>(GetParam().path, ardour))
                                    : host::LoadPlugin(GetParam().path, ardour);
    host::test::RecordingListener listener;
    plugin->SetListener(&listener);
    Activate(*plugin);
    const int before = plugin->LatencySamples();
    ASSERT_TRUE(plugin->RestoreState(state));
    const std::vector<int> told = listener.Latencies();
    ASSERT_EQ(told.size(), 1u) << "told once, inside the restore";
    EXPECT_NE(told[0], before);
    EXPECT_EQ(plugin->LatencySamples(), told[0]);

    // Where an impulse comes out, well after the resamplers have filled, in a second of audio.
    auto measuredDelay = [&plugin] {
      const int frames = static_cast<int>(kSampleRate);
      const int at = 8192 + 77;
      std::vector<float> input(static_cast<size_t>(frames), 0.0f), output;
      input[static_cast<size_t>(at)] = 0.5f;
      std::vector<float> outL(kBlockFrames), outR(kBlockFrames);
      for (int offset = 0; offset + kBlockFrames <= frames; offset += kBlockFrames)
      {
        float* in[2] = {input.data() + offset, input.data() + offset};
        float* out[2] = {outL.data(), outR.data()};
        plugin->Process(in, out, kBlockFrames);
        output.insert(output.end(), outL.begin(), outL.end());
      }
      const auto loudest = std::max_element(output.begin(), output.end(),
                                            [](float a, float b) { return std::fabs(a) < std::fabs(b); });
      return static_cast<int>(loudest - output.begin()) - at;
    };
    EXPECT_EQ(measuredDelay(), told[0]);
    EXPECT_EQ(listener.Latencies().size(), 1u) << "nothing more while playing";

    plugin->Deactivate();
    plugin->Activate(ProcessSetup{44100.0, kBlockFrames});
    EXPECT_EQ(measuredDelay(), plugin->LatencySamples()) << "at 44.1 kHz";
    if (setUp.osMode > 0) // the resamplers' delay depends on the rate, the look-ahead ring does not
    {
      EXPECT_NE(plugin->LatencySamples(), told[0]);
    }
    plugin->SetListener(nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, DeliverableConcurrency,
                         ::testing::Values(Deliverable{"Vst2", VELQUIN_VST2_DELIVERABLE, true},
                                           Deliverable{"Vst3", VELQUIN_VST3_BUNDLE, false}),
                         CaseName);

} // namespace
} // namespace velquin
