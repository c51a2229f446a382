#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "presets/PresetLists.h"
#include "presets/StateChunk.h"
#include "PresetTestSupport.h"

using namespace velquin;
using namespace velquin::testing;

namespace {

class PresetRecords : public TempDataHome
{
protected:
  void SetUp() override
  {
    TempDataHome::SetUp();
    plug = MakeVelquin();
  }

  std::vector<double> Values() const
  {
    std::vector<double> values;
    for (int i = 0; i < 16; ++i)
      values.push_back(plug->GetParam(i)->Value());
    return values;
  }

  std::vector<double> Defaults() const
  {
    std::vector<double> values;
    for (int i = 0; i < 16; ++i)
      values.push_back(plug->GetParam(i)->GetDefault());
    return values;
  }

  std::string ChunkText(const IPreset& record) const
  {
    std::string text;
    record.mChunk.GetStr(text, 28);
    return text;
  }

  std::unique_ptr<Velquin> plug;
};

} // namespace

TEST(UnsetPresetValue, IsTheAgreedDoubleBitForBit)
{
  EXPECT_EQ(std::bit_cast<uint64_t>(kUnsetPresetValue), 0x3E7AD742AEBDA37Dull);
}

TEST_F(PresetRecords, TheFactoryListHoldsFivePresetsInOrderAndTheSlotHoldsInit)
{
  const auto& factory = plug->GetPresetLists().mFactory;
  std::vector<std::string> names;
  for (const auto& record : factory)
    names.push_back(record->mName);
  EXPECT_EQ(names, (std::vector<std::string>{"Init", "Finish +6dB -0.1dBFS", "More +6dB -0.1dBFS",
                                             "Gentle +6dB -0.1dBFS", "Drive +3dB 0dBFS"}));
  for (const auto& record : factory)
    EXPECT_TRUE(record->mInitialized);
  EXPECT_STREQ(plug->GetPresetLists().mDefault.mName, "Init");
  EXPECT_STREQ(plug->GetPresetName(0), "Init");
  EXPECT_TRUE(plug->GetPreset(0)->mInitialized);
  EXPECT_EQ(plug->GetPreset(0)->mChunk, plug->GetPresetLists().mDefault.mChunk);
  EXPECT_FALSE(plug->GetPresetLists().mMenuApply);
}

TEST_F(PresetRecords, EachFactoryPresetAppliesItsTableOfValues)
{
  // Parameters 3 to 11; all others at their defaults.
  struct Row
  {
    const char* name;
    double values[9];
  };
  const Row rows[] = {
    {"Finish +6dB -0.1dBFS", {6.0, 0.0, 0.0, 0, 1, -0.1, 0.0, 0.0, 1}},
    {"More +6dB -0.1dBFS", {6.0, 1.0, 0.0, 0, 1, -0.1, 0.0, 0.0, 1}},
    {"Gentle +6dB -0.1dBFS", {6.0, 0.0, 0.0, 1, 1, -0.1, 0.0, 0.0, 1}},
    {"Drive +3dB 0dBFS", {0.0, 0.0, 0.0, 0, 0, -0.0, 3.0, 100.0, 1}},
  };
  const auto& factory = plug->GetPresetLists().mFactory;
  for (size_t r = 0; r < 4; ++r)
  {
    ASSERT_STREQ(factory[r + 1]->mName, rows[r].name);
    auto fresh = MakeVelquin();
    fresh->ApplyPresetRecord(*factory[r + 1], false);
    std::vector<double> expected = Defaults();
    for (int i = 0; i < 9; ++i)
      expected[static_cast<size_t>(kGain + i)] = rows[r].values[i];
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(fresh->GetParam(i)->Value(), expected[static_cast<size_t>(i)]) << rows[r].name << " " << i;
    EXPECT_STREQ(fresh->GetPresetName(0), rows[r].name);
  }
}

TEST_F(PresetRecords, TheDrivePresetHoldsCeilingAsNegativeZero)
{
  const IPreset& drive = *plug->GetPresetLists().mFactory.at(4);
  EXPECT_NE(ChunkText(drive).find(ParamLine("Ceiling", "-0.000000")), std::string::npos);
}

TEST_F(PresetRecords, AMenuApplyChangesOnlyThePresetsOwnParameters)
{
  plug->GetParam(kGuiScale)->Set(2.0);
  plug->GetParam(kOsMode)->Set(2.0); // 4x
  plug->GetParam(kToggleTooltips)->Set(0.0);
  plug->GetParam(kOnlineUpdateCheck)->Set(0.0);
  plug->GetParam(kLimitMode)->Set(1.0);
  plug->GetParam(kSatMode)->Set(1.0);
  plug->GetParam(koutputmode)->Set(1.0);

  plug->ApplyPresetRecord(*plug->GetPresetLists().mFactory.at(2), true);
  EXPECT_FALSE(plug->GetPresetLists().mMenuApply);
  EXPECT_EQ(plug->GetParam(kGuiScale)->Value(), 2.0);
  EXPECT_EQ(plug->GetParam(kOsMode)->Value(), 2.0);
  EXPECT_EQ(plug->GetParam(kToggleTooltips)->Value(), 0.0);
  EXPECT_EQ(plug->GetParam(kOnlineUpdateCheck)->Value(), 0.0);
  EXPECT_EQ(plug->GetParam(kLimitMode)->Value(), 0.0);
  EXPECT_EQ(plug->GetParam(kSatMode)->Value(), 0.0);
  EXPECT_EQ(plug->GetParam(koutputmode)->Value(), 0.0);
  EXPECT_EQ(plug->GetParam(kAttack)->Value(), 1.0);
  EXPECT_STREQ(plug->GetPresetName(0), "More +6dB -0.1dBFS");

  // "Reset to default" applies the default record to every parameter.
  plug->ApplyPresetRecord(plug->GetPresetLists().mDefault, false);
  EXPECT_EQ(Values(), Defaults());
  EXPECT_STREQ(plug->GetPresetName(0), "Init");
}

