// A stand-in AAX host: loads the built Velquin.aaxplugin as a host does, reads what the module
// describes, and drives instances only through the module's entry points and the objects they
// hand out.

#include <gtest/gtest.h>

#include "framework/platform/Module.h"
#include "tests/support/HostileStates.h"
#include "tests/support/ScopedDataHome.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/aax/AAXStandIn.h"
#include "framework/aax/AAX_CEffectParameters.h"
#include "framework/aax/IACFUnknown.h"

// The chunk of a saved preset comes from the plug-in's own preset writer, built in this process.
#include "core/Parameters.h"
#include "core/Velquin.h"
#include "presets/PresetLists.h"

using namespace velquin::aax;

namespace {

constexpr uint32_t FourChar(const char (&text)[5])
{
  return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

struct Module
{
  void* handle = nullptr;
  ACFStartupProc startup = nullptr;
  ACFShutdownProc shutdown = nullptr;
  ACFGetSDKVersionProc getSdkVersion = nullptr;
  ACFRegisterPluginProc registerPlugin = nullptr;
  ACFRegisterComponentProc registerComponent = nullptr;
  ACFGetClassFactoryProc getClassFactory = nullptr;
  ACFCanUnloadNowProc canUnloadNow = nullptr;
};

template <typename Proc>
Proc Lookup(void* handle, const char* name)
{
  return reinterpret_cast<Proc>(velquin::platform::ModuleSymbol(handle, name));
}

// One instance as the host holds it: the object base with the host's reference, and the
// effect interface borrowed from it.
struct HostedEffect
{
  IACFUnknown* unknown = nullptr;
  AAX_CEffectParameters* effect = nullptr;

  ~HostedEffect()
  {
    if (unknown)
      unknown->Release();
  }
};

class AAXBundle : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // Instances set up their data folder; keep it away from the real one, in a folder of this
    // suite's own.
    const std::filesystem::path root = VELQUIN_TEST_TMP;
    sTestFolder = (root / ("aax-bundle-" + velquin::test::UniqueSuffix())).string();
    std::filesystem::create_directories(sTestFolder);
    sDataHome = velquin::test::PointDataHomeAt(sTestFolder);

    const auto loaded = velquin::platform::OpenModule(VELQUIN_AAX_BUNDLE_BINARY);
    sModule.handle = loaded.handle;
    ASSERT_NE(sModule.handle, nullptr) << loaded.error;
    sModule.startup = Lookup<ACFStartupProc>(sModule.handle, "ACFStartup");
    sModule.shutdown = Lookup<ACFShutdownProc>(sModule.handle, "ACFShutdown");
    sModule.getSdkVersion = Lookup<ACFGetSDKVersionProc>(sModule.handle, "ACFGetSDKVersion");
    sModule.registerPlugin = Lookup<ACFRegisterPluginProc>(sModule.handle, "ACFRegisterPlugin");
    sModule.registerComponent = Lookup<ACFRegisterComponentProc>(sModule.handle, "ACFRegisterComponent");
    sModule.getClassFactory = Lookup<ACFGetClassFactoryProc>(sModule.handle, "ACFGetClassFactory");
    sModule.canUnloadNow = Lookup<ACFCanUnloadNowProc>(sModule.handle, "ACFCanUnloadNow");
  }

  static void TearDownTestSuite()
  {
    if (sModule.handle)
    {
      if (sModule.shutdown)
        sModule.shutdown();
      velquin::platform::CloseModule(sModule.handle);
    }
    sModule = Module{};
    std::error_code ignored;
    std::filesystem::remove_all(sTestFolder, ignored);
  }

  void SetUp() override
  {
    ASSERT_NE(sModule.handle, nullptr);
    ASSERT_NE(sModule.startup, nullptr);
    ASSERT_EQ(sModule.startup(nullptr), AAX_SUCCESS);
    ASSERT_EQ(sModule.registerPlugin(&mDescription), AAX_SUCCESS);
    ASSERT_NE(mDescription, nullptr);
  }

  // Creates and initialises an instance the way the host does before it uses one.
  void Create(HostedEffect& hosted)
  {
    AAX_CreateProc create = nullptr;
    ASSERT_EQ(sModule.getClassFactory(mDescription->effectIdentifier, &create), AAX_SUCCESS);
    ASSERT_NE(create, nullptr);
    hosted.unknown = create();
    ASSERT_NE(hosted.unknown, nullptr);
    hosted.effect = static_cast<AAX_CEffectParameters*>(hosted.unknown->QueryInterface(kAAXEffectParametersInterface));
    ASSERT_NE(hosted.effect, nullptr);
    ASSERT_EQ(hosted.effect->EffectInit(), AAX_SUCCESS);
  }

