#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "core/dsp/Oversampler.h"
#include "tests/core/EngineHarness.h"

using namespace velquin;
using namespace velquin::test;

namespace {

// The resampling chain's delay, measured by an oversampler of its own built like the engine's.
int MeasuredDelay(int factor)
{
  Oversampler oversampler;
  oversampler.Build(factor, 16, 48000.0, 512);
  return oversampler.Delay(factor);
}

} // namespace

TEST(VelquinLatency, OneTimesIsTheLookAheadRingAlone)
{
  Engine engine;
  EXPECT_EQ(engine.plug.ComputeLatency(), 512);
  engine.Set(kLookAhead, 1);
  EXPECT_EQ(engine.plug.ComputeLatency(), 2560);
  EXPECT_EQ(engine.plug.GetComputedLatency(), 2560);
}

TEST(VelquinLatency, OversampledLatencyIsTheResamplingDelayPlusTheRingAtTheHostRate)
{
  struct Case { int osMode; int factor; int shortRing; int longRing; };
  // Ring part: (N - 1) / factor host samples, N = 513 or 2561.
  const Case cases[] = {{1, 2, 256, 1280}, {2, 4, 128, 640}, {3, 8, 64, 320}, {4, 16, 32, 160}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.factor);
    const int delay = MeasuredDelay(c.factor);
    EXPECT_GT(delay, 0);
    Engine engine;
    engine.Set(kOsMode, c.osMode);
    EXPECT_EQ(engine.plug.ComputeLatency(), delay + c.shortRing);
    engine.Set(kLookAhead, 1);
    EXPECT_EQ(engine.plug.ComputeLatency(), delay + c.longRing);
    EXPECT_EQ(engine.plug.GetRequestedLatency(), delay + c.longRing);
  }
}

// Latency is a promise: what the host is told is exactly where an impulse comes out.
TEST(VelquinLatency, AnImpulseComesOutExactlyTheReportedLatencyLater)
{
  for (int osMode = 0; osMode <= 4; ++osMode)
    for (int lookAhead = 0; lookAhead <= 1; ++lookAhead)
    {
      SCOPED_TRACE(::testing::Message() << "OS mode " << osMode << ", look-ahead " << lookAhead);
      Engine engine;
      engine.Set(kOsMode, osMode);
      engine.Set(kLookAhead, lookAhead);
      const int latency = engine.plug.ComputeLatency();
      const size_t at = 8192 + 77; // after the resamplers have filled
      std::vector<double> x(at + static_cast<size_t>(latency) + 2048, 0.0);
      x[at] = 0.5;
      const Stereo out = engine.Process({x, x});
      for (int c = 0; c < 2; ++c)
      {
        size_t loudest = 0;
        for (size_t i = 0; i < out[c].size(); ++i)
          if (std::fabs(out[c][i]) > std::fabs(out[c][loudest]))
            loudest = i;
        EXPECT_EQ(static_cast<long>(loudest) - static_cast<long>(at), latency) << "channel " << c;
        EXPECT_GT(std::fabs(out[c][loudest]), 0.25);
      }
    }
}

