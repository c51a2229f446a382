// The AAX wrapper driven directly, over a small recording plug-in instead of Velquin, so that
// every call the wrapper makes into the plug-in can be seen.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/aax/AAXDescription.h"
#include "framework/aax/IPlugAAX.h"
#include "framework/core/IPlugInstance.h"

using namespace velquin;
using namespace velquin::aax;

namespace {

constexpr int kTestParams = 3;
constexpr int kProTools = 2;

IPlugConfig TestConfig()
{
  IPlugConfig config;
  config.nParams = kTestParams;
  config.nPresets = 1;
  config.channelIOStr = "1-1 2-2";
  config.pluginName = "Tester";
  config.mfrName = "Acme";
  config.vendorVersion = 0x00010203;
  config.uniqueID = FourCC("TsT1");
  config.mfrID = FourCC("ACME");
  config.latency = 100;
  return config;
}

struct ParamCall
{
  int index;
  int source;
  int hostAtCall;
};

int gDestroyed = 0;

// Records parameter changes; hands a requested latency to the framework at the start of a block
// when the host is Pro Tools, and doubles the signal.
class RecordingPlug final : public IPlugInstance
{
public:
  explicit RecordingPlug(const InstanceInfo& info) : IPlugInstance(TestConfig(), info)
  {
    for (int i = 0; i < kTestParams; ++i)
      GetParam(i)->InitDouble(("p" + std::to_string(i)).c_str(), 0.0, 0.0, 10.0, 0.0);
  }
  ~RecordingPlug() override { ++gDestroyed; }

  void OnParamChange(int paramIdx, int source, int sampleOffset) override
  {
    calls.push_back({paramIdx, source, GetHost()});
  }
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    if (GetHost() == kProTools && requestedLatency != GetLatency())
      SetLatency(requestedLatency);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < nFrames; ++i)
        outputs[c][i] = 2.0 * inputs[c][i];
  }
  void OnIdle() override { ++idleTicks; }
  double GetGainReductionDb() override
  {
    ++gainReductionQueries;
    return -3.0;
  }

  std::vector<ParamCall> calls;
  int gainReductionQueries = 0;
  int requestedLatency = 100;
  int idleTicks = 0;
};

// Owns one reference to a wrapper instance.
class Instance
{
public:
  Instance() : mUnknown(IPlugAAX::Create())
  {
    EXPECT_NE(mUnknown, nullptr);
    mEffect = static_cast<AAX_CEffectParameters*>(mUnknown->QueryInterface(kAAXEffectParametersInterface));
    EXPECT_NE(mEffect, nullptr);
  }
  ~Instance()
  {
    if (mUnknown)
      mUnknown->Release();
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  AAX_CEffectParameters& Effect() { return *mEffect; }
  IACFUnknown& Unknown() { return *mUnknown; }
  RecordingPlug& Plug() { return static_cast<RecordingPlug&>(static_cast<IPlugAAX*>(mEffect)->Plug()); }
  void Forget() { mUnknown = nullptr; }

private:
  IACFUnknown* mUnknown;
  AAX_CEffectParameters* mEffect = nullptr;
};

} // namespace

namespace velquin {
IPlugInstance* MakePlug(const InstanceInfo& info)
{
  return new RecordingPlug(info);
}
} // namespace velquin

TEST(AAXWrapper, CreatesThePlugInForTheAAXFormat)
{
  Instance instance;
  EXPECT_EQ(instance.Plug().GetAPI(), kAPIAAX);
  EXPECT_STREQ(instance.Plug().GetAPIStr(), "AAX");
  EXPECT_EQ(instance.Unknown().QueryInterface("SomethingElse"), nullptr);
  EXPECT_EQ(instance.Unknown().QueryInterface(nullptr), nullptr);
}

