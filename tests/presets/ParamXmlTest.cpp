#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/VelquinConfig.h"
#include "presets/IXMLParameters.h"
#include "presets/IXMLPreset.h"
#include "presets/NumberText.h"
#include "presets/PresetParamTable.h"
#include "PresetTestSupport.h"

using namespace velquin;
using namespace velquin::testing;

namespace {

// A plug-in with the product's identity and 16 plain parameters that records what it is told.
class RecordingPlug : public IPluginBase
{
public:
  RecordingPlug() : IPluginBase(MakeVelquinConfig(), kAPIVST2)
  {
    for (int i = 0; i < NParams(); ++i)
      GetParam(i)->InitDouble(("P" + std::to_string(i)).c_str(), 0.0, -100.0, 100.0, 0.01);
  }
  void OnParamChange(int paramIdx, int source, int) override { calls.push_back({paramIdx, source}); }

  struct Call
  {
    int paramIdx, source;
  };
  std::vector<Call> calls;
};

std::string TextOf(const IByteChunk& chunk)
{
  std::string text;
  EXPECT_EQ(chunk.GetStr(text, 0), chunk.Size());
  return text;
}

class ParamXml : public TempDataHome
{
protected:
  void SetUp() override
  {
    TempDataHome::SetUp();
    plug = MakeVelquin();
  }

  // The text of a new instance's parameters, for the tests to edit.
  std::string DefaultText()
  {
    auto fresh = MakeVelquin();
    IByteChunk chunk;
    IXMLParameters::SerializeParams2XMLString(*fresh, chunk);
    return TextOf(chunk);
  }

  int Read(const std::string& text, bool onlyListed = false)
  {
    return IXMLParameters::UnSerializeXMLString2Params(*plug, LengthPrefixed(text), 0, onlyListed, PresetParamTable);
  }

  std::unique_ptr<Velquin> plug;
};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

} // namespace

