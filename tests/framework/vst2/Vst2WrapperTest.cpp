// The VST2 wrapper driven in-process through its effect record, with a test plug-in behind it
// and a recording host in front: every request a host makes, and what the host is told.

#include "framework/vst2/IPlugVST2.h"
#include "tests/framework/vst2/TestPlug.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace velquin {
namespace {

using test::TestPlug;
using ::testing::ElementsAre;
using vst2::EffectOpcode;
using vst2::HostOpcode;

// Answers like a host and records what the plug-in tells it.
struct FakeHost
{
  std::string product = "Test Host";
  std::intptr_t vendorVersion = 10000;
  int productRequests = 0;
  int versionRequests = 0;
  int needIdleRequests = 0;
  std::vector<std::string> calls;
  std::function<void(vst2::Effect*)> onIoChanged;

  static std::intptr_t Callback(vst2::Effect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                void* ptr, float opt)
  {
    if (!effect || !effect->hostReserved)
      return opcode == static_cast<std::int32_t>(HostOpcode::Version) ? vst2::kInterfaceVersion : 0;
    FakeHost& host = *reinterpret_cast<FakeHost*>(effect->hostReserved);
    switch (static_cast<HostOpcode>(opcode))
    {
    case HostOpcode::GetProductString:
      ++host.productRequests;
      std::snprintf(static_cast<char*>(ptr), 64, "%s", host.product.c_str());
      return 1;
    case HostOpcode::GetVendorVersion:
      ++host.versionRequests;
      return host.vendorVersion;
    case HostOpcode::NeedIdle:
      ++host.needIdleRequests;
      return 1;
    case HostOpcode::Automate:
      host.calls.push_back("automate " + std::to_string(index) + " " + std::to_string(opt));
      return 1;
    case HostOpcode::BeginEdit:
      host.calls.push_back("begin " + std::to_string(index));
      return 1;
    case HostOpcode::EndEdit:
      host.calls.push_back("end " + std::to_string(index));
      return 1;
    case HostOpcode::UpdateDisplay:
      host.calls.push_back("update display");
      return 1;
    case HostOpcode::IoChanged:
      host.calls.push_back("io changed, delay " + std::to_string(effect->initialDelay));
      if (host.onIoChanged)
        host.onIoChanged(effect);
      return 1;
    case HostOpcode::SizeWindow:
      host.calls.push_back("size window " + std::to_string(index) + "x" + std::to_string(value));
      return 1;
    default:
      return 0;
    }
  }
};

// One wrapped test plug-in, created as the entry point would and closed through the record.
class Vst2Wrapper : public ::testing::Test
{
protected:
  void Create(const IPlugConfig& config = test::TestPlugConfig(), bool hasUISetting = true)
  {
    auto owned = std::make_unique<TestPlug>(config, hasUISetting);
    plug = owned.get();
    auto* wrapper = new IPlugVST2(std::move(owned), &FakeHost::Callback);
    effect = wrapper->GetEffect();
    effect->hostReserved = reinterpret_cast<std::intptr_t>(&host);
  }
  void SetUp() override { Create(); }
  void TearDown() override { Close(); }
  void Close()
  {
    if (effect)
      Dispatch(EffectOpcode::Close);
    effect = nullptr;
  }

  std::intptr_t Dispatch(EffectOpcode opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                         float opt = 0.0f)
  {
    return effect->dispatcher(effect, static_cast<std::int32_t>(opcode), index, value, ptr, opt);
  }
  std::string Text(EffectOpcode opcode, std::int32_t index = 0)
  {
    char text[256] = {};
    Dispatch(opcode, index, 0, text);
    return text;
  }
  std::intptr_t CanDo(const char* text) { return Dispatch(EffectOpcode::CanDo, 0, 0, const_cast<char*>(text)); }
  std::vector<std::uint8_t> GetChunk(bool programForm)
  {
    void* data = nullptr;
    const std::intptr_t size = Dispatch(EffectOpcode::GetChunk, programForm ? 1 : 0, 0, &data);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return size > 0 && bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>{};
  }
  std::intptr_t SetChunk(std::vector<std::uint8_t> bytes, bool programForm)
  {
    return Dispatch(EffectOpcode::SetChunk, programForm ? 1 : 0, std::intptr_t(bytes.size()), bytes.data());
  }
  void Resume(float rate, std::intptr_t block)
  {
    Dispatch(EffectOpcode::SetSampleRate, 0, 0, nullptr, rate);
    Dispatch(EffectOpcode::SetBlockSize, 0, block);
    Dispatch(EffectOpcode::MainsChanged, 0, 1);
  }