TEST(AAXWrapper, EffectInitIdentifiesProToolsThenResetsEveryParameter)
{
  Instance instance;
  EXPECT_EQ(instance.Plug().GetHost(), kHostUninit);
  ASSERT_EQ(instance.Effect().EffectInit(), AAX_SUCCESS);

  EXPECT_EQ(instance.Plug().GetHost(), kProTools);
  EXPECT_EQ(instance.Plug().GetHostVersion(), 0u);
  const auto& calls = instance.Plug().calls;
  ASSERT_EQ(calls.size(), static_cast<size_t>(kTestParams));
  for (int i = 0; i < kTestParams; ++i)
  {
    EXPECT_EQ(calls[static_cast<size_t>(i)].index, i);
    EXPECT_EQ(calls[static_cast<size_t>(i)].source, kReset);
    // The host is known before the reset pass runs.
    EXPECT_EQ(calls[static_cast<size_t>(i)].hostAtCall, kProTools);
  }
}

TEST(AAXWrapper, EffectInitKeepsAHostThatIsAlreadyKnown)
{
  Instance instance;
  instance.Plug().SetHost("REAPER", 0x060000);
  ASSERT_EQ(instance.Effect().EffectInit(), AAX_SUCCESS);
  EXPECT_EQ(instance.Plug().GetHost(), 1);
  EXPECT_EQ(instance.Plug().GetHostVersion(), 0x060000u);
  EXPECT_EQ(instance.Plug().calls.size(), static_cast<size_t>(kTestParams));
}

