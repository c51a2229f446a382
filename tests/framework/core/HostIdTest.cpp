#include <gtest/gtest.h>

#include <string>

#include "framework/core/HostId.h"

using namespace velquin;

TEST(FindHostId, MatchesTheFirstRowInTableOrder)
{
  struct Case { const char* text; int id; } cases[] = {
    {"REAPER", 1}, {"Reaper", 1}, {"reaper64", 1},
    {"VST Live", 57}, {"Ableton Live 11", 9},
    {"WaveLab Elements 11", 32}, {"WaveLab Pro 11", 31},
    {"Pro Tools", 0}, {"ProTools", 2},
    {"Cubase standalone", 3}, {"www reaper", 1}, {"standalone", 24}, {"www", 35},
    {"My element host", 51}, {"kv_ElementFX", 51},
    {"bias peak", 19}, {"olive", 9},
    {"Bitwig Studio", 34}, {"Reason", 36}, {"Mixbus32C", 50}, {"Ardour", 28},
    {"", 0}, {"Unknown Host", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindHostId(c.text), c.id) << c.text;
}

TEST(FindHostId, BytesAbove127AreKeptAndOnlyAsciiLettersLowered)
{
  EXPECT_EQ(FindHostId("\xC3\x84 REAPER"), 1);
  EXPECT_EQ(FindHostId("\xD0\xA0" "EAPER"), 0);
}

TEST(FindHostId, AnOverlongTextIsJudgedByItsFirst255Bytes)
{
  std::string text(300, 'x');
  text.replace(10, 6, "REAPER");
  EXPECT_EQ(FindHostId(text.c_str()), 1);
  std::string late(300, 'x');
  late.replace(280, 6, "REAPER");
  EXPECT_EQ(FindHostId(late.c_str()), 0);
  EXPECT_EQ(FindHostId(nullptr), 0);
}