  FakeHost host;
  TestPlug* plug = nullptr;
  vst2::Effect* effect = nullptr;
};

TEST_F(Vst2Wrapper, RecordDescribesThePlugin)
{
  EXPECT_EQ(effect->magic, vst2::kEffectMagic);
  EXPECT_EQ(effect->numParams, 3);
  EXPECT_EQ(effect->numPrograms, 1);
  EXPECT_EQ(effect->numInputs, 2);
  EXPECT_EQ(effect->numOutputs, 2);
  EXPECT_EQ(effect->initialDelay, 100);
  EXPECT_EQ(effect->uniqueId, FourCC("TstP"));
  EXPECT_EQ(effect->version, 0x00010203);
  const std::int32_t expectedFlags = vst2::EffectFlags::kHasEditor | vst2::EffectFlags::kCanReplacing |
                                     vst2::EffectFlags::kCanDoubleReplacing | vst2::EffectFlags::kProgramChunks;
  EXPECT_EQ(effect->flags, expectedFlags);
  EXPECT_NE(effect->processReplacing, nullptr);
  EXPECT_NE(effect->processDoubleReplacing, nullptr);
  EXPECT_EQ(effect->processAccumulating, nullptr);
}

TEST_F(Vst2Wrapper, HasEditorBitFollowsTheSettingFromTheNextRequestOnLeavingOtherFlags)
{
  const std::int32_t before = effect->flags;
  plug->SetHasUI(false);
  EXPECT_EQ(effect->flags, before) << "the record changes only when the host asks something";
  Dispatch(EffectOpcode::GetVstVersion);
  EXPECT_EQ(effect->flags, before & ~vst2::EffectFlags::kHasEditor);
  vst2::EditorRect* rect = nullptr;
  EXPECT_EQ(Dispatch(EffectOpcode::EditGetRect, 0, 0, &rect), 0);
  plug->SetHasUI(true);
  Dispatch(EffectOpcode::Open);
  EXPECT_EQ(effect->flags, before);
}

TEST_F(Vst2Wrapper, EditorSwitchedOffDuringConstructionShowsFromTheFirstRequest)
{
  Close();
  Create(test::TestPlugConfig(), false);
  const std::int32_t atCreation = effect->flags;
  EXPECT_EQ(atCreation & vst2::EffectFlags::kHasEditor, vst2::EffectFlags::kHasEditor) << "from the configuration";
  Dispatch(EffectOpcode::Open);
  EXPECT_EQ(effect->flags, atCreation & ~vst2::EffectFlags::kHasEditor);
}

TEST_F(Vst2Wrapper, EditorRectHasTheEditorSize)
{
  vst2::EditorRect* rect = nullptr;
  ASSERT_EQ(Dispatch(EffectOpcode::EditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->right, 400);
  EXPECT_EQ(rect->bottom, 300);
}

struct IdentificationCase
{
  const char* product;
  std::intptr_t vendorVersion;
  int hostId;
  unsigned packedVersion;
};

void PrintTo(const IdentificationCase& c, std::ostream* os)
{
  *os << '"' << c.product << "\" " << c.vendorVersion;
}

class HostIdentification : public Vst2Wrapper, public ::testing::WithParamInterface<IdentificationCase>
{};

TEST_P(HostIdentification, OpenIdentifiesTheHostByProductAndPacksItsVersion)
{
  const auto& c = GetParam();
  host.product = c.product;
  host.vendorVersion = c.vendorVersion;
  EXPECT_EQ(plug->GetHost(), kHostUninit);
  Dispatch(EffectOpcode::Open);
  EXPECT_EQ(plug->GetHost(), c.hostId);
  EXPECT_EQ(plug->GetHostVersion(), c.packedVersion);
  EXPECT_EQ(host.productRequests, 1);
  EXPECT_EQ(host.versionRequests, c.product[0] ? 1 : 0) << "no version is asked of a host without a name";
}

INSTANTIATE_TEST_SUITE_P(
  Hosts, HostIdentification,
  ::testing::Values(IdentificationCase{"REAPER", 60290, 1, 6u << 16 | 2u << 8 | 90u},
                    IdentificationCase{"Ableton Live", 0, 9, 0u},
                    IdentificationCase{"Ableton Live 11", 110104, 9, 11u << 16 | 1u << 8 | 4u},
                    IdentificationCase{"VST Live", 10000, 57, 1u << 16},
                    IdentificationCase{"Some Other Host", 12345, 0, 1u << 16 | 23u << 8 | 45u},
                    IdentificationCase{"", 5, 0, 0u}),
  [](const auto& info) {
    std::string name = std::string("Product_") + info.param.product + "_" + std::to_string(info.param.vendorVersion);
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch)))
        ch = '_';
    return name;
  });

