#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "presets/StateChunk.h"
#include "PresetTestSupport.h"
#include "tests/support/FileSizeLimit.h"

using namespace velquin;
using namespace velquin::testing;

namespace {

class CountingHost : public IHostCallbacks
{
public:
  void InformHostOfParamChange(int, double) override {}
  void BeginInformHostOfParamChange(int) override {}
  void EndInformHostOfParamChange(int) override {}
  void InformHostOfPresetChange() override { ++presetChanges; }
  void InformHostOfLatencyChange(int) override {}
  int presetChanges = 0;
};

// Every parameter at a value other than its default, the way a user leaves them.
const double kUserValues[16] = {1.75, 0, 2, 6.5, 12.25, 150.5, 1, 1, -3.3, 4.4, 55, 2, 1, 1, 1, 0};

// A preset file as a saved one looks: only "Gain" and "GUI Scale" differ from the defaults.
std::string SavedFileText(const std::string& vendor, const std::string& name, const std::string& presetName)
{
  return XmlText(vendor, name, presetName,
                 ParamLine("GUI Scale", "1.500000") + ParamLine("Toggle Tooltips", "1.000000") +
                   ParamLine("OS Mode", "0.000000") + ParamLine("Gain", "7.250000") +
                   ParamLine("Attack", "0.000000") + ParamLine("Release", "0.000000") +
                   ParamLine("Auto Release", "0.000000") + ParamLine("Look Ahead", "0.000000") +
                   ParamLine("Ceiling", "0.000000") + ParamLine("Drive", "0.000000") +
                   ParamLine("Channel Link", "100.000000") + ParamLine("Meter Mode", "0.000000") +
                   ParamLine("Limit Mode", "0.000000") + ParamLine("Saturation Mode", "0.000000") +
                   ParamLine("Ceiling Mode", "0.000000") + ParamLine("Online Update Check", "1.000000"));
}

class PresetFile : public TempDataHome
{
protected:
  void SetUp() override
  {
    TempDataHome::SetUp();
    plug = MakeVelquin();
    plug->SetHostCallbacks(&host);
  }

  void SetUserValues()
  {
    for (int i = 0; i < 16; ++i)
      plug->GetParam(i)->Set(kUserValues[i]);
  }

  std::string Path(const std::string& name) const { return DataFolder() + "/" + name; }

  bool Load(const std::string& path, bool startUp, bool checkOnly, std::string* nameOut = nullptr)
  {
    std::string name;
    const bool ok = plug->_LoadPresetXML(*plug, path, name, startUp, checkOnly);
    if (nameOut)
      *nameOut = name;
    return ok;
  }

  CountingHost host;
  std::unique_ptr<Velquin> plug;
};

} // namespace

