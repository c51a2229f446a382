/*
 * Tests the info menu that the editor opens at a fixed point: its item list, its check marks and
 * what choosing each item does. Each fixture test opens the editor in SetUp, and Choose passes an
 * item path to ChooseFromMenu at that point. The About box, the scale items and the update check
 * take effect only at the next plug->OnIdle, so tests check that nothing happened before the tick
 * and that it happened exactly once after. Fakes for the desktop and the host record opened
 * addresses, message boxes and parameter changes for the checks.
 */
#include <sstream>
#include <string>
#include <vector>

#include "framework/platform/Platform.h"
#include "tests/ui/EditorTestSupport.h"
#include "ui/IBInfoMenuZK.h"

namespace velquin::test {
namespace {

// The point inside the info menu control where MenuItemsAt and ChooseFromMenu click; every test in
// this file opens the menu there.
constexpr float kMenuX = 98.f, kMenuY = 30.f;

class PluginMenu : public EditorTest
{
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    OpenEditor();
  }
  void Choose(const std::vector<std::string>& path) { ChooseFromMenu(kMenuX, kMenuY, path); }
  // The fixture's home folder joined by the platform separator; the opened file addresses below
  // are compared against it.
  std::string DataFolder() const { return mHome + velquin::platform::kPathSeparator + "Velquin"; }
};

// Splits on '\n' with getline, which yields no empty last element after a trailing newline:
// "a\nb\n" gives two lines, so the About text can end in '\n' and still count 17.
std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

TEST_F(PluginMenu, ListsItsItemsAndTheFixedScalesWithoutCheckMarks)
{
  const std::vector<std::string> expected = {
    ">> Plugin menu <<", "-", "About ...", "-", "Open manual ...", "Changelog ...", "Check for update ...", "-",
    "Open data folder ...", "-", "Tooltips", "-", "Reset GUI scale", "Set min GUI scale", "-", "Fixed GUI Scale >"};
  EXPECT_EQ(MenuItemsAt(kMenuX, kMenuY), expected);
  // Opening again gives the same menu, nothing accumulates.
  EXPECT_EQ(MenuItemsAt(kMenuX, kMenuY), expected);
  const std::vector<std::string> scales = {"50%",  "75%",  "100%", "125%", "150%", "175%",
                                           "200%", "225%", "250%", "275%", "300%"};
  EXPECT_EQ(MenuItemsAt(kMenuX, kMenuY, {"Fixed GUI Scale"}), scales);
  // The control owns the menu object, which is read here because the item strings carry no check
  // marks.
  const auto& menu = dynamic_cast<IBInfoMenuZK&>(Control(kRowInfoMenu)).GetMenu();
  // The last top-level item is "Fixed GUI Scale", so its submenu holds the eleven scales.
  const IPopupMenu* fixed = menu.GetItem(menu.NItems() - 1)->GetSubmenu();
  for (int i = 0; i < fixed->NItems(); ++i)
    EXPECT_FALSE(fixed->IsItemChecked(i));
}

TEST_F(PluginMenu, TheTooltipsItemShowsAndTogglesTheSetting)
{
  // Opening the menu first lets it set its check marks from the current state before they are
  // read.
  MenuItemsAt(kMenuX, kMenuY);
  const auto& menu = dynamic_cast<IBInfoMenuZK&>(Control(kRowInfoMenu)).GetMenu();
  // Index 10 is "Tooltips" in the list above, counting separators and the title; it starts
  // checked.
  EXPECT_TRUE(menu.IsItemChecked(10));

  Choose({"Tooltips"});
  EXPECT_DOUBLE_EQ(Value(kToggleTooltips), 0.0);
  EXPECT_FALSE(UI().TooltipsEnabled());
  // The host hears exactly one change, and the hidden tooltips row mirrors the new value.
  EXPECT_EQ(host.ChangesOf(kToggleTooltips), std::vector<double>{0.0});
  EXPECT_EQ(Control(kRowHiddenTooltips).GetValue(), 0.0);
  MenuItemsAt(kMenuX, kMenuY);
  EXPECT_FALSE(menu.IsItemChecked(10));

  Choose({"Tooltips"});
  EXPECT_DOUBLE_EQ(Value(kToggleTooltips), 1.0);
  EXPECT_TRUE(UI().TooltipsEnabled());
}

TEST_F(PluginMenu, AFixedScaleOfOneHundredFiftyPercentGivesA1500By405Editor)
{
  Choose({"Fixed GUI Scale", "150%"});
  // The extra parameter stores the chosen item's index: 150% is item 4 of 50%..300%, not the scale
  // itself.
  EXPECT_DOUBLE_EQ(plug->GetExtraParam(kFixedGuiScale)->Value(), 4.0);
  EXPECT_DOUBLE_EQ(Value(kGuiScale), 1.5);
  // The window resizes only on idle; at 1.5 the 1000 by 270 editor becomes 1500 by 405.
  plug->OnIdle();
  EXPECT_EQ(UI().WindowWidth(), 1500);
  EXPECT_EQ(UI().WindowHeight(), 405);
  EXPECT_EQ(UI().PlatformWidth(), 1500);
  EXPECT_EQ(UI().PlatformHeight(), 405);
  // Rescaling adds no controls.
  EXPECT_EQ(UI().NControls(), kNumEditorRows);
}

TEST_F(PluginMenu, ResetAndMinimumScaleItemsResizeAtTheNextIdleTick)
{
  Choose({"Set min GUI scale"});
  plug->OnIdle();
  EXPECT_FLOAT_EQ(UI().GetDrawScale(), 0.5f);
  EXPECT_EQ(UI().WindowWidth(), 500);
  Choose({"Reset GUI scale"});
  plug->OnIdle();
  EXPECT_FLOAT_EQ(UI().GetDrawScale(), 1.f);
}

TEST_F(PluginMenu, AboutShowsTheAboutTextInAMessageBoxOnce)
{
  // Two choices before any idle tick still produce a single box, so repeated requests collapse
  // into one.
  Choose({"About ..."});
  Choose({"About ..."});
  EXPECT_TRUE(UI().MessageBoxes().empty());
  plug->OnIdle();
  plug->OnIdle();
  ASSERT_EQ(UI().MessageBoxes().size(), 1u);
  // The pair's second member is the box title and the first is its text.
  EXPECT_EQ(UI().MessageBoxes()[0].second, "About");
}

TEST_F(PluginMenu, TheAboutTextDescribesProductBuildFormatHostAndAudioSetUp)
{
  // Both formats are run because the Format line names the API.
  for (const EAPI api : {kAPIVST2, kAPIVST3})
  {
    SCOPED_TRACE(APIName(api));
    MakePlug(api);
    OpenEditor();
    Choose({"About ..."});
    plug->OnIdle();
    ASSERT_EQ(UI().MessageBoxes().size(), 1u);
    const std::string& text = UI().MessageBoxes()[0].first;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "Manufacturer: Corvanthe");
    EXPECT_EQ(lines[1], "Plugin name: Velquin");
    EXPECT_EQ(lines[2], "Version: 2.1.15");
    // rfind(prefix, 0) == 0 is a prefix test; the date and time differ per build, so only the
    // prefix and the length are fixed.
    EXPECT_EQ(lines[3].rfind("Build date: ", 0), 0u);
    EXPECT_EQ(lines[3].size(), std::string("Build date: Oct  7 2024").size());
    EXPECT_EQ(lines[4].rfind("Build time: ", 0), 0u);
    EXPECT_EQ(lines[4].size(), std::string("Build time: 07:40:24").size());
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], std::string("Format: ") + APIName(api) + " x64 (INTEL, NANOVG, OPENGL)");
    EXPECT_EQ(lines[7], "Host: Reaper");
    EXPECT_EQ(lines[8], "Channels: 2-2 (2-2)");
    const int latency = plug->GetLatency();
    char delay[64];
    // Built the same way from the plug's latency at 48000 Hz: 96 samples would give "96 smp (2.0
    // ms)".
    std::snprintf(delay, sizeof delay, "Plugin delay: %d smp (%.1f ms)", latency, latency * 1000.0 / 48000.0);
    EXPECT_EQ(lines[9], delay);
    EXPECT_EQ(lines[10], "Sample Rate: 48000.00 Hz");
    EXPECT_EQ(lines[11], "Block Size: 512 smp");
    EXPECT_EQ(lines[12], "");
    EXPECT_EQ(lines[13], "Trademarks:");
    EXPECT_EQ(lines[14], "VST/VST3: Steinberg Media Technologies GmbH");
    EXPECT_EQ(lines[15], "AAX: Avid Technology Inc.");
    EXPECT_EQ(lines[16], "AU: Apple Inc.");
  }
}