TEST_F(Vst2Wrapper, IdentifiesOnceButRunsTheResetPassAtEveryOpenAndAsksForIdleTime)
{
  host.product = "REAPER";
  Dispatch(EffectOpcode::Open);
  host.product = "Cubase";
  Dispatch(EffectOpcode::Open);
  EXPECT_EQ(plug->GetHost(), 1);
  EXPECT_EQ(host.productRequests, 1);
  EXPECT_THAT(plug->changes, ElementsAre(std::pair(0, int(kReset)), std::pair(1, int(kReset)),
                                         std::pair(2, int(kReset)), std::pair(0, int(kReset)),
                                         std::pair(1, int(kReset)), std::pair(2, int(kReset))));
  EXPECT_GE(host.needIdleRequests, 1);
}

TEST_F(Vst2Wrapper, HostsThatMishandleMoreThanTwoChannelsSeeAtMostTwo)
{
  const struct
  {
    const char* product;
    int channels;
  } cases[] = {{"Forte", 2}, {"Adobe Audition", 2}, {"Orion", 2}, {"SAWStudio", 2}, {"REAPER", 4}};
  for (const auto& c : cases)
  {
    Close();
    Create(test::TestPlugConfig("1-1 2-2 4-4"));
    host.product = c.product;
    EXPECT_EQ(effect->numInputs, 4);
    Dispatch(EffectOpcode::Open);
    EXPECT_EQ(effect->numInputs, c.channels) << c.product;
    EXPECT_EQ(effect->numOutputs, c.channels) << c.product;
  }
}

TEST_F(Vst2Wrapper, ParametersAreNamedLabelledDisplayedAndMarkedForAutomation)
{
  EXPECT_EQ(Text(EffectOpcode::GetParamName, 0), "Level");
  EXPECT_EQ(Text(EffectOpcode::GetParamLabel, 0), "x");
  EXPECT_EQ(Text(EffectOpcode::GetParamDisplay, 0), "0.50");
  EXPECT_EQ(Text(EffectOpcode::GetParamDisplay, 1), "A");
  EXPECT_EQ(Text(EffectOpcode::GetParamDisplay, 2), "10");
  EXPECT_EQ(Dispatch(EffectOpcode::CanBeAutomated, 0), 1);
  EXPECT_EQ(Dispatch(EffectOpcode::CanBeAutomated, 1), 0);
  EXPECT_EQ(Dispatch(EffectOpcode::GetParamName, 3), 0) << "no fourth parameter";
  EXPECT_EQ(Dispatch(EffectOpcode::CanBeAutomated, -1), 0);
}

TEST_F(Vst2Wrapper, HostSetsAndGetsNormalisedValuesAndThePluginHearsOfIt)
{
  effect->setParameter(effect, 2, 0.25f);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 0.25f);
  EXPECT_EQ(Text(EffectOpcode::GetParamDisplay, 2), "25");
  effect->setParameter(effect, 0, 7.0f);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 1.0f) << "clamped to the normalised range";
  effect->setParameter(effect, 9, 0.5f);
  EXPECT_EQ(effect->getParameter(effect, 9), 0.0f);
  EXPECT_THAT(plug->changes, ElementsAre(std::pair(2, int(kHost)), std::pair(0, int(kHost))));
}

TEST_F(Vst2Wrapper, AHostSendingBackTheFloatItReadKeepsTheValueExactly)
{
  // 33.3 % has no float of its own: normalized 0.333 comes back as 33.29999... when widened.
  plug->GetParam(TestPlug::kSize)->Set(33.3);
  ASSERT_NE(static_cast<double>(effect->getParameter(effect, TestPlug::kSize)) * 100.0, 33.3);
  effect->setParameter(effect, TestPlug::kSize, effect->getParameter(effect, TestPlug::kSize));
  EXPECT_EQ(plug->GetParam(TestPlug::kSize)->Value(), 33.3);
  EXPECT_THAT(plug->changes, ElementsAre(std::pair(int(TestPlug::kSize), int(kHost)))) << "still a host change";

  effect->setParameter(effect, TestPlug::kSize, 0.25f);
  EXPECT_EQ(plug->GetParam(TestPlug::kSize)->Value(), 25.0) << "any other value is applied";
}

