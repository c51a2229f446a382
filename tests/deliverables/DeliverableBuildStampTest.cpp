// Each deliverable's build date and time are those of its own latest link: the copy of
// BuildInfo.cpp that it compiles is written again whenever any file its link reads has changed.
// Checked on the build graph that Ninja runs, so an incremental build cannot keep a stale date.

#include "framework/platform/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace velquin {
namespace {

struct StampedDeliverable
{
  const char* name;
  const char* file;
  const char* stampSource;
};

void PrintTo(const StampedDeliverable& deliverable, std::ostream* out) { *out << deliverable.name; }

const StampedDeliverable kDeliverables[] = {
#ifdef VELQUIN_VST2_DELIVERABLE
  {"VST2", VELQUIN_VST2_DELIVERABLE, VELQUIN_VST2_BUILD_STAMP},
#endif
#ifdef VELQUIN_VST3_DELIVERABLE
  {"VST3", VELQUIN_VST3_DELIVERABLE, VELQUIN_VST3_BUILD_STAMP},
#endif
#ifdef VELQUIN_AAX_DELIVERABLE
  {"AAX", VELQUIN_AAX_DELIVERABLE, VELQUIN_AAX_BUILD_STAMP},
#endif
};

// Ninja names a file inside the build folder relative to it (sometimes in full as well);
// results are compared in full.
std::string FullPath(const std::string& ninjaName)
{
  return (std::filesystem::path(VELQUIN_BUILD_DIR) / ninjaName).lexically_normal().string();
}

std::string NinjaName(const std::string& fullPath)
{
  const std::filesystem::path relative = std::filesystem::path(fullPath).lexically_relative(VELQUIN_BUILD_DIR);
  return relative.empty() || *relative.begin() == ".." ? fullPath : relative.string();
}

// The files the build edge of `file` reads, explicit and implicit (not the order-only ones), in
// full: from "ninja -t query", whose inputs section lists them as "a", "| b" and "|| c".
std::vector<std::string> EdgeInputs(const std::string& file)
{
  const platform::ProgramResult result =
    platform::RunProgram({VELQUIN_NINJA, "-C", VELQUIN_BUILD_DIR, "-t", "query", NinjaName(file)}, 1024 * 1024);
  EXPECT_TRUE(result.started && result.exitCode == 0) << "ninja -t query " << file;
  std::vector<std::string> inputs;
  std::istringstream in(result.output);
  bool inInputs = false;
  for (std::string line; std::getline(in, line);)
  {
    const std::string item = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (item.starts_with("input:"))
      inInputs = true;
    else if (item.starts_with("outputs:"))
      inInputs = false;
    else if (inInputs && !item.starts_with("|| "))
      inputs.push_back(FullPath(item.starts_with("| ") ? item.substr(2) : item));
  }
  return inputs;
}

bool Contains(const std::vector<std::string>& list, const std::string& item)
{
  return std::find(list.begin(), list.end(), item) != list.end();
}

class DeliverableBuildStampTest : public ::testing::TestWithParam<StampedDeliverable>
{
};

TEST_P(DeliverableBuildStampTest, IsCompiledAgainWheneverAnythingTheLinkReadsChanges)
{
  const std::string stamp = GetParam().stampSource;
  const std::vector<std::string> stampInputs = EdgeInputs(stamp);
  const std::vector<std::string> linkInputs = EdgeInputs(GetParam().file);
  ASSERT_FALSE(linkInputs.empty()) << "no link step found for " << GetParam().file;

  int stampObjects = 0;
  for (const std::string& input : linkInputs)
  {
    if (Contains(stampInputs, input))
      continue;
    // The one input the stamp cannot follow is the object compiled from it.
    if (Contains(EdgeInputs(input), stamp))
      ++stampObjects;
    else
      ADD_FAILURE() << GetParam().name << " links " << input << " but its build stamp does not follow it";
  }
  EXPECT_EQ(stampObjects, 1) << GetParam().name << " links its build stamp once";
}

INSTANTIATE_TEST_SUITE_P(Deliverables, DeliverableBuildStampTest, ::testing::ValuesIn(kDeliverables),
                         [](const ::testing::TestParamInfo<StampedDeliverable>& info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace velquin
