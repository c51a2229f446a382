// The wrapper object in-process, around a small plug-in made for the test, so that what the
// plug-in reports (gain reduction, latency, state length) is known exactly.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Vst3TestHost.h"
#include "framework/core/IPlugInstance.h"
#include "framework/vst3/IPlugVST3.h"
#include "framework/vst3/Vst3Text.h"
#include "pslextensions/ipslgainreduction.h"

namespace velquin {
namespace {

using namespace Steinberg;
using namespace velquin::testhost;

constexpr int kLevel = 0;     // automatable double
constexpr int kLatencyParam = 1; // stepped; a change moves the latency, as a look-ahead switch does
constexpr int kLockedParam = 2;  // stepped, cannot be automated: the host may not change it

IPlugConfig TestConfig()
{
  IPlugConfig config;
  config.nParams = 3;
  config.nPresets = 1;
  config.channelIOStr = "1-1 2-2";
  config.pluginName = "Probe";
  config.productName = "Probe";
  config.mfrName = "Test";
  config.vendorVersion = 0x00010000;
  config.uniqueID = FourCC("Prb1");
  config.mfrID = FourCC("Test");
  config.latency = 64;
  config.plugDoesChunks = true;
  return config;
}

class ProbePlug final : public IPlugInstance
{
public:
  struct Call
  {
    int paramIdx;
    int source;
    std::thread::id thread;
  };

  ProbePlug() : IPlugInstance(TestConfig(), InstanceInfo{kAPIVST3, nullptr})
  {
    GetParam(kLevel)->InitDouble("Level", 0.0, -24.0, 24.0, 0.01, "dB");
    GetParam(kLatencyParam)->InitEnum("Latency", 0, 3, "", IParam::kFlagsNone, "", {"Low", "Mid", "High"});
    GetParam(kLockedParam)->InitEnum("Locked", 0, 3, "", IParam::kFlagCannotAutomate, "", {"One", "Two", "Three"});
  }

  void OnParamChange(int paramIdx, int source, int) override
  {
    {
      std::lock_guard<std::mutex> lock(mCallsLock);
      mCalls.push_back({paramIdx, source, std::this_thread::get_id()});
    }
    if (paramIdx == kLatencyParam && source != kReset)
      SetLatency(64 + 100 * GetParam(kLatencyParam)->Int());
  }

  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    mBlockThread = std::this_thread::get_id();
    mCallsBeforeFirstBlock = mCallsBeforeFirstBlock < 0 ? static_cast<int>(Calls().size()) : mCallsBeforeFirstBlock;
    IPlugProcessor::ProcessBlock(inputs, outputs, nFrames);
  }

  void OnReset() override
  {
    if (mLatencyOnReset > 0)
      SetLatency(mLatencyOnReset);
  }

  double GetGainReductionDb() override { return mGainReductionDb; }

  // Hands over a latency that waits for the idle tick, as the plug-in does for most hosts.
  void OnIdle() override
  {
    if (mLatencyForIdle > 0 && GetLatency() != mLatencyForIdle)
      SetLatency(mLatencyForIdle);
  }

  // State of a chosen length: a length word, then that many bytes.
  bool SerializeState(IByteChunk& chunk) const override
  {
    chunk.PutInt32(mStateLength);
    for (int i = 0; i < mStateLength; ++i)
      chunk.PutByte(static_cast<uint8_t>(0xA0 + i % 16));
    return true;
  }

  StateRead UnserializeState(const IByteChunk& chunk, int startPos) override
  {
    int32_t length = 0;
    const int pos = chunk.GetInt32(length, startPos);
    if (pos < 0 || length < 0 || !chunk.Contains(pos, length))
      return {-1, false};
    mRestoredLength = length;
    return {pos + length, true};
  }

  std::vector<Call> Calls()
  {
    std::lock_guard<std::mutex> lock(mCallsLock);
    return mCalls;
  }