TEST_F(ParamXml, DefaultParametersPrintAsTheTwentySixLineText)
{
  const std::string expected =
    "<?xml version=\"1.0\" ?>\n"
    "<PresetXMLTree version=\"1\">\n"
    "    <PluginVendor>Corvanthe</PluginVendor>\n"
    "    <PluginName>Velquin</PluginName>\n"
    "    <PluginVersion>v2.1.15</PluginVersion>\n"
    "    <Preset name=\"Init\">\n"
    "        <Parameter>\n"
    "            <Param name=\"GUI Scale\" val=\"1.000000\" />\n"
    "            <Param name=\"Toggle Tooltips\" val=\"1.000000\" />\n"
    "            <Param name=\"OS Mode\" val=\"0.000000\" />\n"
    "            <Param name=\"Gain\" val=\"0.000000\" />\n"
    "            <Param name=\"Attack\" val=\"0.000000\" />\n"
    "            <Param name=\"Release\" val=\"0.000000\" />\n"
    "            <Param name=\"Auto Release\" val=\"0.000000\" />\n"
    "            <Param name=\"Look Ahead\" val=\"0.000000\" />\n"
    "            <Param name=\"Ceiling\" val=\"0.000000\" />\n"
    "            <Param name=\"Drive\" val=\"0.000000\" />\n"
    "            <Param name=\"Channel Link\" val=\"100.000000\" />\n"
    "            <Param name=\"Meter Mode\" val=\"0.000000\" />\n"
    "            <Param name=\"Limit Mode\" val=\"0.000000\" />\n"
    "            <Param name=\"Saturation Mode\" val=\"0.000000\" />\n"
    "            <Param name=\"Ceiling Mode\" val=\"0.000000\" />\n"
    "            <Param name=\"Online Update Check\" val=\"1.000000\" />\n"
    "        </Parameter>\n"
    "    </Preset>\n"
    "</PresetXMLTree>\n";

  IByteChunk chunk;
  ASSERT_TRUE(IXMLParameters::SerializeParams2XMLString(*plug, chunk));
  int32_t length = 0;
  chunk.GetInt32(length, 0);
  EXPECT_EQ(length, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(TextOf(chunk), expected);
}

TEST(ParamValueText, PrintsLikePercentFWithSixDecimalsAndKeepsTheSignOfZero)
{
  struct Case
  {
    double value;
    const char* text;
  };
  const Case cases[] = {
    {6.0, "6.000000"},       {-0.1, "-0.100000"},   {-0.0, "-0.000000"},
    {100.0, "100.000000"},   {3.14159265, "3.141593"}, {0.0000006, "0.000001"},
    {-24.0, "-24.000000"},   {1e-7, "0.000000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFixed(c.value, 6), c.text) << c.value;
}

TEST(ParamValueText, ScansLikePercentLf)
{
  struct Case
  {
    const char* text;
    bool scanned;
    double value;
  };
  const Case cases[] = {
    {"1.5", true, 1.5}, {"  -2.25", true, -2.25}, {"7abc", true, 7.0}, {"1e2", true, 100.0},
    {"abc", false, 0.0}, {"", false, 0.0},          {"+3", true, 3.0},
  };
  for (const Case& c : cases)
  {
    double value = 0.0;
    EXPECT_EQ(ScanDouble(c.text, value), c.scanned) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST_F(ParamXml, NamesWithQuotesAndMarkupAreEscapedAndComeBackUnchanged)
{
  const std::string name = "Say \"hi\" & <go> 'now'";
  IByteChunk chunk;
  std::vector<double> values(16, 0.0);
  ASSERT_TRUE(IXMLParameters::SerializePresetParams2XMLString(*plug, values.data(), chunk, name.c_str()));
  EXPECT_NE(TextOf(chunk).find("    <Preset name='Say &quot;hi&quot; &amp; &lt;go&gt; &apos;now&apos;'>\n"),
            std::string::npos);

  EXPECT_EQ(IXMLParameters::UnSerializeXMLString2Params(*plug, chunk, 0, false, PresetParamTable), chunk.Size());
  EXPECT_EQ(std::string(plug->GetPresetName(0)), name);
}

TEST_F(ParamXml, WriteThenReadGivesEveryValueToSixDecimalsAndReturnsThePositionAfterTheText)
{
  plug->GetParam(kGain)->Set(3.14159265);
  plug->GetParam(kCeiling)->Set(-0.1234564);
  plug->GetParam(kGuiScale)->Set(2.0);
  IByteChunk chunk;
  chunk.PutBytes("pre", 3);
  ASSERT_TRUE(IXMLParameters::SerializeParams2XMLString(*plug, chunk));

  plug->GetParam(kGain)->Set(0.0);
  plug->GetParam(kCeiling)->Set(0.0);
  plug->GetParam(kGuiScale)->Set(1.0);
  EXPECT_EQ(IXMLParameters::UnSerializeXMLString2Params(*plug, chunk, 3, false, PresetParamTable), chunk.Size());
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 3.141593);
  EXPECT_EQ(plug->GetParam(kCeiling)->Value(), -0.123456);
  EXPECT_EQ(plug->GetParam(kGuiScale)->Value(), 2.0);
}

TEST_F(ParamXml, RejectedTextsGiveZeroAndChangeNoParameter)
{
  const std::string good = DefaultText();
  const std::string gainLine = ParamLine("Gain", "0.000000");
  // Each text would set "Gain" to 5 if the reader got as far as the parameters.
  const std::string withGain = Replace(good, gainLine, ParamLine("Gain", "5.000000"));
  struct Case
  {
    const char* what;
    std::string text;
  };
  const std::vector<Case> cases = {
    {"the short product name", Replace(withGain, "<PluginName>Velquin<", "<PluginName>Quorv<")},
    {"a name differing in case", Replace(withGain, "<PluginName>Velquin<", "<PluginName>velquin<")},
    {"another vendor", Replace(withGain, "<PluginVendor>Corvanthe<", "<PluginVendor>Other<")},
    {"an empty vendor", Replace(withGain, "<PluginVendor>Corvanthe</PluginVendor>", "<PluginVendor />")},
    {"an empty name", Replace(withGain, "<PluginName>Velquin</PluginName>", "<PluginName></PluginName>")},
    {"no version", Replace(withGain, "    <PluginVersion>v2.1.15</PluginVersion>\n", "")},
    {"no root", Replace(Replace(withGain, "<PresetXMLTree version=\"1\">", "<Tree>"), "</PresetXMLTree>", "</Tree>")},
    {"a preset whose first attribute is not name", Replace(withGain, "<Preset name=", "<Preset id=\"1\" name=")},
    {"a preset without attributes", Replace(withGain, "<Preset name=\"Init\">", "<Preset>")},
    {"no Parameter", Replace(Replace(withGain, "<Parameter>", "<Params>"), "</Parameter>", "</Params>")},
    {"a Parameter whose first child is a comment",
     Replace(withGain, "<Parameter>\n", "<Parameter>\n<!-- first -->\n")},
    {"malformed XML", Replace(withGain, "</Preset>", "</Presets>")},
    {"nothing", ""},
  };
  for (const Case& c : cases)
  {
    plug->GetParam(kGain)->Set(1.0);
    EXPECT_EQ(Read(c.text), 0) << c.what;
    EXPECT_EQ(plug->GetParam(kGain)->Value(), 1.0) << c.what;
  }
}

TEST_F(ParamXml, PositionsAndLengthsOutsideTheChunkGiveZero)
{
  const std::string text = Replace(DefaultText(), ParamLine("Gain", "0.000000"), ParamLine("Gain", "5.000000"));
  IByteChunk tooLong;
  tooLong.PutInt32(static_cast<int32_t>(text.size()) + 1);
  tooLong.PutBytes(text.data(), static_cast<int>(text.size()));
  IByteChunk huge;
  huge.PutInt32(0x7FFFFFFF);
  huge.PutBytes(text.data(), static_cast<int>(text.size()));
  IByteChunk negative;
  negative.PutInt32(-5);
  negative.PutBytes(text.data(), static_cast<int>(text.size()));
  const IByteChunk good = LengthPrefixed(text);

  struct Case
  {
    const char* what;
    const IByteChunk* chunk;
    int position;
  };
  const Case cases[] = {
    {"a length past the end", &tooLong, 0},     {"the largest length", &huge, 0},
    {"a negative length", &negative, 0},         {"a negative position", &good, -1},
    {"a position 3 bytes before the end", &good, good.Size() - 3},
    {"a position at the end", &good, good.Size()},
  };
  for (const Case& c : cases)
  {
    plug->GetParam(kGain)->Set(1.0);
    EXPECT_EQ(IXMLParameters::UnSerializeXMLString2Params(*plug, *c.chunk, c.position, false, PresetParamTable), 0)
      << c.what;
    EXPECT_EQ(plug->GetParam(kGain)->Value(), 1.0) << c.what;
  }
  EXPECT_EQ(Read(""), 0);
}

TEST_F(ParamXml, ParamsWithoutAUsableNameArePassedOverAndTheOthersApplied)
{
  std::string text = DefaultText();
  text = Replace(text, ParamLine("Gain", "0.000000"), "            <Param val=\"9\" />\n" + ParamLine("Gain", "5.000000"));
  text = Replace(text, ParamLine("Attack", "0.000000"), ParamLine("", "9") + ParamLine("Attack", "7.000000"));
  text = Replace(text, ParamLine("Release", "0.000000"), ParamLine("Nope", "9") + ParamLine("Release", "8.000000"));
  EXPECT_GT(Read(text), 0);
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 5.0);
  EXPECT_EQ(plug->GetParam(kAttack)->Value(), 7.0);
  EXPECT_EQ(plug->GetParam(kRelease)->Value(), 8.0);
}

TEST_F(ParamXml, AttributesOfAParamMayComeInAnyOrderAndAMissingValueMeansZeroSnappedAndClamped)
{
  std::string text = DefaultText();
  text = Replace(text, ParamLine("Gain", "0.000000"), "            <Param val=\"4.5\" name=\"Gain\" />\n");
  text = Replace(text, ParamLine("Channel Link", "100.000000"), "            <Param name=\"Channel Link\" />\n");
  text = Replace(text, ParamLine("GUI Scale", "1.000000"), "            <Param name=\"GUI Scale\" val=\"x\" />\n");
  EXPECT_GT(Read(text), 0);
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 4.5);
  EXPECT_EQ(plug->GetParam(kChLink)->Value(), 0.0);
  EXPECT_EQ(plug->GetParam(kGuiScale)->Value(), 0.5); // 0.0 clamped to the minimum
}

TEST_F(ParamXml, SteppedValuesAreRoundedHalfAwayFromZeroThenClamped)
{
  struct Case
  {
    const char* text;
    double stored;
  };
  const Case cases[] = {{"0.3", 0.0}, {"0.5", 1.0}, {"2.5", 3.0}, {"7.0", 4.0}, {"-3", 0.0}};
  for (const Case& c : cases)
  {
    const std::string text = Replace(DefaultText(), ParamLine("OS Mode", "0.000000"), ParamLine("OS Mode", c.text));
    plug->GetParam(kOsMode)->Set(2.0);
    EXPECT_GT(Read(text), 0) << c.text;
    EXPECT_EQ(plug->GetParam(kOsMode)->Value(), c.stored) << c.text;
  }
}

TEST_F(ParamXml, ACommentBetweenParamsIsPassedOverButAnotherElementRefusesTheWholeText)
{
  std::string text = Replace(DefaultText(), ParamLine("Gain", "0.000000"),
                             ParamLine("Gain", "5.000000") + "            <!-- note -->\n");
  text = Replace(text, ParamLine("Attack", "0.000000"), ParamLine("Attack", "6.000000"));
  EXPECT_GT(Read(text), 0);
  EXPECT_EQ(plug->GetParam(kAttack)->Value(), 6.0);

  text = Replace(DefaultText(), ParamLine("Gain", "0.000000"),
                 ParamLine("Gain", "5.000000") + "            <Other />\n");
  text = Replace(text, ParamLine("Attack", "0.000000"), ParamLine("Attack", "6.000000"));
  plug->GetParam(kGain)->Set(1.0);
  plug->GetParam(kAttack)->Set(1.0);
  EXPECT_EQ(Read(text), 0);
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 1.0) << "not even what stands before the stray element";
  EXPECT_EQ(plug->GetParam(kAttack)->Value(), 1.0);
}

TEST_F(ParamXml, OnlyListedLeavesGuiScaleTooltipsOsModeAndUpdateCheckAlone)
{
  std::string text = DefaultText();
  text = Replace(text, ParamLine("GUI Scale", "1.000000"), ParamLine("GUI Scale", "2.500000"));
  text = Replace(text, ParamLine("Toggle Tooltips", "1.000000"), ParamLine("Toggle Tooltips", "0.000000"));
  text = Replace(text, ParamLine("OS Mode", "0.000000"), ParamLine("OS Mode", "3.000000"));
  text = Replace(text, ParamLine("Online Update Check", "1.000000"), ParamLine("Online Update Check", "0.000000"));
  text = Replace(text, ParamLine("Gain", "0.000000"), ParamLine("Gain", "5.000000"));
  text = Replace(text, ParamLine("Ceiling Mode", "0.000000"), ParamLine("Ceiling Mode", "1.000000"));

  plug->GetParam(kGuiScale)->Set(2.0);
  plug->GetParam(kOsMode)->Set(2.0);
  EXPECT_GT(Read(text, true), 0);
  EXPECT_EQ(plug->GetParam(kGuiScale)->Value(), 2.0);
  EXPECT_EQ(plug->GetParam(kToggleTooltips)->Value(), 1.0);
  EXPECT_EQ(plug->GetParam(kOsMode)->Value(), 2.0);
  EXPECT_EQ(plug->GetParam(kOnlineUpdateCheck)->Value(), 1.0);
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 5.0);
  EXPECT_EQ(plug->GetParam(koutputmode)->Value(), 1.0);

  EXPECT_GT(Read(text, false), 0);
  EXPECT_EQ(plug->GetParam(kGuiScale)->Value(), 2.5);
  EXPECT_EQ(plug->GetParam(kOsMode)->Value(), 3.0);
}

