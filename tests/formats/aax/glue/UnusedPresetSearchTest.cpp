#include <gtest/gtest.h>

#include <vector>

#include "formats/aax/glue/UnusedPresetSearch.h"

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
    for (size_t i = 0; i < c.used.size(); ++i)
      records.push_back({c.used[i], static_cast<int>(i)});
    Record* found = FindFirstUnusedPreset(records);
    if (c.expectedIndex < 0)
      EXPECT_EQ(found, nullptr);
    else
      EXPECT_EQ(found, &records[static_cast<size_t>(c.expectedIndex)]);
  }
}

TEST(UnusedPresetSearch, WorksOnTheFrameworkPresetRecords)
{
  std::vector<IPreset> records(3);
  records[0].mInitialized = true;
  records[0].SetName("Used");
  EXPECT_EQ(FindFirstUnusedPresetRecord(records), &records[1]);
  records[1].mInitialized = true;
  records[2].mInitialized = true;
  EXPECT_EQ(FindFirstUnusedPresetRecord(records), nullptr);
}