TEST_F(PresetFile, ASavedFileIsTheParameterXmlWithTheNameInWindows1252)
{
  SetUserValues();
  const std::string path = Path("Mine.qvs");
  ASSERT_TRUE(plug->SavePresetXML(*plug, path, "Caf\xC3\xA9 Mine"));
  const std::string expected = XmlText(
    "Corvanthe", "Velquin", "Caf\xE9 Mine",
    ParamLine("GUI Scale", "1.750000") + ParamLine("Toggle Tooltips", "0.000000") + ParamLine("OS Mode", "2.000000") +
      ParamLine("Gain", "6.500000") + ParamLine("Attack", "12.250000") + ParamLine("Release", "150.500000") +
      ParamLine("Auto Release", "1.000000") + ParamLine("Look Ahead", "1.000000") +
      ParamLine("Ceiling", "-3.300000") + ParamLine("Drive", "4.400000") + ParamLine("Channel Link", "55.000000") +
      ParamLine("Meter Mode", "2.000000") + ParamLine("Limit Mode", "1.000000") +
      ParamLine("Saturation Mode", "1.000000") + ParamLine("Ceiling Mode", "1.000000") +
      ParamLine("Online Update Check", "0.000000"));
  EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST_F(PresetFile, NormalLoadGivesEveryParameterItsSavedValueNamesTheSlotAndTellsTheHost)
{
  SetUserValues();
  const std::string path = Path("Mine.qvs");
  ASSERT_TRUE(plug->SavePresetXML(*plug, path, "Mine"));

  auto other = MakeVelquin();
  CountingHost otherHost;
  other->SetHostCallbacks(&otherHost);
  std::string name;
  ASSERT_TRUE(other->_LoadPresetXML(*other, path, name, false, false));
  EXPECT_EQ(name, "Mine");
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(other->GetParam(i)->Value(), kUserValues[i]) << other->GetParam(i)->GetName();
  EXPECT_STREQ(other->GetPresetName(other->GetCurrentPresetIdx()), "Mine");
  EXPECT_EQ(otherHost.presetChanges, 1);

  // The slot now holds the loaded state: restoring it gives the same values.
  for (int i = 0; i < 16; ++i)
    other->GetParam(i)->SetToDefault();
  ASSERT_TRUE(other->RestorePreset(0));
  EXPECT_EQ(other->GetParam(kGain)->Value(), 6.5);
}

TEST_F(PresetFile, StartUpLoadStoresTheStateInTheSlotWithoutTellingTheHost)
{
  const std::string path = Path("Start.qvs");
  WriteFileBytes(path, SavedFileText("Corvanthe", "Velquin", "Start"));
  ASSERT_TRUE(Load(path, true, false));
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 7.25);
  EXPECT_EQ(plug->GetParam(kGuiScale)->Value(), 1.5);
  EXPECT_STREQ(plug->GetPresetName(0), "Start");
  EXPECT_EQ(host.presetChanges, 0);

  plug->GetParam(kGain)->Set(0.0);
  ASSERT_TRUE(plug->RestorePreset(0));
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 7.25);
}

TEST_F(PresetFile, CheckOnlyChangesNothingNotEvenTheListedParameters)
{
  SetUserValues();
  const std::string path = Path("Check.qvs");
  WriteFileBytes(path, SavedFileText("Corvanthe", "Velquin", "Check"));
  EXPECT_TRUE(Load(path, false, true));
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(plug->GetParam(i)->Value(), kUserValues[i]) << i;
  EXPECT_STREQ(plug->GetPresetName(0), "Init");

  WriteFileBytes(path, SavedFileText("Corvanthe", "Velquin", "Check")
                         .insert(SavedFileText("Corvanthe", "Velquin", "Check").find("        </Parameter>"),
                                 "            <Other />\n"));
  EXPECT_FALSE(Load(path, false, true));
}

TEST_F(PresetFile, TheShortProductNameIsAcceptedInFilesButNoOtherName)
{
  struct Case
  {
    const char* name;
    bool accepted;
  };
  const Case cases[] = {{"Velquin", true}, {"Quorv", true}, {"velquin", false}, {"QUORV", false}, {"Other", false}};
  for (const Case& c : cases)
  {
    const std::string path = Path("Alias.qvs");
    WriteFileBytes(path, SavedFileText("Corvanthe", c.name, "Alias"));
    plug->GetParam(kGain)->Set(1.0);
    for (bool checkOnly : {true, false})
      EXPECT_EQ(Load(path, false, checkOnly), c.accepted) << c.name;
    EXPECT_EQ(plug->GetParam(kGain)->Value(), c.accepted ? 7.25 : 1.0) << c.name;
  }
  EXPECT_FALSE(plug->IsAcceptedPluginName(*plug, ""));
  EXPECT_FALSE(plug->IsAcceptedPluginName(*plug, nullptr));
}

TEST_F(PresetFile, AnotherVendorIsRejectedAndLeavesEverySettingAsItWas)
{
  const std::string path = Path("Vendor.qvs");
  WriteFileBytes(path, SavedFileText("Someone Else", "Velquin", "Vendor"));
  for (bool startUp : {true, false})
  {
    SetUserValues();
    EXPECT_FALSE(Load(path, startUp, false));
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(plug->GetParam(i)->Value(), kUserValues[i]) << plug->GetParam(i)->GetName();
    EXPECT_STREQ(plug->GetPresetName(0), "Init");
    EXPECT_EQ(host.presetChanges, 0);
  }
}