TEST(VelquinLatency, ANonAutomatableParameterFromTheHostIsIgnored)
{
  Engine engine;
  EXPECT_FALSE(engine.plug.SetParameterValueFromHost(kLookAhead, 1.0));
  EXPECT_EQ(engine.plug.GetParam(kLookAhead)->Value(), 0.0); // refused: nothing the state could save
  EXPECT_EQ(engine.plug.GetComputedLatency(), 512);           // the engine does not follow
  EXPECT_FALSE(engine.plug.SetParameterValueFromHost(kOsMode, 1.0));
  EXPECT_EQ(engine.plug.GetParam(kOsMode)->Value(), 0.0);
  EXPECT_EQ(engine.plug.GetOversamplingFactor(), 1);

  // A host value that reaches the handler all the same is not applied either.
  engine.plug.GetParam(kLookAhead)->Set(1.0);
  engine.plug.OnParamChange(kLookAhead, kHost, -1);
  EXPECT_EQ(engine.plug.GetComputedLatency(), 512);
  engine.plug.GetParam(kOsMode)->Set(1.0);
  engine.plug.OnParamChange(kOsMode, kHost, -1);
  EXPECT_EQ(engine.plug.GetOversamplingFactor(), 1);

  // The same parameter from the editor is applied; an automatable one from the host is too.
  engine.plug.SendParameterValueFromUI(kLookAhead, 1.0);
  EXPECT_EQ(engine.plug.GetComputedLatency(), 2560);
  engine.plug.SetParameterValueFromHost(kGain, engine.plug.GetParam(kGain)->ToNormalized(12.0));
  EXPECT_EQ(engine.plug.GetComputedLatency(), 2560);
}

TEST(VelquinLatency, SourcesOutsideResetHostPresetAndEditorDoNothingNotEvenTheLatencyStep)
{
  for (int source : {int{kDelegate}, int{kRecompile}, int{kUnknown}, -1, 7})
  {
    SCOPED_TRACE(source);
    Engine engine;
    ASSERT_EQ(engine.plug.GetRequestedLatency(), 512);
    engine.plug.GetParam(kLookAhead)->Set(1.0);
    engine.plug.OnParamChange(kLookAhead, source, -1);
    engine.plug.GetParam(kGuiScale)->Set(2.0);
    engine.plug.OnParamChange(kGuiScale, source, -1);
    engine.plug.OnParamChange(kCmdResetGuiScale, source, -1);
    EXPECT_EQ(engine.plug.GetComputedLatency(), 512);
    EXPECT_EQ(engine.plug.GetGuiScale(), 1.0);
    EXPECT_FALSE(engine.plug.IsGuiResizePending());
  }
  // Requested latency starts at 0 and only a latency step sets it: source 4 leaves it alone.
  Velquin fresh(InstanceInfo{kAPIVST3, nullptr});
  fresh.OnParamChange(kOnlineUpdateCheck, kDelegate, -1);
  EXPECT_EQ(fresh.GetRequestedLatency(), 0);
  fresh.OnParamChange(kOnlineUpdateCheck, kPresetRecall, -1);
  EXPECT_EQ(fresh.GetRequestedLatency(), 512);
}

namespace {

enum class HandOver { AtOnce, AtBlock, Never };

struct HostCase
{
  const char* productText; // nullptr: the host never identified itself
  unsigned version;
  int hostId;
  HandOver handOver;
};

} // namespace

// Every identified host hears of a new latency inside the change, on the thread that made it,
// without waiting for idle time that a host may never give; Pro Tools takes it at the start of
// the next audio block, and a host that never identified itself is told nothing.
TEST(VelquinLatency, EachHostGetsANewLatencyAtItsOwnMoment)
{
  const HostCase cases[] = {
    {"Fruity Wrapper", 0, 7, HandOver::AtOnce},
    {"Logic Pro X", 0, 21, HandOver::AtOnce},
    {"PreSonus Studio One", 0, 26, HandOver::AtOnce},
    {"Ableton Live 11", 0, 9, HandOver::AtOnce},
    {"Ableton Live 11", 0x0B0300, 9, HandOver::AtOnce},
    {"REAPER", 0x60000, 1, HandOver::AtOnce},
    {"Cubase", 0, 3, HandOver::AtOnce},
    {"Ardour", 0, 28, HandOver::AtOnce},
    {"Bitwig Studio", 0, 34, HandOver::AtOnce},
    {"Some New Host", 0, 0, HandOver::AtOnce},
    {"ProTools", 0, 2, HandOver::AtBlock},
    {nullptr, 0, -1, HandOver::Never},
  };
  for (const HostCase& c : cases)
  {
    SCOPED_TRACE(c.productText ? c.productText : "(unidentified)");
    Engine engine;
    if (c.productText)
      engine.plug.SetHost(c.productText, c.version);
    ASSERT_EQ(engine.plug.GetHost(), c.hostId);
    engine.plug.OnParamReset(kReset); // the framework's pass after identification
    engine.host.latencies.clear();

    engine.Set(kLookAhead, 1); // 512 -> 2560
    EXPECT_EQ(engine.plug.GetRequestedLatency(), 2560);
    const bool atOnce = c.handOver == HandOver::AtOnce;
    EXPECT_EQ(engine.plug.GetLatency(), atOnce ? 2560 : 512) << "inside the change";
    EXPECT_EQ(engine.host.latencies, atOnce ? std::vector<int>{2560} : std::vector<int>{});

    engine.Process({std::vector<double>(64, 0.0), std::vector<double>(64, 0.0)});
    const bool byBlock = atOnce || c.handOver == HandOver::AtBlock;
    EXPECT_EQ(engine.plug.GetLatency(), byBlock ? 2560 : 512) << "after an audio block";

    engine.plug.OnIdleTick(); // idle time changes nothing more
    EXPECT_EQ(engine.plug.GetLatency(), byBlock ? 2560 : 512) << "after the idle tick";
    EXPECT_EQ(engine.host.latencies, byBlock ? std::vector<int>{2560} : std::vector<int>{});
  }
}