  double mGainReductionDb = 0.0;
  int mStateLength = 8;
  int mRestoredLength = -1;
  int mLatencyOnReset = 0;
  int mLatencyForIdle = 0;
  int mCallsBeforeFirstBlock = -1;
  std::thread::id mBlockThread;

private:
  std::mutex mCallsLock;
  std::vector<Call> mCalls;
};

// The wrapper around a probe, initialised by a host named "REAPER", with a component handler.
class Vst3WrapperTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    auto plug = std::make_unique<ProbePlug>();
    probe = plug.get();
    wrapper = new IPlugVST3(std::move(plug));
    ASSERT_EQ(wrapper->initialize(&host), kResultOk);
    ASSERT_EQ(Controller().setComponentHandler(&handler), kResultOk);
  }

  void TearDown() override
  {
    wrapper->terminate();
    EXPECT_EQ(wrapper->release(), 0u);
  }

  Vst::IComponent& Component() { return *wrapper; }
  Vst::IAudioProcessor& Processor() { return *wrapper; }
  Vst::IEditController& Controller() { return *wrapper; }

  void Start()
  {
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 256, 48000.0};
    ASSERT_EQ(Processor().setupProcessing(setup), kResultOk);
    ASSERT_EQ(Component().setActive(true), kResultOk);
    ASSERT_EQ(Processor().setProcessing(true), kResultOk);
  }

  // Processes one block on a thread of its own, as a host's audio thread would.
  void ProcessOnAudioThread(ParameterChanges* changes)
  {
    std::thread audio([&] {
      AudioBlock<float> block(2, 128, false);
      EXPECT_EQ(Processor().process(block.Data(changes)), kResultOk);
    });
    audio.join();
  }

  HostApplication host{u"REAPER"};
  ComponentHandler handler;
  ProbePlug* probe = nullptr;
  IPlugVST3* wrapper = nullptr;
};

TEST_F(Vst3WrapperTest, GainReductionIsExactlyThePluginsFigureAndZeroWhileBypassed)
{
  auto* gainReduction = Query<Presonus::IGainReductionInfo>(&Component());
  ASSERT_NE(gainReduction, nullptr);

  // Not a float value: a narrowing on the way would show.
  probe->mGainReductionDb = -3.141592653589793;
  EXPECT_EQ(gainReduction->getGainReductionValueInDb(), -3.141592653589793);

  Start();
  ParameterChanges bypass;
  bypass.Add(0x10000, 0, 1.0);
  ProcessOnAudioThread(&bypass);
  EXPECT_EQ(gainReduction->getGainReductionValueInDb(), 0.0);

  ParameterChanges resume;
  resume.Add(0x10000, 0, 0.5); // one half is still off
  ProcessOnAudioThread(&resume);
  EXPECT_EQ(gainReduction->getGainReductionValueInDb(), -3.141592653589793);
  gainReduction->release();
}

// The probe passes its input through, so the output holds sound exactly where the input does.
template <typename Sample>
void ExpectSilenceFlagsFollowTheOutput(Vst::IAudioProcessor& processor)
{
  const struct
  {
    int soundChannel; // -1: silence throughout
    int soundFrame;
    uint64 expectedFlags;
  } cases[] = {{-1, 0, 0b11}, {0, 0, 0}, {1, 127, 0}, {0, 64, 0}};
  for (const auto& c : cases)
  {
    AudioBlock<Sample> block(2, 128, false);
    if (c.soundChannel >= 0)
      block.inputs[static_cast<size_t>(c.soundChannel)][static_cast<size_t>(c.soundFrame)] = Sample(-0.25);
    Vst::ProcessData& data = block.Data();
    block.outputBus.silenceFlags = 0b10; // whatever the host left there is replaced
    ASSERT_EQ(processor.process(data), kResultOk);
    EXPECT_EQ(block.outputBus.silenceFlags, c.expectedFlags)
      << sizeof(Sample) * 8 << "-bit, sound in channel " << c.soundChannel << " at frame " << c.soundFrame;
  }
}

TEST_F(Vst3WrapperTest, OutputBusIsMarkedSilentExactlyWhenEveryChannelIsSilent)
{
  Start();
  ExpectSilenceFlagsFollowTheOutput<float>(Processor());
  ExpectSilenceFlagsFollowTheOutput<double>(Processor());
}

TEST_F(Vst3WrapperTest, HostChangesRunOnTheAudioThreadBeforeTheBlock)
{
  Start();
  const size_t callsBefore = probe->Calls().size();
  ParameterChanges changes;
  changes.Add(kLevel, 0, 0.25);
  changes.Add(kLevel, 100, 0.75);
  ProcessOnAudioThread(&changes);

  const std::vector<ProbePlug::Call> calls = probe->Calls();
  ASSERT_EQ(calls.size(), callsBefore + 1);
  const ProbePlug::Call& call = calls.back();
  EXPECT_EQ(call.paramIdx, kLevel);
  EXPECT_EQ(call.source, kHost);
  EXPECT_EQ(call.thread, probe->mBlockThread);
  EXPECT_NE(call.thread, std::this_thread::get_id());
  EXPECT_EQ(probe->mCallsBeforeFirstBlock, static_cast<int>(callsBefore + 1));
  // The last point of the queue: -24 + 0.75 * 48 dB.
  EXPECT_DOUBLE_EQ(probe->GetParam(kLevel)->Value(), 12.0);
}