TEST_F(PresetRecords, ARecordMadeFromPairsTakesDefaultsForUnsetEntriesAndTheLastPairWins)
{
  IPreset record;
  MakePresetRecord(*plug, record, "Pairs", {{kGain, 2.0}, {kGain, 3.0}, {kMeterMode, 2}, {kDrive, kUnsetPresetValue}});
  EXPECT_TRUE(record.mInitialized);
  plug->GetParam(kDrive)->Set(5.0);
  plug->ApplyPresetRecord(record, false);
  std::vector<double> expected = Defaults();
  expected[kGain] = 3.0;
  expected[kMeterMode] = 2.0;
  EXPECT_EQ(Values(), expected);
}

TEST_F(PresetRecords, RecordNamesAreCutTo255Bytes)
{
  IPreset record;
  const std::string longName(300, 'r');
  MakePresetRecord(*plug, record, longName.c_str(), {});
  EXPECT_EQ(std::string(record.mName), longName.substr(0, 255));
  CopyPresetToFirstSlot(*plug, record);
  EXPECT_EQ(std::string(plug->GetPresetName(0)), longName.substr(0, 255));
}

TEST_F(PresetRecords, AUserFileGivesARecordWithItsNameInUtf8AndDefaultsForWhatItDoesNotName)
{
  const std::string path = DataFolder() + "/User.qvs";
  WriteFileBytes(path, XmlText("Corvanthe", "Velquin", "Caf\xE9 Gain", ParamLine("Gain", "9.000000")));
  IPreset record;
  plug->GetParam(kAttack)->Set(50.0);
  LoadPresetFileIntoRecord(*plug, *plug, &record, path, false);
  EXPECT_TRUE(record.mInitialized);
  EXPECT_STREQ(record.mName, "Caf\xC3\xA9 Gain");

  plug->ApplyPresetRecord(record, false);
  std::vector<double> expected = Defaults();
  expected[kGain] = 9.0;
  EXPECT_EQ(Values(), expected);

  LoadPresetFileIntoRecord(*plug, *plug, nullptr, path, false); // no record: nothing happens
}

TEST_F(PresetRecords, AUserFileNameOf300CharactersGivesARecordNameOf255Bytes)
{
  const std::string path = DataFolder() + "/Long.qvs";
  WriteFileBytes(path, XmlText("Corvanthe", "Velquin", std::string(300, 'L'), ParamLine("Gain", "1.000000")));
  IPreset record;
  LoadPresetFileIntoRecord(*plug, *plug, &record, path, false);
  EXPECT_EQ(std::string(record.mName), std::string(255, 'L'));
}

TEST_F(PresetRecords, TheRescanListsAcceptedQvsFilesInByteOrder)
{
  const std::string folder = DataFolder();
  WriteFileBytes(folder + "/b.qvs", XmlText("Corvanthe", "Velquin", "B", ParamLine("Gain", "2.000000")));
  WriteFileBytes(folder + "/a.qvs", XmlText("Corvanthe", "Quorv", "A", ParamLine("Gain", "1.000000")));
  WriteFileBytes(folder + "/C.qvs", XmlText("Corvanthe", "Velquin", "C", ParamLine("Gain", "3.000000")));
  WriteFileBytes(folder + "/other.qvs", XmlText("Else", "Velquin", "Other", ""));
  WriteFileBytes(folder + "/broken.qvs", "<PresetXMLTree>");
  WriteFileBytes(folder + "/d.QVS", XmlText("Corvanthe", "Velquin", "D", ""));
  WriteFileBytes(folder + "/e.qvs.bak", XmlText("Corvanthe", "Velquin", "E", ParamLine("Gain", "5.000000")));
  std::filesystem::create_directories(folder + "/folder.qvs");
  WriteFileBytes(folder + "/plugin.ini", "HasUI=1\n");

  plug->GetParam(kGain)->Set(7.0);
  plug->RescanUserPresets();
  std::vector<std::string> names;
  for (const auto& record : plug->GetPresetLists().mUser)
    names.push_back(record->mName);
  EXPECT_EQ(names, (std::vector<std::string>{"C", "A", "B", "E"}));
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 7.0); // checking changes nothing

  // A second rescan replaces the list.
  std::filesystem::remove(folder + "/b.qvs");
  plug->RescanUserPresets();
  EXPECT_EQ(plug->GetPresetLists().mUser.size(), 3u);
}

// A hostile or damaged file among the user's presets is left out; the others still load.
TEST_F(PresetRecords, TheRescanLeavesOutDeepFilesAndSweepsAwayWhatKilledSavesLeft)
{
  const std::string folder = DataFolder();
  WriteFileBytes(folder + "/a.qvs", XmlText("Corvanthe", "Velquin", "A", ParamLine("Gain", "1.000000")));
  std::string nested;
  for (int i = 0; i < 60000; ++i)
    nested += "<a>";
  WriteFileBytes(folder + "/deep.qvs", XmlText("Corvanthe", "Velquin", "Deep", ParamLine("Gain", "2.000000") + nested));
  const std::string leftOver = folder + "/.velquin-save-77-3.tmp";
  WriteFileBytes(leftOver, XmlText("Corvanthe", "Velquin", "Half", ""));
  std::filesystem::last_write_time(leftOver, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));

  plug->RescanUserPresets();
  ASSERT_EQ(plug->GetPresetLists().mUser.size(), 1u);
  EXPECT_STREQ(plug->GetPresetLists().mUser[0]->mName, "A");
  EXPECT_FALSE(std::filesystem::exists(leftOver));
}