// A state or preset brings "OS Mode" and "Look Ahead" in one pass: the engine is rebuilt once
// and the host told once, of the latency of both together, before the restore returns.
TEST(VelquinLatency, APassOverAllParametersTellsTheHostOnceOfTheLatencyOfTheWhole)
{
  Engine engine;
  engine.plug.SetHost("REAPER", 0x60000);
  engine.plug.OnParamReset(kReset);
  engine.host.latencies.clear();
  const int eightTimesLong = MeasuredDelay(8) + (2561 - 1) / 8; // resampling plus the long ring

  engine.plug.GetParam(kOsMode)->Set(3);
  engine.plug.GetParam(kLookAhead)->Set(1);
  engine.plug.OnParamReset(kPresetRecall);

  EXPECT_EQ(engine.plug.GetOversamplingFactor(), 8);
  EXPECT_EQ(engine.plug.GetComputedLatency(), eightTimesLong);
  EXPECT_EQ(engine.host.latencies, std::vector<int>{eightTimesLong});
  EXPECT_EQ(engine.plug.GetLatency(), eightTimesLong);
}

TEST(VelquinLatency, ResetAfterARateChangeHandsTheLatencyOverOnlyToAnIdentifiedHost)
{
  Engine unidentified;
  unidentified.Set(kOsMode, 1);
  const int at48k = unidentified.plug.GetComputedLatency();
  unidentified.plug.SetSampleRateAndBlockSize(96000.0, 512);
  EXPECT_EQ(unidentified.plug.GetRequestedLatency(), unidentified.plug.GetComputedLatency());
  EXPECT_EQ(unidentified.plug.GetLatency(), 512);

  Engine reaper;
  reaper.plug.SetHost("REAPER", 0);
  reaper.plug.OnParamReset(kReset);
  reaper.Set(kOsMode, 1);
  reaper.plug.SetSampleRateAndBlockSize(44100.0, 256);
  EXPECT_EQ(reaper.plug.GetLatency(), reaper.plug.GetComputedLatency());
  EXPECT_NE(reaper.plug.GetComputedLatency(), at48k);
}