TEST_F(ParamXml, APresetNameOf300BytesReachesTheSlotAsItsFirst255)
{
  const std::string longName(300, 'n');
  IByteChunk chunk;
  std::vector<double> values(16, 0.0);
  IXMLParameters::SerializePresetParams2XMLString(*plug, values.data(), chunk, longName.c_str());
  EXPECT_GT(IXMLParameters::UnSerializeXMLString2Params(*plug, chunk, 0, false, PresetParamTable), 0);
  EXPECT_EQ(std::string(plug->GetPresetName(0)), longName.substr(0, 255));
}

TEST(ParamXmlNotification, AnAcceptedTextReportsEveryParameterOnceAsAPresetRecall)
{
  RecordingPlug plug;
  IByteChunk chunk;
  ASSERT_TRUE(IXMLParameters::SerializeParams2XMLString(plug, chunk));
  EXPECT_GT(IXMLParameters::UnSerializeXMLString2Params(plug, chunk, 0, true, PresetParamTable), 0);
  ASSERT_EQ(plug.calls.size(), 16u);
  for (int i = 0; i < 16; ++i)
  {
    EXPECT_EQ(plug.calls[static_cast<size_t>(i)].paramIdx, i);
    EXPECT_EQ(plug.calls[static_cast<size_t>(i)].source, kPresetRecall);
  }
}

