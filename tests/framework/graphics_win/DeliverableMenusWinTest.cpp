// The built deliverables' plug-in menu and preset menu as system menus, with the system's
// message box, save dialog and tooltip window: each deliverable loaded through its entry point,
// its editor in a window of the test's, the menus read back through their handles and chosen
// with the keyboard, as a user does.

#include <gtest/gtest.h>

#include "DeliverableWinTestSupport.h"

#include "framework/vst2/IPlugVST2.h"
#include "presets/AboutText.h"
#include "tools/host/Vst2Plugin.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace velquin;
using namespace velquin::test;
using namespace std::chrono_literals;

namespace {

constexpr int kTooltipsIndex = 1;
constexpr int kGainIndex = 3;
constexpr double kGainMaxDb = 24.0; // "Gain": 0 to 24 dB on a power curve of exponent 2
// The Gain knob (60, 104, 142, 186), in points.
constexpr int kGainX = 101, kGainY = 145;

std::string WithoutBuildStamp(const std::string& text)
{
  std::istringstream lines(text);
  std::string out;
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("Build date: ") && !line.starts_with("Build time: "))
      out += line + "\n";
  return out;
}

std::vector<MenuEntry> ExpectedPluginMenu(bool tooltipsChecked)
{
  std::vector<MenuEntry> scales;
  for (int i = 0; i <= 10; ++i)
    scales.push_back(Item((std::to_wstring(50 + 25 * i) + L"%").c_str()));
  return {Item(L">> Plugin menu <<"), Separator(), Item(L"About ..."), Separator(), Item(L"Open manual ..."),
          Item(L"Changelog ..."), Item(L"Check for update ..."), Separator(), Item(L"Open data folder ..."),
          Separator(), Item(L"Tooltips", tooltipsChecked), Separator(), Item(L"Reset GUI scale"),
          Item(L"Set min GUI scale"), Separator(), Popup(L"Fixed GUI Scale", scales)};
}

using DeliverableMenusWin = DeliverableEditorFixture;

TEST_P(DeliverableMenusWin, PluginMenuIsASystemMenuWithItsItemsAndTooltipsTogglesTheParameterAndTheTooltipWindow)
{
  EXPECT_EQ(plugin->ParameterValue(kTooltipsIndex), 1.0);
  ASSERT_EQ(TooltipWindowsOver(Editor()).size(), 1u) << "tooltips are on at first";

  const auto shown = ClickAndChoose(kInfoMenuX, kInfoMenuY, [](const auto& menu) {
    return std::vector<int>{PositionOf(menu, L"Tooltips")};
  });
  EXPECT_EQ(shown, ExpectedPluginMenu(true));
  EXPECT_EQ(plugin->ParameterValue(kTooltipsIndex), 0.0);
  ASSERT_FALSE(listener.automated.empty());
  EXPECT_EQ(listener.automated.back(), (std::pair<int, double>{kTooltipsIndex, 0.0})) << "the host is told";
  EXPECT_TRUE(TooltipWindowsOver(Editor()).empty());

  const auto again = ClickAndChoose(kInfoMenuX, kInfoMenuY, [](const auto& menu) {
    return std::vector<int>{PositionOf(menu, L"Tooltips")};
  });
  EXPECT_EQ(again, ExpectedPluginMenu(false));
  EXPECT_EQ(plugin->ParameterValue(kTooltipsIndex), 1.0);
  const auto tooltips = TooltipWindowsOver(Editor());
  ASSERT_EQ(tooltips.size(), 1u);

  // The tooltip shows the hovered control's.
  SendMouse(Editor(), WM_MOUSEMOVE, kGainX, kGainY);
  Pump(40ms);
  EXPECT_EQ(TooltipText(tooltips[0]), L"Gain");
  SendMouse(Editor(), WM_MOUSEMOVE, kInfoMenuX, kInfoMenuY);
  Pump(40ms);
  EXPECT_EQ(TooltipText(tooltips[0]), L"Plugin info and options");
}

TEST_P(DeliverableMenusWin, DismissingThePluginMenuChangesNothing)
{
  const auto shown = ClickAndChoose(kInfoMenuX, kInfoMenuY, [](const auto&) { return std::vector<int>{}; });
  EXPECT_EQ(shown, ExpectedPluginMenu(true));
  EXPECT_EQ(plugin->ParameterValue(kTooltipsIndex), 1.0);
  EXPECT_TRUE(listener.automated.empty());
}

TEST_P(DeliverableMenusWin, AFixedGuiScaleRescalesTheEditor)
{
  ClickAndChoose(kInfoMenuX, kInfoMenuY, [](const auto& menu) {
    const int scale = PositionOf(menu, L"Fixed GUI Scale");
    return std::vector<int>{scale, PositionOf(menu[static_cast<std::size_t>(scale)].submenu, L"150%")};
  });
  int w = 0, h = 0;
  EXPECT_TRUE(PumpUntilDone([&] { return ClientSize(Editor(), w, h) && w == 1500; }));
  EXPECT_EQ(w, kEditorW * 3 / 2);
  EXPECT_EQ(h, kEditorH * 3 / 2);
}