TEST_F(Vst2Wrapper, TextsFromTheHostAreParsedAsDisplayTextsOrNumbers)
{
  // A choice the host may change, for the display texts.
  plug->GetParam(TestPlug::kMode)->InitEnum("Mode", 0, 2, "", IParam::kFlagsNone, "", {"A", "B"});
  EXPECT_EQ(Dispatch(EffectOpcode::String2Parameter, 1, 0, nullptr), 1) << "conversion is offered";
  char mode[] = "B";
  EXPECT_EQ(Dispatch(EffectOpcode::String2Parameter, 1, 0, mode), 1);
  EXPECT_EQ(plug->GetParam(1)->Int(), 1);
  char size[] = "40";
  EXPECT_EQ(Dispatch(EffectOpcode::String2Parameter, 2, 0, size), 1);
  EXPECT_DOUBLE_EQ(plug->GetParam(2)->Value(), 40.0);
  char tooBig[] = "400";
  EXPECT_EQ(Dispatch(EffectOpcode::String2Parameter, 2, 0, tooBig), 1);
  EXPECT_DOUBLE_EQ(plug->GetParam(2)->Value(), 100.0) << "clamped to the range";
  char garbage[] = "loud";
  EXPECT_EQ(Dispatch(EffectOpcode::String2Parameter, 2, 0, garbage), 0);
  EXPECT_DOUBLE_EQ(plug->GetParam(2)->Value(), 100.0);
  EXPECT_EQ(Dispatch(EffectOpcode::String2Parameter, 5, 0, size), 0);
  EXPECT_THAT(plug->changes, ElementsAre(std::pair(1, int(kHost)), std::pair(2, int(kHost)), std::pair(2, int(kHost))));
}

TEST_F(Vst2Wrapper, ParameterThatCannotBeAutomatedKeepsItsValueAgainstTheHostButFollowsTheEditor)
{
  ASSERT_EQ(Dispatch(EffectOpcode::CanBeAutomated, TestPlug::kMode), 0);
  effect->setParameter(effect, TestPlug::kMode, 1.0f);
  char b[] = "B";
  EXPECT_EQ(Dispatch(EffectOpcode::String2Parameter, TestPlug::kMode, 0, b), 0) << "the text is not taken";
  EXPECT_EQ(effect->getParameter(effect, TestPlug::kMode), 0.0f);
  EXPECT_EQ(Text(EffectOpcode::GetParamDisplay, TestPlug::kMode), "A");
  EXPECT_TRUE(plug->changes.empty());
  const std::vector<std::uint8_t> unchanged = GetChunk(true);

  plug->SendParameterValueFromUI(TestPlug::kMode, 1.0);
  EXPECT_EQ(effect->getParameter(effect, TestPlug::kMode), 1.0f);
  EXPECT_EQ(Text(EffectOpcode::GetParamDisplay, TestPlug::kMode), "B");
  EXPECT_THAT(plug->changes, ElementsAre(std::pair(int(TestPlug::kMode), int(kUI))));
  const std::vector<std::uint8_t> edited = GetChunk(true);

  // Each program chunk brings back exactly what was heard when it was taken.
  ASSERT_EQ(SetChunk(unchanged, true), 1);
  EXPECT_EQ(Text(EffectOpcode::GetParamDisplay, TestPlug::kMode), "A");
  ASSERT_EQ(SetChunk(edited, true), 1);
  EXPECT_EQ(Text(EffectOpcode::GetParamDisplay, TestPlug::kMode), "B");
}

TEST_F(Vst2Wrapper, TheOneProgramHasANameTheHostCanReadAndChange)
{
  EXPECT_EQ(Dispatch(EffectOpcode::GetProgram), 0);
  EXPECT_EQ(Text(EffectOpcode::GetProgramName), "Init");
  EXPECT_EQ(Text(EffectOpcode::GetProgramNameIndexed, 0), "Init");
  EXPECT_EQ(Dispatch(EffectOpcode::GetProgramNameIndexed, 1), 0);
  char name[] = "A program name well past the twenty-four bytes";
  Dispatch(EffectOpcode::SetProgramName, 0, 0, name);
  EXPECT_EQ(Text(EffectOpcode::GetProgramName), std::string(name).substr(0, vst2::kProgramNameSize - 1));
  Dispatch(EffectOpcode::SetProgram, 0, 5);
  EXPECT_EQ(Dispatch(EffectOpcode::GetProgram), 0) << "there is no program 5";
}