  // The state chunk of a preset that differs from the defaults only in "Look Ahead" "Long".
  static std::vector<uint8_t> LongLookAheadChunk()
  {
    const velquin::Velquin writer(velquin::InstanceInfo{velquin::kAPIAAX, nullptr});
    velquin::IPreset record;
    velquin::MakePresetRecord(writer, record, "Long look-ahead", {{velquin::kLookAhead, 1}});
    return std::vector<uint8_t>(record.mChunk.GetData(), record.mChunk.GetData() + record.mChunk.Size());
  }

  static Module sModule;
  static std::string sDataHome;
  static std::string sTestFolder;
  const AAX_SEffectDescription* mDescription = nullptr;
};

Module AAXBundle::sModule;
std::string AAXBundle::sDataHome;
std::string AAXBundle::sTestFolder;

// A stereo sine of the given amplitude, one buffer per channel.
std::vector<std::vector<float>> Sine(int frames, float amplitude, double sampleRate)
{
  std::vector<std::vector<float>> channels(2, std::vector<float>(static_cast<size_t>(frames)));
  for (int i = 0; i < frames; ++i)
  {
    const float value = amplitude * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / sampleRate));
    channels[0][static_cast<size_t>(i)] = value;
    channels[1][static_cast<size_t>(i)] = -value;
  }
  return channels;
}

} // namespace

TEST_F(AAXBundle, ExportsEveryEntryPoint)
{
  EXPECT_NE(sModule.startup, nullptr);
  EXPECT_NE(sModule.shutdown, nullptr);
  EXPECT_NE(sModule.getSdkVersion, nullptr);
  EXPECT_NE(sModule.registerPlugin, nullptr);
  EXPECT_NE(sModule.registerComponent, nullptr);
  EXPECT_NE(sModule.getClassFactory, nullptr);
  EXPECT_NE(sModule.canUnloadNow, nullptr);
  uint64_t version = 0;
  ASSERT_EQ(sModule.getSdkVersion(&version), AAX_SUCCESS);
  EXPECT_EQ(version, kAAXStandInVersion);
  EXPECT_EQ(sModule.getSdkVersion(nullptr), AAX_ERROR_NULL_ARGUMENT);
}

TEST_F(AAXBundle, DescribesVelquinToTheHost)
{
  const AAX_SEffectDescription& d = *mDescription;
  EXPECT_STREQ(d.effectIdentifier, "com.Corvanthe.aax.Velquin");
  EXPECT_STREQ(d.manufacturerName, "Corvanthe");
  EXPECT_STREQ(d.effectName, "Velquin");
  EXPECT_EQ(d.packageVersion, 0x0002010Fu);
  EXPECT_EQ(d.category, 2u);
  EXPECT_EQ(d.manufacturerId, FourChar("CRVN"));
  EXPECT_EQ(d.productId, FourChar("ZK57"));
  ASSERT_EQ(d.numChannelConfigurations, 2);
  const AAX_SChannelConfiguration& mono = d.channelConfigurations[0];
  const AAX_SChannelConfiguration& stereo = d.channelConfigurations[1];
  EXPECT_EQ(mono.inputChannels, 1);
  EXPECT_EQ(mono.outputChannels, 1);
  EXPECT_EQ(mono.nativeTypeId, FourChar("IEF1"));
  EXPECT_EQ(mono.audioSuiteTypeId, FourChar("IEA1"));
  EXPECT_EQ(stereo.inputChannels, 2);
  EXPECT_EQ(stereo.outputChannels, 2);
  EXPECT_EQ(stereo.nativeTypeId, FourChar("IEF2"));
  EXPECT_EQ(stereo.audioSuiteTypeId, FourChar("IEA2"));
  EXPECT_STREQ(d.midiNodeName, "Velquin Midi");
  EXPECT_EQ(d.latencySamples, 512);
  EXPECT_STREQ(d.masterBypass.identifier, "MasterBypassID");
  EXPECT_STREQ(d.masterBypass.name, "Master Bypass");
  EXPECT_STREQ(d.masterBypass.offText, "bypass");
  EXPECT_STREQ(d.masterBypass.onText, "on");
  EXPECT_STREQ(d.apiName, "AAX");
  EXPECT_NE(d.createEffect, nullptr);
}