TEST_F(PresetFile, AFileNamingOnlyGainResetsTheOtherListedParametersAndLeavesTheSetUpAlone)
{
  SetUserValues();
  const std::string path = Path("Gain.qvs");
  WriteFileBytes(path, XmlText("Corvanthe", "Velquin", "Gain only", ParamLine("Gain", "9.000000")));
  ASSERT_TRUE(Load(path, false, false));
  for (int i = 0; i < 16; ++i)
  {
    double expected = kUserValues[i];
    if (i == kGain)
      expected = 9.0;
    else if (i > kGain && i <= koutputmode)
      expected = plug->GetParam(i)->GetDefault();
    EXPECT_EQ(plug->GetParam(i)->Value(), expected) << plug->GetParam(i)->GetName();
  }
}

TEST_F(PresetFile, FilesWithAByteOrderMarkOrCrLfLineEndsStillLoad)
{
  std::string crlf;
  for (char c : SavedFileText("Corvanthe", "Velquin", "Edited"))
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string variants[] = {"\xEF\xBB\xBF" + SavedFileText("Corvanthe", "Velquin", "Edited"), crlf,
                                  "\xEF\xBB\xBF" + crlf};
  for (const std::string& text : variants)
  {
    const std::string path = Path("Edited.qvs");
    WriteFileBytes(path, text);
    plug->GetParam(kGain)->Set(0.0);
    std::string name;
    EXPECT_TRUE(Load(path, false, false, &name));
    EXPECT_EQ(name, "Edited");
    EXPECT_EQ(plug->GetParam(kGain)->Value(), 7.25);
  }
}

TEST_F(PresetFile, AnOldFileWithElementsInAnotherOrderStillLoads)
{
  // Written by an earlier version: vendor last, version text of that release, two spaces indent.
  const std::string path = Path("Old.qvs");
  WriteFileBytes(path,
                 "<?xml version=\"1.0\" ?>\n"
                 "<PresetXMLTree version=\"1\">\n"
                 "  <PluginVersion>v2.0.3</PluginVersion>\n"
                 "  <PluginName>Quorv</PluginName>\n"
                 "  <Preset name=\"Loud\">\n"
                 "    <Parameter>\n"
                 "      <Param name=\"Gain\" val=\"8.500000\" />\n"
                 "      <Param name=\"Ceiling\" val=\"-1.000000\" />\n"
                 "      <Param name=\"Look Ahead\" val=\"1.000000\" />\n"
                 "    </Parameter>\n"
                 "  </Preset>\n"
                 "  <PluginVendor>Corvanthe</PluginVendor>\n"
                 "</PresetXMLTree>\n");
  std::string name;
  ASSERT_TRUE(Load(path, false, false, &name));
  EXPECT_EQ(name, "Loud");
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 8.5);
  EXPECT_EQ(plug->GetParam(kCeiling)->Value(), -1.0);
  EXPECT_EQ(plug->GetParam(kLookAhead)->Value(), 1.0);
}

TEST_F(PresetFile, APresetNameOf300CharactersReachesTheSlotAsItsFirst255Bytes)
{
  const std::string longName(300, 'x');
  const std::string path = Path("Long.qvs");
  WriteFileBytes(path, SavedFileText("Corvanthe", "Velquin", longName));
  std::string name;
  ASSERT_TRUE(Load(path, false, false, &name));
  EXPECT_EQ(name, longName);
  EXPECT_EQ(std::string(plug->GetPresetName(0)), longName.substr(0, 255));
}