TEST_F(Vst3WrapperTest, InitialisationIdentifiesTheHostThenReportsEveryParameterAsReset)
{
  EXPECT_EQ(probe->GetHost(), 1);
  const std::vector<ProbePlug::Call> calls = probe->Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].paramIdx, kLevel);
  EXPECT_EQ(calls[0].source, kReset);
  EXPECT_EQ(calls[1].paramIdx, kLatencyParam);
  EXPECT_EQ(calls[1].source, kReset);
  EXPECT_EQ(calls[2].paramIdx, kLockedParam);
  EXPECT_EQ(calls[2].source, kReset);
}

TEST_F(Vst3WrapperTest, LatencyChangeMadeDuringProcessingReachesTheHostAtTheIdleTick)
{
  Start();
  handler.restarts.clear();
  ParameterChanges changes;
  changes.Add(kLatencyParam, 0, 1.0);
  ProcessOnAudioThread(&changes);

  // Known at once, but the host hears of it only on the UI thread.
  EXPECT_EQ(Processor().getLatencySamples(), 264u);
  EXPECT_TRUE(handler.restarts.empty());

  wrapper->OnIdleTick();
  ASSERT_EQ(handler.restarts.size(), 1u);
  EXPECT_EQ(handler.restarts[0], Vst::kLatencyChanged);
  wrapper->OnIdleTick();
  EXPECT_EQ(handler.restarts.size(), 1u);
}

TEST_F(Vst3WrapperTest, LatencyChangeFromTheUiThreadIsReportedAtOnce)
{
  handler.restarts.clear();
  probe->SetLatency(300);
  ASSERT_EQ(handler.restarts.size(), 1u);
  EXPECT_EQ(handler.restarts[0], Vst::kLatencyChanged);
  EXPECT_EQ(Processor().getLatencySamples(), 300u);
}

TEST_F(Vst3WrapperTest, LatencySetWhileActivatingIsReadByTheHostWithoutARestart)
{
  probe->mLatencyOnReset = 500;
  handler.restarts.clear();
  Start();
  EXPECT_EQ(Processor().getLatencySamples(), 500u);
  wrapper->OnIdleTick();
  EXPECT_TRUE(handler.restarts.empty());
}

TEST_F(Vst3WrapperTest, LatencyWaitingForTheIdleTickIsSettledWhenTheHostActivates)
{
  // A host without a run loop never ticks; it still reads the right latency after activating.
  probe->mLatencyForIdle = 777;
  handler.restarts.clear();
  Start();
  EXPECT_EQ(Processor().getLatencySamples(), 777u);
  EXPECT_TRUE(handler.restarts.empty());
}

TEST_F(Vst3WrapperTest, IdleTickHandsOverTheLatencyOnTheUiThread)
{
  Start();
  handler.restarts.clear();
  probe->mLatencyForIdle = 900;
  wrapper->OnIdleTick();
  ASSERT_EQ(handler.restarts.size(), 1u);
  EXPECT_EQ(handler.restarts[0], Vst::kLatencyChanged);
  EXPECT_EQ(Processor().getLatencySamples(), 900u);
}

TEST_F(Vst3WrapperTest, SetUpArrivingWhileActiveWaitsForTheNextActivation)
{
  Start();
  Vst::ProcessSetup faster{Vst::kRealtime, Vst::kSample32, 128, 96000.0};
  ASSERT_EQ(Processor().setupProcessing(faster), kResultOk);
  // The audio thread may be running: nothing it uses changes under it.
  EXPECT_DOUBLE_EQ(probe->GetSampleRate(), 48000.0);
  EXPECT_EQ(probe->GetBlockSize(), 256);
  ASSERT_EQ(Component().setActive(false), kResultOk);
  ASSERT_EQ(Component().setActive(true), kResultOk);
  EXPECT_DOUBLE_EQ(probe->GetSampleRate(), 96000.0);
  EXPECT_EQ(probe->GetBlockSize(), 128);
}