TEST_F(AAXBundle, OffersOneComponentTheEffect)
{
  const char* classIdentifier = nullptr;
  ASSERT_EQ(sModule.registerComponent(0, &classIdentifier), AAX_SUCCESS);
  EXPECT_STREQ(classIdentifier, "com.Corvanthe.aax.Velquin");
  EXPECT_EQ(sModule.registerComponent(1, &classIdentifier), AAX_ERROR_INDEX_OUT_OF_RANGE);
  EXPECT_EQ(sModule.registerComponent(-1, &classIdentifier), AAX_ERROR_INDEX_OUT_OF_RANGE);

  AAX_CreateProc create = nullptr;
  EXPECT_EQ(sModule.getClassFactory("com.Corvanthe.aax.Other", &create), AAX_ERROR_UNKNOWN_CLASS);
  EXPECT_EQ(create, nullptr);
  ASSERT_EQ(sModule.getClassFactory("com.Corvanthe.aax.Velquin", &create), AAX_SUCCESS);
  EXPECT_EQ(create, mDescription->createEffect);
}

TEST_F(AAXBundle, RefusesRegistrationBeforeStartup)
{
  ASSERT_EQ(sModule.shutdown(), AAX_SUCCESS);
  const AAX_SEffectDescription* description = nullptr;
  EXPECT_EQ(sModule.registerPlugin(&description), AAX_ERROR_NOT_STARTED);
  const char* classIdentifier = nullptr;
  EXPECT_EQ(sModule.registerComponent(0, &classIdentifier), AAX_ERROR_NOT_STARTED);
  AAX_CreateProc create = nullptr;
  EXPECT_EQ(sModule.getClassFactory("com.Corvanthe.aax.Velquin", &create), AAX_ERROR_NOT_STARTED);
  ASSERT_EQ(sModule.startup(nullptr), AAX_SUCCESS);
  EXPECT_EQ(sModule.registerPlugin(&description), AAX_SUCCESS);
}

TEST_F(AAXBundle, InstanceShowsSixteenParametersAndTheMasterBypass)
{
  HostedEffect hosted;
  Create(hosted);
  ASSERT_EQ(hosted.effect->GetNumberOfParameters(), 17);
  char identifier[32];
  ASSERT_EQ(hosted.effect->GetParameterIdentifier(16, identifier, sizeof(identifier)), AAX_SUCCESS);
  EXPECT_STREQ(identifier, "MasterBypassID");
  EXPECT_EQ(hosted.unknown->QueryInterface("NoSuchInterface"), nullptr);
  // Before any stream format the host sees the latency of the description.
  EXPECT_EQ(hosted.effect->GetSignalLatency(), 512);
  // The instance keeps its default preset in the data folder's subfolder of its format.
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(sDataHome) / "Velquin" / "AAX"));
}

TEST_F(AAXBundle, ProcessesStereoAndMonoAudioInPlace)
{
  struct Case
  {
    int configuration;
    int channels;
  };
  for (const Case& c : {Case{1, 2}, Case{0, 1}})
  {
    SCOPED_TRACE(c.configuration);
    HostedEffect hosted;
    Create(hosted);
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 256;
    ASSERT_EQ(hosted.effect->SetStreamFormat(kRate, kBlock, c.configuration), AAX_SUCCESS);

    double energy = 0.0;
    for (int block = 0; block < 40; ++block)
    {
      auto audio = Sine(kBlock, 0.5f, kRate);
      float* pointers[2] = {audio[0].data(), audio[1].data()};
      ASSERT_EQ(hosted.effect->ProcessAudio(pointers, pointers, kBlock), AAX_SUCCESS);
      for (int ch = 0; ch < c.channels; ++ch)
        for (float sample : audio[static_cast<size_t>(ch)])
        {
          ASSERT_TRUE(std::isfinite(sample));
          // The default ceiling is 0 dBFS.
          ASSERT_LE(std::fabs(sample), 1.0f);
          energy += static_cast<double>(sample) * sample;
        }
    }
    // A half-scale sine passes below the ceiling: most of it comes out.
    EXPECT_GT(energy, 0.1 * 40 * kBlock * c.channels * 0.125);
  }
}