TEST_F(Vst2Wrapper, ProgramChunkCarriesTheHeaderAndRestoresAnotherInstance)
{
  effect->setParameter(effect, 0, 0.75f);
  effect->setParameter(effect, 2, 0.4f);
  const auto chunk = GetChunk(true);
  ASSERT_GE(chunk.size(), 8u);
  const std::vector<std::uint8_t> header(chunk.begin(), chunk.begin() + 8);
  EXPECT_THAT(header, ElementsAre(0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00)) << "little-endian words";

  Close();
  Create();
  EXPECT_EQ(SetChunk(chunk, true), 1);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.75f);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 0.4f);
  EXPECT_EQ(plug->changes.back().second, int(kPresetRecall));

  // The same state without our header is read from its first byte.
  Close();
  Create();
  EXPECT_EQ(SetChunk(std::vector<std::uint8_t>(chunk.begin() + 8, chunk.end()), true), 1);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 0.4f);
}

TEST_F(Vst2Wrapper, MalformedChunksAreRefusedAndChangeNothing)
{
  const auto good = GetChunk(true);
  effect->setParameter(effect, 2, 0.9f);
  const std::vector<std::vector<std::uint8_t>> bad = {
    {0x74, 0x66, 0x66, 0x70, 0x00},                               // our header, cut short
    std::vector<std::uint8_t>(good.begin(), good.end() - 1),      // state cut short
  };
  for (const auto& bytes : bad)
  {
    EXPECT_EQ(SetChunk(bytes, true), 0);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 0.9f);
  }
  EXPECT_EQ(Dispatch(EffectOpcode::SetChunk, 1, 0, nullptr), 0);
  EXPECT_EQ(Dispatch(EffectOpcode::SetChunk, 1, -4, const_cast<std::uint8_t*>(good.data())), 0);
  // Larger than any format takes: refused before a byte of it is read.
  EXPECT_EQ(Dispatch(EffectOpcode::SetChunk, 1, std::intptr_t(kMaxStateBytes) + 1, const_cast<std::uint8_t*>(good.data())), 0);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 0.9f);
}

TEST_F(Vst2Wrapper, BankChunkHoldsTheSlotWithTheCurrentStateAndRestoresIt)
{
  effect->setParameter(effect, 2, 0.6f);
  char name[] = "Bank Slot";
  Dispatch(EffectOpcode::SetProgramName, 0, 0, name);
  const auto bank = GetChunk(false);

  Close();
  Create();
  EXPECT_EQ(SetChunk(bank, false), 1);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 0.6f) << "what the user had set when the bank was saved";
  EXPECT_EQ(Text(EffectOpcode::GetProgramName), "Bank Slot");

  // A bank whose slot state is cut short is refused whole, the slot's name included.
  char other[] = "Other";
  Dispatch(EffectOpcode::SetProgramName, 0, 0, other);
  EXPECT_EQ(SetChunk(std::vector<std::uint8_t>(bank.begin(), bank.begin() + 12), false), 0);
  EXPECT_EQ(SetChunk(std::vector<std::uint8_t>(bank.begin(), bank.end() - 1), false), 0);
  EXPECT_EQ(Text(EffectOpcode::GetProgramName), "Other");
}

struct CanDoCase
{
  const char* text;
  std::intptr_t answer;
};

void PrintTo(const CanDoCase& c, std::ostream* os)
{
  *os << '"' << c.text << '"';
}

class Vst2CanDo : public Vst2Wrapper, public ::testing::WithParamInterface<CanDoCase>
{};

