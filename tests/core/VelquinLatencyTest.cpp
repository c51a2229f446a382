#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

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