TEST_F(AAXBundle, KeepsProcessingWhenTheHostChangesRateAndBlockSize)
{
  HostedEffect hosted;
  Create(hosted);
  struct Format
  {
    double rate;
    int maxFrames;
    int frames; // what the host passes per block, up to and beyond the announced size
  };
  for (const Format& f : {Format{44100.0, 512, 512}, Format{96000.0, 64, 200}, Format{48000.0, 1024, 7}})
  {
    SCOPED_TRACE(f.rate);
    ASSERT_EQ(hosted.effect->SetStreamFormat(f.rate, f.maxFrames, 1), AAX_SUCCESS);
    for (int block = 0; block < 8; ++block)
    {
      auto audio = Sine(f.frames, 0.5f, f.rate);
      float* pointers[2] = {audio[0].data(), audio[1].data()};
      ASSERT_EQ(hosted.effect->ProcessAudio(pointers, pointers, f.frames), AAX_SUCCESS);
      for (const auto& channel : audio)
        for (float sample : channel)
          ASSERT_TRUE(std::isfinite(sample) && std::fabs(sample) <= 1.0f);
    }
  }
}

// The look-ahead ring holds 513 entries for "Short" and 2561 for "Long" at any rate, and delays
// by one entry less; at 1x that is the whole latency.
TEST_F(AAXBundle, ProToolsGetsALatencyChangeWithTheNextBlockAndNeverFromIdle)
{
  constexpr int32_t kShortLatency = 513 - 1;
  constexpr int32_t kLongLatency = 2561 - 1;
  constexpr int kBlock = 256;
  HostedEffect hosted;
  Create(hosted);
  ASSERT_EQ(hosted.effect->SetStreamFormat(48000.0, kBlock, 1), AAX_SUCCESS);
  std::vector<float> left(kBlock, 0.0f), right(kBlock, 0.0f);
  float* pointers[2] = {left.data(), right.data()};
  ASSERT_EQ(hosted.effect->ProcessAudio(pointers, pointers, kBlock), AAX_SUCCESS);
  ASSERT_EQ(hosted.effect->GetSignalLatency(), kShortLatency);

  const std::vector<uint8_t> chunk = LongLookAheadChunk();
  ASSERT_EQ(hosted.effect->SetChunk(chunk.data(), static_cast<uint32_t>(chunk.size())), AAX_SUCCESS);
  double lookAhead = 0.0;
  ASSERT_EQ(hosted.effect->GetParameterNormalizedValue("7", &lookAhead), AAX_SUCCESS);
  ASSERT_EQ(lookAhead, 1.0);

  // Neither the restore itself nor any amount of idle time hands the new latency over: the
  // instance knows its host as Pro Tools (an unidentified host would never get it, any other
  // host would get it from the idle time).
  for (int tick = 0; tick < 5; ++tick)
    hosted.effect->Idle();
  EXPECT_EQ(hosted.effect->GetSignalLatency(), kShortLatency);

  ASSERT_EQ(hosted.effect->ProcessAudio(pointers, pointers, kBlock), AAX_SUCCESS);
  EXPECT_EQ(hosted.effect->GetSignalLatency(), kLongLatency);
  hosted.effect->Idle();
  EXPECT_EQ(hosted.effect->GetSignalLatency(), kLongLatency);
}

TEST_F(AAXBundle, ChunkRestoresTheStateIntoANewInstance)
{
  HostedEffect source;
  Create(source);
  // "Gain" (3) at half travel and "Ceiling" (8) at a quarter: both automatable.
  ASSERT_EQ(source.effect->SetParameterNormalizedValue("3", 0.5), AAX_SUCCESS);
  ASSERT_EQ(source.effect->SetParameterNormalizedValue("8", 0.25), AAX_SUCCESS);
  std::vector<double> saved(16);
  for (int i = 0; i < 16; ++i)
    ASSERT_EQ(source.effect->GetParameterNormalizedValue(std::to_string(i).c_str(), &saved[static_cast<size_t>(i)]),
              AAX_SUCCESS);

  uint32_t size = 0;
  ASSERT_EQ(source.effect->GetChunkSize(&size), AAX_SUCCESS);
  std::vector<uint8_t> chunk(size);
  uint32_t written = 0;
  ASSERT_EQ(source.effect->GetChunk(chunk.data(), size, &written), AAX_SUCCESS);
  ASSERT_EQ(written, size);

  HostedEffect target;
  Create(target);
  ASSERT_EQ(target.effect->SetChunk(chunk.data(), size), AAX_SUCCESS);
  for (int i = 0; i < 16; ++i)
  {
    SCOPED_TRACE(i);
    double value = -1.0;
    ASSERT_EQ(target.effect->GetParameterNormalizedValue(std::to_string(i).c_str(), &value), AAX_SUCCESS);
    EXPECT_NEAR(value, saved[static_cast<size_t>(i)], 1e-6);
  }
  double gain = 0.0;
  ASSERT_EQ(target.effect->GetParameterNormalizedValue("3", &gain), AAX_SUCCESS);
  EXPECT_NEAR(gain, 0.5, 1e-6);
}