TEST_F(PresetFile, Windows1252NamesRoundTripWhenEnoughBytesFollowTheAccentedLetter)
{
  struct Case
  {
    const char* utf8Name;
    const char* fileBytes; // how the name stands in the file
  };
  const Case cases[] = {
    {"Plain name 1", "Plain name 1"},
    {"Caf\xC3\xA9 au lait", "Caf\xE9 au lait"},
    {"\xC3\x9C" "ber Bass", "\xDC" "ber Bass"},
    {"Euro \xE2\x82\xAC sign", "Euro \x80 sign"},
  };
  for (const Case& c : cases)
  {
    const std::string path = Path("Name.qvs");
    ASSERT_TRUE(plug->SavePresetXML(*plug, path, c.utf8Name));
    EXPECT_NE(ReadFileBytes(path).find(std::string("<Preset name=\"") + c.fileBytes + "\">"), std::string::npos)
      << c.utf8Name;
    std::string name;
    EXPECT_TRUE(Load(path, false, false, &name)) << c.utf8Name;
    EXPECT_EQ(name, c.utf8Name);
    EXPECT_STREQ(plug->GetPresetName(0), c.utf8Name);
  }
}

TEST_F(PresetFile, ACharacterOutsideTheCodePageIsWrittenAsAQuestionMark)
{
  const std::string path = Path("Greek.qvs");
  ASSERT_TRUE(plug->SavePresetXML(*plug, path, "\xCE\xA9 mega"));
  std::string name;
  ASSERT_TRUE(Load(path, false, true, &name));
  EXPECT_EQ(name, "? mega");
}

TEST_F(PresetFile, SaveAsDefaultWritesDefaultQvsNamedInit)
{
  plug->GetParam(kGain)->Set(3.0);
  ASSERT_TRUE(plug->SaveDefaultPresetXML(*plug, plug->FormatFolder));
  const std::string path = plug->FormatFolder + "/default.qvs";
  std::string name;
  ASSERT_TRUE(Load(path, false, true, &name));
  EXPECT_EQ(name, "Init");

  plug->GetParam(kGain)->Set(4.0);
  ASSERT_TRUE(plug->SaveDefaultPresetXML(*plug, plug->FormatFolder));
  EXPECT_NE(ReadFileBytes(path).find(ParamLine("Gain", "4.000000")), std::string::npos);
}