TEST_F(Vst3WrapperTest, BypassValueFollowsStateChunksOfOddAndEvenLength)
{
  for (int length : {0, 7, 8, 1001, 1000})
  {
    for (bool bypassed : {false, true})
    {
      SCOPED_TRACE(testing::Message() << "chunk text " << length << (bypassed ? ", bypassed" : ""));
      probe->mStateLength = length;
      probe->SetBypassed(bypassed);
      MemoryStream stream;
      ASSERT_EQ(Component().getState(&stream), kResultOk);
      ASSERT_EQ(stream.Bytes().size(), static_cast<size_t>(4 + length + 4));

      probe->SetBypassed(!bypassed);
      probe->mRestoredLength = -1;
      stream.Rewind();
      ASSERT_EQ(Component().setState(&stream), kResultOk);
      EXPECT_EQ(probe->mRestoredLength, length);
      EXPECT_EQ(probe->GetBypassed(), bypassed);
      EXPECT_EQ(Controller().getParamNormalized(0x10000), bypassed ? 1.0 : 0.0);
    }
  }
}

TEST_F(Vst3WrapperTest, StateWhoseChunkCannotBeReadIsRefusedAndKeepsTheBypass)
{
  probe->SetBypassed(true);
  std::vector<uint8_t> bytes = {100, 0, 0, 0, 1, 2, 3}; // claims 100 bytes, holds 3
  MemoryStream stream(bytes);
  EXPECT_EQ(Component().setState(&stream), kResultFalse);
  EXPECT_TRUE(probe->GetBypassed());
  EXPECT_EQ(Component().setState(nullptr), kInvalidArgument);
}

TEST_F(Vst3WrapperTest, EditorChangesReachTheHostInsideOneEditGesture)
{
  handler.edits.clear();
  probe->BeginInformHostOfParamChangeFromUI(kLevel);
  probe->SendParameterValueFromUI(kLevel, 0.5);
  probe->SendParameterValueFromUI(kLevel, 0.75);
  probe->EndInformHostOfParamChangeFromUI(kLevel);
  ASSERT_EQ(handler.edits.size(), 4u);
  EXPECT_EQ(handler.edits[0].kind, 'b');
  EXPECT_EQ(handler.edits[1].kind, 'p');
  EXPECT_DOUBLE_EQ(handler.edits[1].value, 0.5);
  EXPECT_EQ(handler.edits[2].kind, 'p');
  EXPECT_EQ(handler.edits[3].kind, 'e');

  // A change the plug-in makes on its own gets a gesture of its own.
  handler.edits.clear();
  probe->InformHostOfParamChange(kLevel, 0.25);
  ASSERT_EQ(handler.edits.size(), 3u);
  EXPECT_EQ(handler.edits[0].kind, 'b');
  EXPECT_EQ(handler.edits[1].kind, 'p');
  EXPECT_EQ(handler.edits[2].kind, 'e');
}

TEST_F(Vst3WrapperTest, PresetChangeAsksTheHostToReadTheValuesAgain)
{
  handler.restarts.clear();
  probe->InformHostOfPresetChange();
  ASSERT_EQ(handler.restarts.size(), 1u);
  EXPECT_EQ(handler.restarts[0], Vst::kParamValuesChanged);
}

TEST_F(Vst3WrapperTest, HostValueBetweenStepsIsTakenAsTheNearestStepAndTheHostTold)
{
  handler.restarts.clear();
  // Three choices: 0.4 lies nearest the middle one.
  ASSERT_EQ(Controller().setParamNormalized(kLatencyParam, 0.4), kResultOk);
  EXPECT_DOUBLE_EQ(Controller().getParamNormalized(kLatencyParam), 0.5);
  ASSERT_EQ(handler.restarts.size(), 1u);
  EXPECT_EQ(handler.restarts[0], Vst::kParamValuesChanged);

  // On a step, or not moving the value: nothing to tell.
  ASSERT_EQ(Controller().setParamNormalized(kLatencyParam, 1.0), kResultOk);
  ASSERT_EQ(Controller().setParamNormalized(kLatencyParam, 0.9), kResultOk);
  EXPECT_EQ(handler.restarts.size(), 1u);
  // The controller side only keeps the value: the plug-in applies it from the processor.
  for (const ProbePlug::Call& call : probe->Calls())
    EXPECT_NE(call.source, kHost);
}