TEST_F(PluginMenu, CheckForUpdateOpensTheVersionCheckPageAtTheNextIdleTick)
{
  Choose({"Check for update ..."});
  // Nothing opens until the idle tick.
  EXPECT_TRUE(desktop->openedUrls.empty());
  plug->OnIdle();
  ASSERT_EQ(desktop->openedUrls.size(), 1u);
  const std::string& url = desktop->openedUrls[0];
  EXPECT_EQ(url.rfind("https://", 0), 0u);
  const std::string query = "/productversioncheck?product=Velquin&version=2.1.15";
  ASSERT_GE(url.size(), query.size());
  // Only the tail is compared, so the host part of the address is not fixed.
  EXPECT_EQ(url.substr(url.size() - query.size()), query);
  // A second tick opens nothing more, because the request was used up.
  plug->OnIdle();
  EXPECT_EQ(desktop->openedUrls.size(), 1u);
}

TEST_F(PluginMenu, WithoutAConnectionNoPageOpensAndNothingIsShown)
{
  // The desktop fake now reports no connection.
  desktop->connected = false;
  Choose({"Check for update ..."});
  plug->OnIdle();
  EXPECT_TRUE(desktop->openedUrls.empty());
  EXPECT_TRUE(UI().MessageBoxes().empty());
}