TEST_F(PresetFile, SavingIntoAMissingFolderFailsAndCreatesNothing)
{
  const std::string folder = DataFolder() + "/missing";
  EXPECT_FALSE(plug->SavePresetXML(*plug, folder + "/x.qvs", "x"));
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(PresetFile, MissingEmptyMalformedAndHugeFilesAreRejected)
{
  const std::string empty = Path("Empty.qvs");
  WriteFileBytes(empty, "");
  const std::string malformed = Path("Bad.qvs");
  WriteFileBytes(malformed, "<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">\n<PluginVendor>");
  const std::string huge = Path("Huge.qvs");
  WriteFileBytes(huge, SavedFileText("Corvanthe", "Velquin", "Huge") + std::string(2 << 20, ' '));
  for (const std::string& path : {Path("Missing.qvs"), empty, malformed, huge, DataFolder()})
  {
    EXPECT_FALSE(Load(path, false, true)) << path;
    std::vector<double> values(16, 42.0);
    std::string name;
    EXPECT_FALSE(plug->LoadPresetXML2ParamArray(*plug, path, values.data(), name, false)) << path;
    EXPECT_EQ(values, std::vector<double>(16, 42.0)) << path;
  }
}

// Whatever makes the loader refuse a file, and wherever in the file it stands, nothing changes:
// not the listed parameters, not those the file names before the fault, not the slot, and the
// host hears nothing.
TEST_F(PresetFile, ARefusedFileChangesNothingWhereverItsFaultStands)
{
  const std::string gainFirst = ParamLine("Gain", "3.500000") + ParamLine("Attack", "9.000000");
  std::string noVersion = XmlText("Corvanthe", "Velquin", "V", gainFirst);
  noVersion.erase(noVersion.find("    <PluginVersion>"), std::string("    <PluginVersion>v2.1.15</PluginVersion>\n").size());
  std::string nested;
  for (int i = 0; i < 60000; ++i)
    nested += "<a>";
  struct Refused
  {
    const char* what;
    std::string text;
  };
  const Refused files[] = {
    {"empty", ""},
    {"cut short", SavedFileText("Corvanthe", "Velquin", "Cut").substr(0, 700)},
    {"another vendor", SavedFileText("Someone Else", "Velquin", "Vendor")},
    {"another plug-in", SavedFileText("Corvanthe", "Other", "Other")},
    {"no version", noVersion},
    {"another element after the first parameters", XmlText("Corvanthe", "Velquin", "E", gainFirst + "<Paran/>")},
    {"a tag left open after the first parameters",
     XmlText("Corvanthe", "Velquin", "T", gainFirst + "<Param name=\"Drive\" val=\"1\"")},
    {"nested 60000 deep after the first parameters", XmlText("Corvanthe", "Velquin", "D", gainFirst + nested)},
  };
  for (const Refused& file : files)
  {
    const std::string path = Path("Refused.qvs");
    WriteFileBytes(path, file.text);
    for (bool startUp : {true, false})
    {
      SetUserValues();
      plug->GetPreset(0)->SetName("Mine");
      plug->ModifyCurrentPreset();
      const IByteChunk slot = plug->GetPreset(0)->mChunk;
      std::string name = "untouched";
      EXPECT_FALSE(Load(path, startUp, false, &name)) << file.what;
      for (int i = 0; i < 16; ++i)
        EXPECT_EQ(plug->GetParam(i)->Value(), kUserValues[i]) << file.what << ": " << plug->GetParam(i)->GetName();
      EXPECT_STREQ(plug->GetPresetName(0), "Mine") << file.what;
      EXPECT_EQ(plug->GetPreset(0)->mChunk, slot) << file.what;
      EXPECT_EQ(host.presetChanges, 0) << file.what;
    }
    std::vector<double> values(16, 42.0);
    std::string name;
    EXPECT_FALSE(plug->LoadPresetXML2ParamArray(*plug, path, values.data(), name, false)) << file.what;
    EXPECT_EQ(values, std::vector<double>(16, 42.0)) << file.what;
  }
}

// A save that cannot complete (here: the file-size limit stops the write half-way) reports
// failure and leaves the user's earlier preset whole.
TEST_F(PresetFile, ASaveThatFailsLeavesTheOldFileIntact)
{
  const std::string path = Path("Keep.qvs");
  plug->GetParam(kGain)->Set(2.0);
  ASSERT_TRUE(plug->SavePresetXML(*plug, path, "Keep"));
  const std::string before = ReadFileBytes(path);

  plug->GetParam(kGain)->Set(5.0);
  bool saved = true;
  {
    const velquin::test::ScopedFileSizeLimit limit(200);
    if (!limit.Active())
      GTEST_SKIP() << "no file-size limit on this system";
    saved = plug->SavePresetXML(*plug, path, "Keep");
  }

  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFileBytes(path), before);
  // No half-written temporary file is left next to it.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(DataFolder()))
    ++files;
  EXPECT_EQ(files, 2); // Keep.qvs and the format folder
}

TEST_F(PresetFile, ReadingIntoAnArrayTakesListedDefaultsThenTheFileAndChangesNoParameter)
{
  SetUserValues();
  const std::string path = Path("Array.qvs");
  WriteFileBytes(path, XmlText("Corvanthe", "Velquin", "Caf\xE9 Array",
                               ParamLine("Gain", "9.000000") + ParamLine("GUI Scale", "2.000000")));
  for (bool onlyListed : {false, true})
  {
    std::vector<double> values(16, 42.0);
    std::string name;
    ASSERT_TRUE(plug->LoadPresetXML2ParamArray(*plug, path, values.data(), name, onlyListed));
    EXPECT_EQ(name, "Caf\xE9 Array"); // unconverted
    EXPECT_EQ(values[kGain], 9.0);
    EXPECT_EQ(values[kChLink], 100.0);
    EXPECT_EQ(values[kAttack], 0.0);
    EXPECT_EQ(values[kGuiScale], onlyListed ? 42.0 : 2.0);
    EXPECT_EQ(values[kOsMode], 42.0);
  }
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(plug->GetParam(i)->Value(), kUserValues[i]);
}