TEST_P(DeliverableMenusWin, AboutShowsTheAboutTextInASystemMessageBox)
{
  std::wstring shownText;
  HWND boxOwner = nullptr;
  ShowAboutBox([&](HWND box) {
    shownText = MessageBoxText(box);
    boxOwner = GetWindow(box, GW_OWNER);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  EXPECT_TRUE(PumpUntilDone([&] { return !shownText.empty(); }));
  Pump(60ms);
  EXPECT_EQ(TopWindowOfClass(L"#32770"), nullptr) << "closed";
  EXPECT_NE(boxOwner, nullptr);

  // Seventeen lines; the message box shows them without the last line end.
  std::string expected;
  if (auto* vst2 = dynamic_cast<host::Vst2Plugin*>(plugin.get()))
    expected = BuildAboutText(*static_cast<const IPlugVST2*>(vst2->Effect()->object)->GetPlug());
  if (!expected.empty())
  {
    // Each module has a build stamp of its own: the deliverable's is not the test program's.
    EXPECT_EQ(WithoutBuildStamp(std::string(shownText.begin(), shownText.end())), WithoutBuildStamp(expected));
  }
  EXPECT_NE(shownText.find(L"\nBuild time: "), std::wstring::npos);
  EXPECT_NE(shownText.find(L"Velquin"), std::wstring::npos);
  EXPECT_NE(shownText.find(Wide(GetParam().name)), std::wstring::npos);
}

const std::vector<std::wstring> kFactoryPresets{L"Init", L"Finish +6dB -0.1dBFS", L"More +6dB -0.1dBFS",
                                                L"Gentle +6dB -0.1dBFS", L"Drive +3dB 0dBFS"};

std::vector<MenuEntry> ExpectedPresetMenu(const std::vector<std::wstring>& user)
{
  std::vector<MenuEntry> factory;
  for (const auto& name : kFactoryPresets)
    factory.push_back(Item(name.c_str()));
  std::vector<MenuEntry> menu{Item(L">> Preset menu <<"), Separator(), Item(L"Load preset ..."),
                              Item(L"Reset to default"), Separator(), Item(L"Save preset ..."),
                              Item(L"Save as default"), Separator(), Popup(L"Factory", factory)};
  if (!user.empty())
  {
    std::vector<MenuEntry> users;
    for (const auto& name : user)
      users.push_back(Item(name.c_str()));
    menu.push_back(Separator());
    menu.push_back(Popup(L"User", users));
  }
  return menu;
}

TEST_P(DeliverableMenusWin, PresetMenuIsASystemMenuAndAFactoryPresetIsRecalled)
{
  ASSERT_EQ(plugin->ParameterValue(kGainIndex), 0.0);
  const auto shown = ClickAndChoose(kPresetMenuX, kPresetMenuY, [](const auto& menu) {
    const int factory = PositionOf(menu, L"Factory");
    return std::vector<int>{factory, PositionOf(menu[static_cast<std::size_t>(factory)].submenu, L"More +6dB -0.1dBFS")};
  });
  EXPECT_EQ(shown, ExpectedPresetMenu({}));
  EXPECT_NEAR(plugin->ParameterValue(kGainIndex), std::sqrt(6.0 / kGainMaxDb), 1e-6);
}

TEST_P(DeliverableMenusWin, SavePresetTakesTheNameTypedIntoTheSystemSaveDialogAndTheUserListShowsIt)
{
  HWND dialogOwner = nullptr;
  bool typed = false;
  ClickAndChoose(
    kPresetMenuX, kPresetMenuY, [](const auto& menu) { return std::vector<int>{PositionOf(menu, L"Save preset ...")}; },
    {[&] {
      const HWND dialog = TopWindowOfClass(L"#32770");
      if (!dialog)
        return false;
      dialogOwner = GetWindow(dialog, GW_OWNER);
      // The file name box: a combo box with an edit in the explorer-style dialog, an edit otherwise.
      if (!SetDlgItemTextW(dialog, 0x47c, L"Saved on Windows"))
        SetDlgItemTextW(dialog, 0x480, L"Saved on Windows");
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      typed = true;
      return true;
    }});
  ASSERT_TRUE(typed);
  // The system hands a dialog owned by a child window to that window's top-level window.
  EXPECT_TRUE(dialogOwner == Editor() || dialogOwner == GetAncestor(Editor(), GA_ROOT))
    << "the editor's window owns the dialog";

  const auto shown = ClickAndChoose(kPresetMenuX, kPresetMenuY, [](const auto&) { return std::vector<int>{}; });
  EXPECT_EQ(shown, ExpectedPresetMenu({L"Saved on Windows"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, DeliverableMenusWin,
                         ::testing::Values(Deliverable{"VST2", VELQUIN_VST2_DELIVERABLE, kAPIVST2},
                                           Deliverable{"VST3", VELQUIN_VST3_BUNDLE, kAPIVST3}),
                         DeliverableName);

} // namespace