namespace {

// A host that, told of a new latency, restarts processing at once from inside that call, as
// hosts do when they rebuild their delay compensation.
struct RestartingHost : RecordingHost
{
  void InformHostOfLatencyChange(int latency) override
  {
    RecordingHost::InformHostOfLatencyChange(latency);
    if (plug && !restarting)
    {
      restarting = true;
      plug->SetSampleRateAndBlockSize(plug->GetSampleRate(), plug->GetBlockSize());
      restarting = false;
    }
  }
  Velquin* plug = nullptr;
  bool restarting = false;
};

// Runs the body on its own thread; a body still running after the time limit has deadlocked.
template <typename Body>
void ExpectFinishes(Body body)
{
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([body, done] {
    body();
    done->set_value();
  }).detach();
  if (finished.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
  {
    std::fprintf(stderr, "deadlock: the DSP lock was taken again by the thread that holds it\n");
    std::abort();
  }
}

} // namespace

TEST(VelquinLatency, AHostReenteringFromTheLatencyCallDoesNotDeadlock)
{
  ExpectFinishes([] {
    Engine engine;
    RestartingHost host;
    engine.plug.SetHostCallbacks(&host);
    engine.plug.SetHost("REAPER", 0);
    engine.plug.OnParamReset(kReset);
    engine.Set(kOsMode, 1);
    engine.plug.OnIdleTick();
    host.plug = &engine.plug;
    engine.plug.SetSampleRateAndBlockSize(44100.0, 512); // the latency changes inside OnReset
    EXPECT_EQ(engine.plug.GetLatency(), engine.plug.GetComputedLatency());
    ASSERT_FALSE(host.latencies.empty());
    engine.plug.SetHostCallbacks(nullptr);
  });
  ExpectFinishes([] {
    Engine engine;
    RestartingHost host;
    engine.plug.SetHostCallbacks(&host);
    engine.plug.SetHost("ProTools", 0);
    engine.plug.OnParamReset(kReset);
    host.plug = &engine.plug;
    engine.Set(kLookAhead, 1);
    engine.Process({std::vector<double>(64, 0.0), std::vector<double>(64, 0.0)}); // hand-over in the block
    EXPECT_EQ(engine.plug.GetLatency(), 2560);
    engine.plug.SetHostCallbacks(nullptr);
  });
}

namespace {

// Host blocks from one frame to 4096, and a host that varies its blocks up to that.
const std::vector<std::vector<int>> kHostBlocks = {{1}, {64}, {512}, {1024}, {4096},
                                                   {1, 17, 4096, 3, 512, 1000, 64, 2047, 2, 4095}};
constexpr int kLargestBlock = 4096;

// Clicks at the first, second and fiftieth frame of a stream, then silence.
Stereo ClicksAtTheStart(size_t length)
{
  std::vector<double> clicks(length, 0.0);
  clicks[0] = 0.5;
  clicks[1] = -0.25;
  clicks[50] = 0.75;
  return {clicks, clicks};
}

// Runs the input through the framework's audio seam in blocks of the given sizes, cycled.
Stereo ProcessInBlocks(Engine& engine, const Stereo& input, const std::vector<int>& blocks)
{
  Stereo output{std::vector<double>(input[0].size()), std::vector<double>(input[0].size())};
  size_t next = 0;
  for (size_t offset = 0; offset < input[0].size();)
  {
    const int n = std::min(blocks[next++ % blocks.size()], static_cast<int>(input[0].size() - offset));
    double* ins[2] = {const_cast<double*>(input[0].data()) + offset, const_cast<double*>(input[1].data()) + offset};
    double* outs[2] = {output[0].data() + offset, output[1].data() + offset};
    engine.plug.ProcessBuffers(ins, 2, outs, 2, n);
    offset += static_cast<size_t>(n);
  }
  return output;
}

Stereo Concatenated(const Stereo& first, const Stereo& second)
{
  Stereo both = first;
  for (int c = 0; c < 2; ++c)
    both[c].insert(both[c].end(), second[c].begin(), second[c].end());
  return both;
}

// What the engine makes of the clicks where nothing of its start is left: the same clicks
// after a long silence, in an instance of its own, from the clicks' first frame on.
Stereo ClicksLongAfterTheStart(int osMode, size_t length)
{
  Engine engine(48000.0, kLargestBlock);
  engine.Set(kOsMode, osMode);
  const size_t lead = 3 * kLargestBlock + 77;
  const Stereo out = engine.Process(Concatenated({std::vector<double>(lead), std::vector<double>(lead)},
                                                 ClicksAtTheStart(length)));
  return {std::vector<double>(out[0].begin() + static_cast<long>(lead), out[0].end()),
          std::vector<double>(out[1].begin() + static_cast<long>(lead), out[1].end())};
}

enum class Start
{
  Fresh,           // a new instance
  Reset,           // a reset at another rate while the instance carried other sound
  FactorChange,    // "OS Mode" changed while the instance carried other sound
  LookAheadChange, // "Look Ahead" changed, the other sound having died away
};

const char* Describe(Start start)
{
  switch (start)
  {
    case Start::Fresh: return "a fresh instance";
    case Start::Reset: return "a reset at a new rate";
    case Start::FactorChange: return "a factor change";
    case Start::LookAheadChange: return "a look-ahead change";
  }
  return "";
}

// An engine at `osMode`, 48 kHz and the short look-ahead, just after `start`.
std::unique_ptr<Engine> EngineJustAfter(Start start, int osMode)
{
  const Stereo otherSound{Sine(6000, 0.9, 440.0), Sine(6000, 0.9, 660.0)};
  auto engine = std::make_unique<Engine>(start == Start::Reset ? 44100.0 : 48000.0, kLargestBlock);
  engine->Set(kOsMode, start == Start::FactorChange ? (osMode + 1) % 5 : osMode);
  engine->Set(kLookAhead, start == Start::LookAheadChange ? 1 : 0);
  if (start != Start::Fresh)
    engine->Process(otherSound);
  switch (start)
  {
    case Start::Fresh: break;
    case Start::Reset: engine->plug.SetSampleRateAndBlockSize(48000.0, kLargestBlock); break;
    case Start::FactorChange: engine->Set(kOsMode, osMode); break;
    case Start::LookAheadChange:
      // The resamplers keep running through a look-ahead change: what is in them then comes
      // out first, so the other sound must have died away.
      engine->Process({std::vector<double>(8192), std::vector<double>(8192)});
      engine->Set(kLookAhead, 0);
      break;
  }
  return engine;
}

} // namespace

// Nothing of a stream's start is lost: from a start, a reset, a factor change or a look-ahead
// change, clicks at its first, second and fiftieth frame come out exactly as the same clicks do
// long after the start, the reported latency later, at every factor and whatever the blocks.
TEST(VelquinLatency, ClicksAtTheVeryStartComeOutWholeTheReportedLatencyLater)
{
  for (int osMode = 0; osMode <= 4; ++osMode)
  {
    Engine probe;
    probe.Set(kOsMode, osMode);
    const size_t latency = static_cast<size_t>(probe.plug.GetComputedLatency());
    const size_t length = latency + 600;
    const Stereo expected = ClicksLongAfterTheStart(osMode, length);
    for (Start start : {Start::Fresh, Start::Reset, Start::FactorChange, Start::LookAheadChange})
      for (const std::vector<int>& blocks : kHostBlocks)
      {
        SCOPED_TRACE(::testing::Message() << "OS mode " << osMode << ", " << Describe(start) << ", blocks of "
                                          << blocks[0] << (blocks.size() > 1 ? " and more" : ""));
        std::unique_ptr<Engine> engine = EngineJustAfter(start, osMode);
        ASSERT_EQ(static_cast<size_t>(engine->plug.GetComputedLatency()), latency);
        const Stereo out = ProcessInBlocks(*engine, ClicksAtTheStart(length), blocks);
        for (int c = 0; c < 2; ++c)
        {
          for (size_t t = 0; t < length; ++t)
            ASSERT_NEAR(out[c][t], expected[c][t], 1e-6) << "channel " << c << ", frame " << t;
          EXPECT_NEAR(out[c][latency + 50], 0.75, 0.1) << "the click at frame 50, channel " << c;
        }
      }
  }
}