TEST_F(Vst3WrapperTest, ControllerKeepsAParameterThatCannotBeAutomatedAndHasTheHostReadItAgain)
{
  handler.restarts.clear();
  EXPECT_EQ(Controller().setParamNormalized(kLockedParam, 1.0), kResultFalse);
  EXPECT_EQ(Controller().getParamNormalized(kLockedParam), 0.0);
  EXPECT_EQ(probe->GetParam(kLockedParam)->Value(), 0.0);
  ASSERT_EQ(handler.restarts.size(), 1u);
  EXPECT_EQ(handler.restarts[0], Vst::kParamValuesChanged);

  // A value that lands on the kept one asks for nothing.
  EXPECT_EQ(Controller().setParamNormalized(kLockedParam, 0.0), kResultOk);
  EXPECT_EQ(Controller().setParamNormalized(kLockedParam, 0.2), kResultOk);
  EXPECT_EQ(handler.restarts.size(), 1u);
  for (const ProbePlug::Call& call : probe->Calls())
    EXPECT_NE(call.source, kHost);
}

TEST_F(Vst3WrapperTest, ProcessorRefusesAParameterThatCannotBeAutomatedAndTheHostHearsAtTheIdleTick)
{
  Start();
  const size_t callsBefore = probe->Calls().size();
  handler.restarts.clear();
  ParameterChanges changes;
  changes.Add(kLockedParam, 0, 1.0);
  ProcessOnAudioThread(&changes);
  EXPECT_EQ(probe->GetParam(kLockedParam)->Value(), 0.0);
  EXPECT_EQ(probe->Calls().size(), callsBefore);
  EXPECT_TRUE(handler.restarts.empty()) << "no host call from the audio thread";
  wrapper->OnIdleTick();
  ASSERT_EQ(handler.restarts.size(), 1u);
  EXPECT_EQ(handler.restarts[0], Vst::kParamValuesChanged);
}

TEST_F(Vst3WrapperTest, EditorChangesAParameterThatCannotBeAutomatedAndTheHostsEchoChangesNothing)
{
  Start();
  handler.edits.clear();
  handler.restarts.clear();
  probe->SendParameterValueFromUI(kLockedParam, 1.0);
  EXPECT_EQ(Controller().getParamNormalized(kLockedParam), 1.0);
  EXPECT_EQ(probe->GetParam(kLockedParam)->Value(), 2.0);
  ASSERT_EQ(handler.edits.size(), 3u);
  EXPECT_EQ(handler.edits[1].kind, 'p');
  EXPECT_EQ(handler.edits[1].value, 1.0);
  const std::vector<ProbePlug::Call> calls = probe->Calls();
  EXPECT_EQ(calls.back().paramIdx, kLockedParam);
  EXPECT_EQ(calls.back().source, kUI);

  // The host hands the edit on to the processor: the value is already there, nobody is asked
  // to read anything again.
  ParameterChanges echo;
  echo.Add(kLockedParam, 0, 1.0);
  ProcessOnAudioThread(&echo);
  wrapper->OnIdleTick();
  EXPECT_EQ(probe->GetParam(kLockedParam)->Value(), 2.0);
  EXPECT_TRUE(handler.restarts.empty());
  EXPECT_EQ(probe->Calls().size(), calls.size());
}

TEST_F(Vst3WrapperTest, SecondInitialisationIsRefusedAndChangesNothing)
{
  HostApplication other{u"Cubase"};
  EXPECT_EQ(wrapper->initialize(&other), kResultFalse);
  EXPECT_EQ(probe->GetHost(), 1);
  EXPECT_EQ(probe->Calls().size(), 3u);
}

TEST_F(Vst3WrapperTest, TerminatedObjectCanBeInitialisedAgain)
{
  ASSERT_EQ(wrapper->terminate(), kResultOk);
  EXPECT_EQ(Component().getBusCount(Vst::kAudio, Vst::kInput), 0);
  ASSERT_EQ(wrapper->initialize(&host), kResultOk);
  EXPECT_EQ(Component().getBusCount(Vst::kAudio, Vst::kInput), 1);
  EXPECT_EQ(probe->GetHost(), 1);
}

TEST(Vst3HostName, IsNarrowedByLowByteAndCutAt127Characters)
{
  Vst::String128 name{};
  const std::u16string text = u"\u0152EAPER"; // U+0152 keeps its low byte 0x52, 'R'
  std::copy(text.begin(), text.end(), name);
  EXPECT_EQ(vst3::NarrowHostName(name), "REAPER");

  Vst::String128 longName{};
  for (int i = 0; i < 127; ++i)
    longName[i] = u'x';
  longName[124] = u'r';
  longName[125] = u'e';
  longName[126] = u'a';
  const std::string narrow = vst3::NarrowHostName(longName);
  EXPECT_EQ(narrow.size(), 127u);
  EXPECT_EQ(narrow.substr(124), "rea");
}

} // namespace
} // namespace velquin