TEST_P(Vst2CanDo, AnswersTheFrameworkTextsExactly)
{
  EXPECT_EQ(CanDo(GetParam().text), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Texts, Vst2CanDo,
                         ::testing::Values(CanDoCase{"receiveVstTimeInfo", 1}, CanDoCase{"bypass", 1},
                                           CanDoCase{"hasCockosExtensions", vst2::kCockosExtensionsAnswer},
                                           CanDoCase{"hasCockosViewAsConfig", vst2::kCockosExtensionsAnswer},
                                           CanDoCase{"wantsChannelCountNotifications", 1},
                                           CanDoCase{"supportsGainReductionInfo", 1},
                                           CanDoCase{"SupportsGainReductionInfo", 0},
                                           CanDoCase{"receiveVstEvents", 0}, CanDoCase{"receiveVstMidiEvent", 0},
                                           CanDoCase{"sendVstEvents", 0}, CanDoCase{"sendVstMidiEvent", 0},
                                           CanDoCase{"", 0}),
                         [](const auto& info) {
                           std::string name = info.param.text[0] ? info.param.text : "Empty";
                           return name;
                         });

TEST_F(Vst2Wrapper, GainReductionRequestWritesTheFigureAsAFloat)
{
  float reported = 99.0f;
  const struct
  {
    double figureDb;
  } cases[] = {{-3.25}, {-144.0}, {0.0}, {-6.0205999132796239}};
  for (const auto& c : cases)
  {
    plug->gainReductionDb = c.figureDb;
    EXPECT_EQ(Dispatch(EffectOpcode::VendorSpecific, vst2::kGainReductionVendor, vst2::kGainReductionQuery, &reported), 1);
    EXPECT_EQ(reported, static_cast<float>(c.figureDb));
  }
}

TEST_F(Vst2Wrapper, GainReductionWhileBypassedIsZero)
{
  plug->gainReductionDb = -8.0;
  EXPECT_EQ(Dispatch(EffectOpcode::SetBypass, 0, 1), 1);
  EXPECT_TRUE(plug->GetBypassed());
  float reported = 99.0f;
  EXPECT_EQ(Dispatch(EffectOpcode::VendorSpecific, vst2::kGainReductionVendor, vst2::kGainReductionQuery, &reported), 1);
  EXPECT_EQ(reported, 0.0f);
  Dispatch(EffectOpcode::SetBypass, 0, 0);
  EXPECT_FALSE(plug->GetBypassed());
}

TEST_F(Vst2Wrapper, OtherVendorRequestsAreAnsweredZeroAndWriteNothing)
{
  plug->gainReductionDb = -8.0;
  float untouched = 99.0f;
  EXPECT_EQ(Dispatch(EffectOpcode::VendorSpecific, vst2::kGainReductionVendor, 0, &untouched), 0);
  EXPECT_EQ(Dispatch(EffectOpcode::VendorSpecific, vst2::kGainReductionVendor, vst2::kGainReductionQuery + 1,
                     &untouched),
            0);
  EXPECT_EQ(Dispatch(EffectOpcode::VendorSpecific, vst2::FourCharCode("Othr"), vst2::kGainReductionQuery, &untouched),
            0);
  EXPECT_EQ(untouched, 99.0f);
  EXPECT_EQ(Dispatch(EffectOpcode::VendorSpecific, vst2::kGainReductionVendor, vst2::kGainReductionQuery, nullptr), 0);
}

TEST_F(Vst2Wrapper, DescribesItselfAsAMasteringEffectWithItsNamesAndVersion)
{
  EXPECT_EQ(Dispatch(EffectOpcode::GetPlugCategory), static_cast<std::intptr_t>(vst2::PlugCategory::Mastering));
  EXPECT_EQ(Text(EffectOpcode::GetEffectName), "Test Plug");
  EXPECT_EQ(Text(EffectOpcode::GetVendorString), "Test Maker");
  EXPECT_EQ(Text(EffectOpcode::GetProductString), "Test Plug Product");
  EXPECT_EQ(Dispatch(EffectOpcode::GetVendorVersion), 0x00010203);
  EXPECT_EQ(Dispatch(EffectOpcode::GetVstVersion), 2400);
  EXPECT_EQ(Dispatch(EffectOpcode::GetTailSize), 100) << "the look-ahead delay empties after the input stops";
  EXPECT_EQ(Dispatch(EffectOpcode::GetNumMidiInputChannels), 0);
}

TEST_F(Vst2Wrapper, AcceptsOnlySpeakerArrangementsOfAChannelConfiguration)
{
  const struct
  {
    int inputs;
    int outputs;
    std::intptr_t accepted;
  } cases[] = {{2, 2, 1}, {1, 1, 1}, {1, 2, 0}, {2, 1, 0}, {3, 3, 0}, {0, 0, 0}};
  for (const auto& c : cases)
  {
    plug->SetChannelConnections(2, 2);
    vst2::SpeakerArrangement in{}, out{};
    in.numChannels = c.inputs;
    out.numChannels = c.outputs;
    EXPECT_EQ(Dispatch(EffectOpcode::SetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&in), &out),
              c.accepted)
      << c.inputs << "-" << c.outputs;
    if (c.accepted)
    {
      EXPECT_EQ(plug->NInChansConnected(), c.inputs);
      vst2::SpeakerArrangement* gotIn = nullptr;
      vst2::SpeakerArrangement* gotOut = nullptr;
      ASSERT_EQ(Dispatch(EffectOpcode::GetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&gotIn), &gotOut), 1);
      EXPECT_EQ(gotIn->numChannels, c.inputs);
      EXPECT_EQ(gotOut->type, static_cast<std::int32_t>(c.outputs == 1 ? vst2::SpeakerArrangementType::Mono
                                                                       : vst2::SpeakerArrangementType::Stereo));
    }
  }
  EXPECT_EQ(Dispatch(EffectOpcode::SetSpeakerArrangement, 0, 0, nullptr), 0);
}

