#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Velquin.h"
#include "formats/aax/glue/UnusedPresetSearch.h"
#include "presets/PresetLists.h"
#include "tests/presets/PresetTestSupport.h"

using namespace velquin;

namespace {

struct Record
{
  bool mInitialized;
  int id;
};

} // namespace

TEST(UnusedPresetSearch, FindsTheFirstRecordWhoseUsedFlagIsClear)
{
  struct Case
  {
    std::vector<bool> used;
    int expectedIndex; // -1: none
  };
  const Case cases[] = {
    {{}, -1},
    {{true, true, true}, -1},
    {{false, true}, 0},
    {{true, false, false}, 1},
    {{true, true, false}, 2},
  };
  for (const Case& c : cases)
  {
    std::vector<Record> records;
    std::vector<std::unique_ptr<Record>> owned;
    for (size_t i = 0; i < c.used.size(); ++i)
    {
      records.push_back({c.used[i], static_cast<int>(i)});
      owned.push_back(std::make_unique<Record>(Record{c.used[i], static_cast<int>(i)}));
    }
    Record* found = FindFirstUnusedPreset(records);
    Record* foundOwned = FindFirstUnusedPreset(owned);
    if (c.expectedIndex < 0)
    {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(foundOwned, nullptr);
    }
    else
    {
      EXPECT_EQ(found, &records[static_cast<size_t>(c.expectedIndex)]);
      EXPECT_EQ(foundOwned, owned[static_cast<size_t>(c.expectedIndex)].get());
    }
  }
}

TEST(UnusedPresetSearch, SkipsEmptyPointersInAList)
{
  std::vector<std::unique_ptr<IPreset>> records;
  records.push_back(nullptr);
  records.push_back(std::make_unique<IPreset>());
  EXPECT_EQ(FindFirstUnusedPresetRecord(records), records[1].get());
}

class UnusedPresetSearchInPlugIn : public velquin::testing::TempDataHome
{
};

TEST_F(UnusedPresetSearchInPlugIn, FactoryListIsAllInUseUntilAnUnusedRecordIsAdded)
{
  const auto plug = MakeVelquin(kAPIAAX);
  PresetLists lists;
  ASSERT_GT(CreateFactoryPresets(*plug, lists), 0);
  EXPECT_EQ(FindFirstUnusedPresetRecord(lists.mFactory), nullptr);

  lists.mFactory.push_back(std::make_unique<IPreset>());
  lists.mFactory.push_back(std::make_unique<IPreset>());
  EXPECT_EQ(FindFirstUnusedPresetRecord(lists.mFactory), lists.mFactory[lists.mFactory.size() - 2].get());
}