std::vector<double> Settings(AAX_CEffectParameters& effect)
{
  std::vector<double> values(16, -1.0);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(effect.GetParameterNormalizedValue(std::to_string(i).c_str(), &values[static_cast<size_t>(i)]), AAX_SUCCESS);
  return values;
}

// A broken project hands over chunks that are cut short, malformed, another plug-in's, nested
// tens of thousands of levels deep or far too large: each is refused, and the settings stay.
TEST_F(AAXBundle, EveryMalformedChunkIsRefusedAndTheSettingsStay)
{
  HostedEffect hosted;
  Create(hosted);
  ASSERT_EQ(hosted.effect->SetParameterNormalizedValue("3", 0.25), AAX_SUCCESS);
  uint32_t size = 0;
  ASSERT_EQ(hosted.effect->GetChunkSize(&size), AAX_SUCCESS);
  velquin::test::Bytes good(size);
  ASSERT_EQ(hosted.effect->GetChunk(good.data(), size, &size), AAX_SUCCESS);
  ASSERT_EQ(hosted.effect->SetParameterNormalizedValue("3", 0.5), AAX_SUCCESS);
  const std::vector<double> before = Settings(*hosted.effect);

  for (const velquin::test::HostileState& state : velquin::test::HostileStates(good))
  {
    EXPECT_EQ(hosted.effect->SetChunk(state.pluginState.data(), static_cast<uint32_t>(state.pluginState.size())),
              AAX_ERROR_INVALID_VALUE)
      << state.what;
    EXPECT_EQ(Settings(*hosted.effect), before) << state.what;
  }
  ASSERT_EQ(hosted.effect->SetChunk(good.data(), static_cast<uint32_t>(good.size())), AAX_SUCCESS);
  double gain = 0.0;
  ASSERT_EQ(hosted.effect->GetParameterNormalizedValue("3", &gain), AAX_SUCCESS);
  EXPECT_NEAR(gain, 0.25, 1e-6);
}

// The default preset is read while an instance is made: a deep one must not take the host down.
TEST_F(AAXBundle, ADeepDefaultPresetIsPassedOverWhenAnInstanceIsMade)
{
  const std::string text = velquin::test::TextOf(LongLookAheadChunk());
  const std::filesystem::path file = std::filesystem::u8path(sDataHome) / "Velquin" / "AAX" / "default.qvs";
  std::filesystem::create_directories(file.parent_path());
  auto lookAheadOfANewInstance = [&](const std::string& defaultPreset) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << defaultPreset;
    HostedEffect hosted;
    Create(hosted);
    double lookAhead = -1.0;
    EXPECT_EQ(hosted.effect->GetParameterNormalizedValue("7", &lookAhead), AAX_SUCCESS);
    return lookAhead;
  };
  EXPECT_EQ(lookAheadOfANewInstance(text), 1.0) << "a sound default preset applies";
  EXPECT_EQ(lookAheadOfANewInstance(velquin::test::NestedAfterFirstParam(text)), 0.0);
  std::filesystem::remove(file);
}

TEST_F(AAXBundle, ReleasingTheLastReferenceDestroysTheInstance)
{
  ASSERT_EQ(sModule.canUnloadNow(), AAX_SUCCESS);
  {
    HostedEffect hosted;
    Create(hosted);
    EXPECT_EQ(sModule.canUnloadNow(), AAX_ERROR_OBJECTS_ALIVE);
    EXPECT_EQ(hosted.unknown->AddRef(), 2u);
    EXPECT_EQ(hosted.unknown->Release(), 1u);
    EXPECT_EQ(sModule.canUnloadNow(), AAX_ERROR_OBJECTS_ALIVE);
    EXPECT_EQ(hosted.unknown->Release(), 0u);
    hosted.unknown = nullptr;
  }
  // Nothing of the instance is left; the sanitizer pass checks that nothing leaked.
  EXPECT_EQ(sModule.canUnloadNow(), AAX_SUCCESS);
}