TEST_F(Vst2Wrapper, PinsAreAStereoPair)
{
  vst2::PinProperties pin{};
  ASSERT_EQ(Dispatch(EffectOpcode::GetInputProperties, 1, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Input 2");
  EXPECT_EQ(pin.flags & vst2::PinFlags::kIsStereo, vst2::PinFlags::kIsStereo);
  EXPECT_EQ(pin.arrangementType, static_cast<std::int32_t>(vst2::SpeakerArrangementType::Stereo));
  EXPECT_EQ(Dispatch(EffectOpcode::GetOutputProperties, 2, 0, &pin), 0);
}

TEST_F(Vst2Wrapper, PinPropertiesLeaveTheReservedTailAlone)
{
  // Some hosts declare the record without its reserved tail: nothing past the short label may
  // be written, or their stack is overwritten.
  vst2::PinProperties pin;
  std::memset(&pin, 0x5a, sizeof(pin));
  ASSERT_EQ(Dispatch(EffectOpcode::GetOutputProperties, 0, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Output 1");
  const auto* bytes = reinterpret_cast<const unsigned char*>(&pin);
  for (std::size_t i = offsetof(vst2::PinProperties, future); i < sizeof(pin); ++i)
    ASSERT_EQ(bytes[i], 0x5a) << "byte " << i;
}

TEST_F(Vst2Wrapper, RateAndBlockSizeReachTheProcessorWhenTheHostResumes)
{
  const int resetsBefore = plug->resets;
  Dispatch(EffectOpcode::SetSampleRate, 0, 0, nullptr, 96000.0f);
  Dispatch(EffectOpcode::SetBlockSize, 0, 64);
  EXPECT_EQ(plug->resets, resetsBefore) << "applied at resume, between suspend and resume as hosts expect";
  Dispatch(EffectOpcode::MainsChanged, 0, 1);
  EXPECT_EQ(plug->GetSampleRate(), 96000.0);
  EXPECT_EQ(plug->GetBlockSize(), 64);
  EXPECT_EQ(plug->resets, resetsBefore + 1);

  // A host that changes the rate while running gets it applied at once.
  Dispatch(EffectOpcode::SetSampleRate, 0, 0, nullptr, 44100.0f);
  EXPECT_EQ(plug->GetSampleRate(), 44100.0);
  Dispatch(EffectOpcode::MainsChanged, 0, 0);
  Dispatch(EffectOpcode::SetBlockSize, 0, 128);
  EXPECT_EQ(plug->GetBlockSize(), 64);
  Dispatch(EffectOpcode::MainsChanged, 0, 1);
  EXPECT_EQ(plug->GetBlockSize(), 128);
}

struct BlockCase
{
  int announced;
  int hostFrames;
};

void PrintTo(const BlockCase& c, std::ostream* os)
{
  *os << c.hostFrames << " frames after announcing " << c.announced;
}

class Vst2Blocks : public Vst2Wrapper, public ::testing::WithParamInterface<BlockCase>
{};

TEST_P(Vst2Blocks, EngineNeverSeesMoreThanTheAnnouncedBlockInEitherPrecision)
{
  const auto [announced, hostFrames] = GetParam();
  Resume(48000.0f, announced);
  std::vector<float> inL(hostFrames), inR(hostFrames), outL(hostFrames, 9.0f), outR(hostFrames, 9.0f);
  for (int i = 0; i < hostFrames; ++i)
  {
    inL[i] = float(i % 50) / 50.0f;
    inR[i] = -float(i % 30) / 30.0f;
  }
  float* in[] = {inL.data(), inR.data()};
  float* out[] = {outL.data(), outR.data()};
  effect->processReplacing(effect, in, out, hostFrames);
  for (int i = 0; i < hostFrames; ++i)
  {
    ASSERT_EQ(outL[i], 0.5f * inL[i]) << "frame " << i;
    ASSERT_EQ(outR[i], 0.5f * inR[i]) << "frame " << i;
  }

  std::vector<double> wide(hostFrames, 0.25), wideOut(hostFrames);
  double* win[] = {wide.data(), wide.data()};
  double* wout[] = {wideOut.data(), wideOut.data()};
  effect->processDoubleReplacing(effect, win, wout, hostFrames);
  for (int i = 0; i < hostFrames; ++i)
    ASSERT_EQ(wideOut[i], 0.125) << "frame " << i;

  EXPECT_LE(plug->largestBlock, announced);
  EXPECT_FALSE(plug->nullChannelSeen);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Vst2Blocks,
                         ::testing::Values(BlockCase{64, 1000}, BlockCase{512, 512}, BlockCase{1, 7},
                                           BlockCase{100, 0}, BlockCase{256, 255}, BlockCase{32, 4096}),
                         [](const auto& info) {
                           return std::to_string(info.param.hostFrames) + "FramesAfterAnnouncing" +
                                  std::to_string(info.param.announced);
                         });

TEST_F(Vst2Wrapper, ProcessesInPlaceBuffers)
{
  Resume(48000.0f, 16);
  std::vector<float> left(40, 1.0f), right(40, -1.0f);
  float* io[] = {left.data(), right.data()};
  effect->processReplacing(effect, io, io, 40);
  EXPECT_EQ(left, std::vector<float>(40, 0.5f));
  EXPECT_EQ(right, std::vector<float>(40, -0.5f));
}

TEST_F(Vst2Wrapper, LatencyChangesReachTheRecordAndTheHost)
{
  plug->SetLatency(2560);
  EXPECT_EQ(effect->initialDelay, 2560);
  EXPECT_THAT(host.calls, ElementsAre("io changed, delay 2560"));
}

TEST_F(Vst2Wrapper, IdleRequestsRunTheIdleTickAtMostEveryTwentyMilliseconds)
{
  plug->requestedLatency = 300;
  Dispatch(EffectOpcode::Idle);
  EXPECT_EQ(plug->idleTicks, 1);
  EXPECT_THAT(host.calls, ElementsAre("io changed, delay 300")) << "handed over on the host's idle call";
  Dispatch(EffectOpcode::Idle);
  Dispatch(EffectOpcode::EditIdle);
  EXPECT_EQ(plug->idleTicks, 1);
  std::this_thread::sleep_for(IPlugVST2::kIdleInterval + std::chrono::milliseconds(5));
  Dispatch(EffectOpcode::EditIdle);
  EXPECT_EQ(plug->idleTicks, 2);
}

TEST_F(Vst2Wrapper, AHostThatIdlesUsFromItsLatencyHandlerGetsNoNestedTick)
{
  host.onIoChanged = [this](vst2::Effect*) {
    std::this_thread::sleep_for(IPlugVST2::kIdleInterval + std::chrono::milliseconds(5));
    Dispatch(EffectOpcode::Idle);
  };
  plug->requestedLatency = 300;
  Dispatch(EffectOpcode::Idle);
  EXPECT_EQ(plug->idleTicks, 1);
}

TEST_F(Vst2Wrapper, EditorChangesReachTheHostAsAutomationInsideEditGestures)
{
  plug->BeginInformHostOfParamChangeFromUI(2);
  plug->SendParameterValueFromUI(2, 0.5);
  plug->EndInformHostOfParamChangeFromUI(2);
  plug->InformHostOfPresetChange();
  EXPECT_TRUE(plug->GetHostCallbacks()->ResizeEditorWindow(800, 600));
  EXPECT_THAT(host.calls, ElementsAre("begin 2", "automate 2 0.500000", "end 2", "update display",
                                      "size window 800x600"));
}

TEST_F(Vst2Wrapper, ClosingThroughTheRecordFreesThePlugin)
{
  const int living = TestPlug::sLiving;
  Close();
  EXPECT_EQ(TestPlug::sLiving, living - 1);
}

TEST(Vst2Record, RequestsToARecordThatIsNotOursAreIgnored)
{
  vst2::Effect foreign{};
  EXPECT_EQ(IPlugVST2::FromEffect(&foreign), nullptr);
  EXPECT_EQ(IPlugVST2::FromEffect(nullptr), nullptr);
}

} // namespace
} // namespace velquin