TEST_F(PluginMenu, ManualAndDataFolderOpenAsFileAddressesOfTheRealPaths)
{
  Choose({"Open manual ..."});
  Choose({"Open data folder ..."});
  Choose({"Changelog ..."});
  // These three open at once, with no idle tick, unlike the update check.
  ASSERT_EQ(desktop->openedUrls.size(), 3u);
  // The space in the file name is encoded as %20.
  EXPECT_EQ(desktop->openedUrls[0], "file://" + DataFolder() + "/Velquin%20manual.pdf");
  EXPECT_EQ(desktop->openedUrls[1], "file://" + DataFolder());
  const std::string changelog = "/products/quorv#Changelog";
  EXPECT_EQ(desktop->openedUrls[2].rfind("https://", 0), 0u);
  EXPECT_EQ(desktop->openedUrls[2].substr(desktop->openedUrls[2].size() - changelog.size()), changelog);
}

TEST(FileUrl, EscapesEverythingButPlainPathCharacters)
{
  EXPECT_EQ(IBInfoMenuZK::FileUrl("/home/a b/Velquin"), "file:///home/a%20b/Velquin");
  EXPECT_EQ(IBInfoMenuZK::FileUrl("/x/#?%"), "file:///x/%23%3F%25");
  EXPECT_EQ(IBInfoMenuZK::FileUrl("/d/\xC3\xA9"), "file:///d/%C3%A9");
}

TEST_F(PluginMenu, ADismissedMenuChangesNothing)
{
  // Opening the menu and dismissing it without a choice must leave all three records empty.
  MenuItemsAt(kMenuX, kMenuY);
  plug->OnIdle();
  EXPECT_TRUE(desktop->openedUrls.empty());
  EXPECT_TRUE(UI().MessageBoxes().empty());
  EXPECT_TRUE(host.paramChanges.empty());
}

} // namespace
} // namespace velquin::test
