// Each deliverable's build date and time are those of its own latest link: the copy of
// BuildInfo.cpp that it compiles is written again whenever any file its link reads has changed.
// Checked on the build graph that the build tool runs, so an incremental build cannot keep a
// stale date.

#include "tests/deliverables/BuildGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velquin::test {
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
  const std::vector<std::string> stampInputs = BuildStepInputs(stamp);
  const std::vector<std::string> linkInputs = BuildStepInputs(GetParam().file);
  ASSERT_FALSE(linkInputs.empty()) << "no link step found for " << GetParam().file;

  int stampObjects = 0;
  for (const std::string& input : linkInputs)
  {
    if (Contains(stampInputs, input))
      continue;
    // The one input the stamp cannot follow is the object compiled from it.
    if (Contains(BuildStepInputs(input), stamp))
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
} // namespace velquin::test