TEST(AAXWrapper, NamesParametersByIndexAndTheMasterBypassLast)
{
  Instance instance;
  AAX_CEffectParameters& effect = instance.Effect();
  ASSERT_EQ(effect.GetNumberOfParameters(), kTestParams + 1);
  const std::vector<std::string> expected = {"0", "1", "2", "MasterBypassID"};
  for (int i = 0; i < kTestParams + 1; ++i)
  {
    char text[32];
    ASSERT_EQ(effect.GetParameterIdentifier(i, text, sizeof(text)), AAX_SUCCESS);
    EXPECT_EQ(text, expected[static_cast<size_t>(i)]);
  }
  char text[32];
  EXPECT_EQ(effect.GetParameterIdentifier(kTestParams + 1, text, sizeof(text)), AAX_ERROR_INDEX_OUT_OF_RANGE);
  EXPECT_EQ(effect.GetParameterIdentifier(-1, text, sizeof(text)), AAX_ERROR_INDEX_OUT_OF_RANGE);
  EXPECT_EQ(effect.GetParameterIdentifier(kTestParams, text, 14), AAX_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(effect.GetParameterIdentifier(0, nullptr, 0), AAX_ERROR_NULL_ARGUMENT);
}

TEST(AAXWrapper, HostParameterChangesReachThePlugInAsHostChanges)
{
  Instance instance;
  AAX_CEffectParameters& effect = instance.Effect();
  ASSERT_EQ(effect.SetParameterNormalizedValue("1", 0.25), AAX_SUCCESS);

  EXPECT_DOUBLE_EQ(instance.Plug().GetParam(1)->Value(), 2.5);
  ASSERT_EQ(instance.Plug().calls.size(), 1u);
  EXPECT_EQ(instance.Plug().calls[0].index, 1);
  EXPECT_EQ(instance.Plug().calls[0].source, kHost);
  double value = -1.0;
  ASSERT_EQ(effect.GetParameterNormalizedValue("1", &value), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(value, 0.25);
}

TEST(AAXWrapper, ClampsOutOfRangeValuesAndRefusesNonNumbers)
{
  Instance instance;
  AAX_CEffectParameters& effect = instance.Effect();
  EXPECT_EQ(effect.SetParameterNormalizedValue("0", 7.0), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(instance.Plug().GetParam(0)->Value(), 10.0);
  EXPECT_EQ(effect.SetParameterNormalizedValue("0", -3.0), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(instance.Plug().GetParam(0)->Value(), 0.0);

  EXPECT_EQ(effect.SetParameterNormalizedValue("0", std::numeric_limits<double>::quiet_NaN()), AAX_ERROR_INVALID_VALUE);
  EXPECT_EQ(effect.SetParameterNormalizedValue("0", std::numeric_limits<double>::infinity()), AAX_ERROR_INVALID_VALUE);
  EXPECT_DOUBLE_EQ(instance.Plug().GetParam(0)->Value(), 0.0);
  EXPECT_EQ(instance.Plug().calls.size(), 2u);
}

TEST(AAXWrapper, RefusesIdentifiersThatNameNoParameter)
{
  Instance instance;
  AAX_CEffectParameters& effect = instance.Effect();
  for (const char* identifier : {"3", "-1", "01", "+1", "1 ", " 1", "", "x", "99999999999", "masterbypassid"})
  {
    SCOPED_TRACE(identifier);
    EXPECT_EQ(effect.SetParameterNormalizedValue(identifier, 0.5), AAX_ERROR_UNKNOWN_PARAMETER);
    double value = 0.0;
    EXPECT_EQ(effect.GetParameterNormalizedValue(identifier, &value), AAX_ERROR_UNKNOWN_PARAMETER);
  }
  EXPECT_EQ(effect.SetParameterNormalizedValue(nullptr, 0.5), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(effect.GetParameterNormalizedValue("0", nullptr), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_TRUE(instance.Plug().calls.empty());
}

TEST(AAXWrapper, MasterBypassSwitchesTheProcessorBypass)
{
  Instance instance;
  AAX_CEffectParameters& effect = instance.Effect();
  ASSERT_EQ(effect.SetParameterNormalizedValue("MasterBypassID", 1.0), AAX_SUCCESS);
  EXPECT_TRUE(instance.Plug().GetBypassed());
  double value = 0.0;
  ASSERT_EQ(effect.GetParameterNormalizedValue("MasterBypassID", &value), AAX_SUCCESS);
  EXPECT_EQ(value, 1.0);
  ASSERT_EQ(effect.SetParameterNormalizedValue("MasterBypassID", 0.0), AAX_SUCCESS);
  EXPECT_FALSE(instance.Plug().GetBypassed());
  // The bypass is the framework's, not one of the plug-in's parameters.
  EXPECT_TRUE(instance.Plug().calls.empty());
}

TEST(AAXWrapper, ChunkCarriesTheStateIntoAnotherInstance)
{
  Instance source;
  ASSERT_EQ(source.Effect().SetParameterNormalizedValue("0", 0.5), AAX_SUCCESS);
  ASSERT_EQ(source.Effect().SetParameterNormalizedValue("2", 0.125), AAX_SUCCESS);
  uint32_t size = 0;
  ASSERT_EQ(source.Effect().GetChunkSize(&size), AAX_SUCCESS);
  // The chunk is the plug-in's own state alone, nothing of the wrapper around it.
  IByteChunk expected;
  source.Plug().SerializeState(expected);
  ASSERT_EQ(size, static_cast<uint32_t>(expected.Size()));
  std::vector<uint8_t> bytes(size);
  uint32_t written = 0;
  ASSERT_EQ(source.Effect().GetChunk(bytes.data(), size, &written), AAX_SUCCESS);
  ASSERT_EQ(written, size);
  EXPECT_EQ(0, std::memcmp(bytes.data(), expected.GetData(), size));

  Instance target;
  ASSERT_EQ(target.Effect().SetChunk(bytes.data(), size), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(target.Plug().GetParam(0)->Value(), 5.0);
  EXPECT_DOUBLE_EQ(target.Plug().GetParam(1)->Value(), 0.0);
  EXPECT_DOUBLE_EQ(target.Plug().GetParam(2)->Value(), 1.25);
  ASSERT_FALSE(target.Plug().calls.empty());
  EXPECT_EQ(target.Plug().calls.back().source, kPresetRecall);
}

TEST(AAXWrapper, GetChunkRefusesABufferThatIsTooSmall)
{
  Instance instance;
  uint32_t size = 0;
  ASSERT_EQ(instance.Effect().GetChunkSize(&size), AAX_SUCCESS);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> bytes(size, 0xAB);
  uint32_t written = 1234;
  EXPECT_EQ(instance.Effect().GetChunk(bytes.data(), size - 1, &written), AAX_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(written, 1234u);
  EXPECT_EQ(bytes[0], 0xAB);
  EXPECT_EQ(instance.Effect().GetChunk(nullptr, size, &written), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(instance.Effect().GetChunk(bytes.data(), size, nullptr), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(instance.Effect().GetChunkSize(nullptr), AAX_ERROR_NULL_ARGUMENT);
}

TEST(AAXWrapper, AChunkThePlugInRejectsChangesNothingAndIsReportedAsAFailure)
{
  Instance instance;
  ASSERT_EQ(instance.Effect().SetParameterNormalizedValue("0", 0.5), AAX_SUCCESS);
  instance.Plug().calls.clear();
  const uint8_t truncated[3] = {1, 2, 3};
  EXPECT_EQ(instance.Effect().SetChunk(truncated, sizeof(truncated)), AAX_ERROR_INVALID_VALUE);
  EXPECT_EQ(instance.Effect().SetChunk(nullptr, 0), AAX_ERROR_INVALID_VALUE);
  EXPECT_DOUBLE_EQ(instance.Plug().GetParam(0)->Value(), 5.0);
  EXPECT_TRUE(instance.Plug().calls.empty());
  // Bad arguments, and a chunk larger than any format takes, are refused before the plug-in
  // sees anything.
  EXPECT_EQ(instance.Effect().SetChunk(nullptr, 4), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(instance.Effect().SetChunk(truncated, 0x80000000u), AAX_ERROR_INVALID_VALUE);
  EXPECT_EQ(instance.Effect().SetChunk(truncated, static_cast<uint32_t>(kMaxStateBytes) + 1), AAX_ERROR_INVALID_VALUE);
  EXPECT_TRUE(instance.Plug().calls.empty());
}

TEST(AAXWrapper, LatencyReachesTheHostOnlyThroughTheBlockAfterTheChange)
{
  Instance instance;
  AAX_CEffectParameters& effect = instance.Effect();
  ASSERT_EQ(effect.EffectInit(), AAX_SUCCESS);
  ASSERT_EQ(effect.SetStreamFormat(48000.0, 64, 1), AAX_SUCCESS);
  EXPECT_EQ(effect.GetSignalLatency(), 100);

  instance.Plug().requestedLatency = 2400;
  effect.Idle();
  effect.Idle();
  EXPECT_EQ(instance.Plug().idleTicks, 2);
  EXPECT_EQ(effect.GetSignalLatency(), 100);

  std::vector<float> left(64, 0.0f), right(64, 0.0f);
  float* channels[2] = {left.data(), right.data()};
  ASSERT_EQ(effect.ProcessAudio(channels, channels, 64), AAX_SUCCESS);
  EXPECT_EQ(effect.GetSignalLatency(), 2400);
  EXPECT_EQ(instance.Plug().GetLatency(), 2400);
}

TEST(AAXWrapper, ProcessesTheChosenChannelConfigurationInPlace)
{
  struct Case
  {
    int configuration;
    int channels;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 2}})
  {
    SCOPED_TRACE(c.configuration);
    Instance instance;
    AAX_CEffectParameters& effect = instance.Effect();
    ASSERT_EQ(effect.SetStreamFormat(44100.0, 32, c.configuration), AAX_SUCCESS);
    EXPECT_EQ(instance.Plug().NInChansConnected(), c.channels);
    EXPECT_EQ(instance.Plug().NOutChansConnected(), c.channels);
    EXPECT_DOUBLE_EQ(instance.Plug().GetSampleRate(), 44100.0);

    // A block longer than announced is split by the framework, not refused.
    constexpr int kFrames = 100;
    std::vector<std::vector<float>> buffers(static_cast<size_t>(c.channels), std::vector<float>(kFrames));
    std::vector<float*> pointers;
    for (int ch = 0; ch < c.channels; ++ch)
    {
      for (int i = 0; i < kFrames; ++i)
        buffers[static_cast<size_t>(ch)][static_cast<size_t>(i)] = 0.001f * static_cast<float>(i + ch);
      pointers.push_back(buffers[static_cast<size_t>(ch)].data());
    }
    ASSERT_EQ(effect.ProcessAudio(pointers.data(), pointers.data(), kFrames), AAX_SUCCESS);
    for (int ch = 0; ch < c.channels; ++ch)
      for (int i = 0; i < kFrames; ++i)
        ASSERT_FLOAT_EQ(buffers[static_cast<size_t>(ch)][static_cast<size_t>(i)], 0.002f * static_cast<float>(i + ch));
  }
}

TEST(AAXWrapper, RefusesStreamFormatsItCannotRun)
{
  Instance instance;
  AAX_CEffectParameters& effect = instance.Effect();
  EXPECT_EQ(effect.SetStreamFormat(0.0, 64, 1), AAX_ERROR_INVALID_VALUE);
  EXPECT_EQ(effect.SetStreamFormat(std::numeric_limits<double>::quiet_NaN(), 64, 1), AAX_ERROR_INVALID_VALUE);
  EXPECT_EQ(effect.SetStreamFormat(48000.0, 0, 1), AAX_ERROR_INVALID_VALUE);
  EXPECT_EQ(effect.SetStreamFormat(48000.0, 64, 2), AAX_ERROR_INDEX_OUT_OF_RANGE);
  EXPECT_EQ(effect.SetStreamFormat(48000.0, 64, -1), AAX_ERROR_INDEX_OUT_OF_RANGE);
  EXPECT_EQ(effect.ProcessAudio(nullptr, nullptr, -1), AAX_ERROR_INVALID_VALUE);
  EXPECT_EQ(effect.ProcessAudio(nullptr, nullptr, 0), AAX_SUCCESS);
}

TEST(AAXWrapper, LastReleaseDestroysThePlugInThroughTheObjectBase)
{
  const int destroyedBefore = gDestroyed;
  const int32_t aliveBefore = CACFUnknown::LiveObjectCount();
  IACFUnknown* unknown = IPlugAAX::Create();
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(CACFUnknown::LiveObjectCount(), aliveBefore + 1);
  // The object base is not the start of the object: its release must still free the whole.
  EXPECT_NE(static_cast<void*>(unknown), unknown->QueryInterface(kAAXEffectParametersInterface));

  EXPECT_EQ(unknown->AddRef(), 2u);
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(gDestroyed, destroyedBefore);
  EXPECT_EQ(unknown->Release(), 0u);
  EXPECT_EQ(gDestroyed, destroyedBefore + 1);
  EXPECT_EQ(CACFUnknown::LiveObjectCount(), aliveBefore);
}

TEST(AAXWrapper, NeverAsksThePlugInForItsGainReduction)
{
  Instance instance;
  AAX_CEffectParameters& effect = instance.Effect();
  ASSERT_EQ(effect.EffectInit(), AAX_SUCCESS);
  ASSERT_EQ(effect.SetStreamFormat(48000.0, 32, 1), AAX_SUCCESS);
  std::vector<float> left(32, 0.25f), right(32, 0.25f);
  float* channels[2] = {left.data(), right.data()};
  ASSERT_EQ(effect.ProcessAudio(channels, channels, 32), AAX_SUCCESS);
  ASSERT_EQ(effect.SetParameterNormalizedValue("0", 0.5), AAX_SUCCESS);
  double value = 0.0;
  ASSERT_EQ(effect.GetParameterNormalizedValue("0", &value), AAX_SUCCESS);
  uint32_t size = 0;
  ASSERT_EQ(effect.GetChunkSize(&size), AAX_SUCCESS);
  effect.Idle();
  static_cast<void>(effect.GetSignalLatency());
  EXPECT_EQ(instance.Plug().gainReductionQueries, 0);
}