TEST(ParamXmlNotification, ARejectedTextReportsNothing)
{
  RecordingPlug plug;
  IByteChunk chunk;
  chunk.PutStr("<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\" />\n");
  EXPECT_EQ(IXMLParameters::UnSerializeXMLString2Params(plug, chunk, 0, false, PresetParamTable), 0);
  EXPECT_TRUE(plug.calls.empty());
}

TEST(PresetParamTableRows, ListGainToCeilingModeAndEndWithMinusOne)
{
  std::vector<int> listed;
  for (const PresetParamRow* row = PresetParamTable; row->index != -1; ++row)
    listed.push_back(row->index);
  EXPECT_EQ(listed, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  for (int idx : {0, 1, 2, 15})
    EXPECT_FALSE(IsListedInTable(PresetParamTable, idx));
}

TEST_F(ParamXml, FindParamIdxMatchesExactNamesOnly)
{
  EXPECT_EQ(IXMLPreset::FindParamIdx(*plug, "Gain"), kGain);
  EXPECT_EQ(IXMLPreset::FindParamIdx(*plug, "Online Update Check"), kOnlineUpdateCheck);
  EXPECT_EQ(IXMLPreset::FindParamIdx(*plug, "gain"), -1);
  EXPECT_EQ(IXMLPreset::FindParamIdx(*plug, "Fixed GUI Scale"), -1);
  EXPECT_EQ(IXMLPreset::FindParamIdx(*plug, ""), -1);
}

// Texts that end inside a UTF-8 sequence: the parser must stop at their end (the sanitizer
// build reports any read past it).
TEST_F(ParamXml, TextsEndingInsideAUtf8SequenceAreRejectedWithoutReadingPastTheirEnd)
{
  const std::string head = "<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">\n    <Preset ";
  const std::string tails[] = {"name=\"\xF0", "\xF0", "name=\"x\xE9", "n\xF0\x9F", "name=\"\xC3", "<!--\xF0"};
  for (const std::string& tail : tails)
  {
    const std::string text = head + tail;
    // Exactly as long as the text: nothing of the chunk follows it.
    EXPECT_EQ(Read(text), 0) << tail;
    const std::string path = mHome + "/cut.qvs";
    WriteFileBytes(path, text);
    std::string name;
    EXPECT_FALSE(plug->_LoadPresetXML(*plug, path, name, false, true)) << tail;
  }
}
