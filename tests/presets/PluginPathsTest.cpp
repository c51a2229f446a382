#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/platform/Platform.h"
#include "PresetTestSupport.h"

using namespace velquin;
using namespace velquin::testing;

namespace {

class PluginPaths : public TempDataHome
{
protected:
  void WriteIni(const std::string& text)
  {
    std::filesystem::create_directories(DataFolder());
    WriteFileBytes(DataFolder() + "/plugin.ini", text);
  }
};

} // namespace

TEST_F(PluginPaths, AFirstStartCreatesTheProductFolderAndTheFormatFolder)
{
  struct Case
  {
    EAPI api;
    const char* word;
  };
  for (const Case& c : {Case{kAPIVST2, "VST2"}, Case{kAPIVST3, "VST3"}, Case{kAPIAAX, "AAX"}})
  {
    auto plug = MakeVelquin(c.api);
    EXPECT_EQ(plug->DataFolder, mHome + platform::kPathSeparator + "Velquin");
    EXPECT_EQ(plug->FormatFolder, mHome + platform::kPathSeparator + "Velquin" + platform::kPathSeparator + c.word);
    EXPECT_TRUE(std::filesystem::is_directory(plug->FormatFolder)) << c.word;
  }
  // A second start finds everything in place.
  auto again = MakeVelquin(kAPIVST3);
  EXPECT_TRUE(std::filesystem::is_directory(again->FormatFolder));
}

TEST_F(PluginPaths, AFileInPlaceOfTheDataFolderIsLeftAlone)
{
  WriteFileBytes(DataFolder(), "not a folder");
  auto plug = MakeVelquin();
  EXPECT_TRUE(std::filesystem::is_regular_file(DataFolder()));
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 0.0);
}

TEST_F(PluginPaths, TheSettingsFileIsReadByTheScanRules)
{
  struct Case
  {
    const char* what;
    const char* text;
    int value;
  };
  const Case cases[] = {
    {"no file", nullptr, 1},
    {"HasUI=0", "HasUI=0\n", 0},
    {"the last match wins (0 then 1)", "HasUI=0\nOther=5\nHasUI=1\n", 1},
    {"the last match wins (1 then 0)", "HasUI=1\nHasUI=0\n", 0},
    {"a comment after the number", "HasUI=0 ; no editor\n", 0},
    {"a negative number", "HasUI=-3\n", -3},
    {"spaces after the equals sign", "HasUI=   0\n", 0},
    {"a section line before", "[Velquin]\nHasUI=0\n", 0},
    {"CR LF line ends", "HasUI=0\r\n", 0},
    {"no number", "HasUI=\n", 1},
    {"the key alone", "HasUI\n", 1},
    {"a space before the equals sign", "HasUI =0\n", 1},
    {"a space before the key", " HasUI=0\n", 1},
    {"another case", "hasui=0\n", 1},
    {"a number too large", "HasUI=99999999999999\n", 2147483647},
    {"no line end at the end", "HasUI=7", 7},
  };
  for (const Case& c : cases)
  {
    std::filesystem::remove(DataFolder() + "/plugin.ini");
    if (c.text)
      WriteIni(c.text);
    auto plug = MakeVelquin();
    EXPECT_EQ(plug->ReadIniValue("HasUI", 1), c.value) << c.what;
    EXPECT_EQ(plug->HasUI(), c.value != 0) << c.what;
  }
}

TEST_F(PluginPaths, ALineLongerThanTheBufferIsTestedInParts)
{
  // The second part of the long line starts with the key, so it matches on its own.
  WriteIni(std::string(2047, 'x') + "HasUI=0\n");
  auto plug = MakeVelquin();
  EXPECT_EQ(plug->ReadIniValue("HasUI", 1), 0);
}

TEST_F(PluginPaths, ANewInstanceAppliesTheDefaultPresetOfItsOwnFormatOnly)
{
  {
    auto first = MakeVelquin(kAPIVST3);
    first->GetParam(kGain)->Set(4.5);
    first->GetParam(kGuiScale)->Set(1.5);
    first->GetParam(kOsMode)->Set(2.0);
    ASSERT_TRUE(first->SaveDefaultPresetXML(*first, first->FormatFolder));
  }
  auto vst3 = MakeVelquin(kAPIVST3);
  EXPECT_EQ(vst3->GetParam(kGain)->Value(), 4.5);
  EXPECT_EQ(vst3->GetParam(kOsMode)->Value(), 2.0);
  EXPECT_EQ(vst3->GetGuiScale(), 1.5);
  EXPECT_STREQ(vst3->GetPresetName(0), "Init");

  auto vst2 = MakeVelquin(kAPIVST2);
  EXPECT_EQ(vst2->GetParam(kGain)->Value(), 0.0);
  EXPECT_EQ(vst2->GetGuiScale(), 1.0);
}

TEST_F(PluginPaths, ADefaultPresetOfAnotherVendorIsIgnored)
{
  std::filesystem::create_directories(DataFolder() + "/VST2");
  WriteFileBytes(DataFolder() + "/VST2/default.qvs",
                 XmlText("Another", "Velquin", "Init", ParamLine("Gain", "9.000000")));
  auto plug = MakeVelquin();
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 0.0);
  EXPECT_STREQ(plug->GetPresetName(0), "Init");
}
