#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/platform/BuildInfo.h"
#include "presets/AboutText.h"
#include "presets/VersionCheck.h"
#include "PresetTestSupport.h"

using namespace velquin;
using namespace velquin::testing;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the last line ends with a line feed";
  return lines;
}

class AboutText : public TempDataHome
{
};

} // namespace

TEST(HostNames, KnownIdsGiveTheirNamesAndEveryOtherIdUnknown)
{
  struct Case
  {
    int id;
    const char* name;
  };
  const Case cases[] = {{1, "Reaper"},        {2, "Protools"},           {7, "FL Studio"},
                        {31, "Wavelab"},      {32, "Wavelab Elements"},  {44, "Blue Cat's Vst Host"},
                        {61, "Cantabile 3"},  {0, "Unknown"},            {-1, "Unknown"},
                        {62, "Unknown"},      {1000, "Unknown"},         {-7, "Unknown"}};
  for (const Case& c : cases)
  {
    std::string name = "stale";
    HostDisplayName(c.id, name);
    EXPECT_EQ(name, c.name) << c.id;
  }
}

TEST_F(AboutText, HoldsTheSeventeenLinesOfTheCurrentSetUp)
{
  auto plug = MakeVelquin(kAPIVST2);
  plug->SetSampleRateAndBlockSize(44100.0, 512);
  plug->SetLatencyValue(1034);
  plug->SetHost("REAPER", 0);
  const std::vector<std::string> lines = Lines(plug->BuildAboutText());
  const std::vector<std::string> expected = {
    "Manufacturer: Corvanthe",
    "Plugin name: Velquin",
    "Version: 2.1.15",
    std::string("Build date: ") + platform::BuildDateText(),
    std::string("Build time: ") + platform::BuildTimeText(),
    "",
    "Format: VST2 x64 (INTEL, NANOVG, OPENGL)",
    "Host: Reaper",
    "Channels: 2-2 (2-2)",
    "Plugin delay: 1034 smp (23.4 ms)",
    "Sample Rate: 44100.00 Hz",
    "Block Size: 512 smp",
    "",
    "Trademarks:",
    "VST/VST3: Steinberg Media Technologies GmbH",
    "AAX: Avid Technology Inc.",
    "AU: Apple Inc.",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(AboutText, ShowsFormatUnknownHostZeroDelayAndOneConnectedInput)
{
  auto plug = MakeVelquin(kAPIVST3);
  plug->SetSampleRateAndBlockSize(44100.0, 256);
  plug->SetLatencyValue(0);
  plug->SetChannelConnections(1, 2);
  const std::vector<std::string> lines = Lines(plug->BuildAboutText());
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[6], "Format: VST3 x64 (INTEL, NANOVG, OPENGL)");
  EXPECT_EQ(lines[7], "Host: Unknown");
  EXPECT_EQ(lines[8], "Channels: 1-2 (2-2)");
  EXPECT_EQ(lines[9], "Plugin delay: 0 smp (0.0 ms)");

  auto aax = MakeVelquin(kAPIAAX);
  EXPECT_EQ(Lines(aax->BuildAboutText())[6], "Format: AAX x64 (INTEL, NANOVG, OPENGL)");
}

TEST(VersionCheckAddress, IsTheMakersSiteWithProductAndVersionInTheQuery)
{
  EXPECT_EQ(BuildVersionCheckAddress("Velquin", "2.1.15"),
            std::string(kMakerWebAddress) + "/productversioncheck?product=Velquin&version=2.1.15");
}

TEST(VersionCheckAddress, ANogpuEndingIsCutAndNogpuElsewhereStays)
{
  const std::string prefix = std::string(kMakerWebAddress) + "/productversioncheck?product=";
  EXPECT_EQ(BuildVersionCheckAddress("Velquinnogpu", "2.1.15"), prefix + "Velquin&version=2.1.15");
  EXPECT_EQ(BuildVersionCheckAddress("nogpuVelquin", "2.1.15"), prefix + "nogpuVelquin&version=2.1.15");
  EXPECT_EQ(BuildVersionCheckAddress("nogpu", "1"), prefix + "&version=1");
  EXPECT_EQ(BuildVersionCheckAddress("gpu", "1"), prefix + "gpu&version=1");
}
