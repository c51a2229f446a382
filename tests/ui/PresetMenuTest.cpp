/*
 * Tests the preset bar: a caption that opens the preset menu, and previous and next buttons that
 * step through the factory presets. Each fixture test opens the editor; Choose clicks the caption
 * and walks an item path, and Draw forces a full redraw because the caption text is read after
 * drawing. Paths queued in the desktop fake's answers act as the file dialog's choice, and an
 * empty queue acts as a cancel. The host's presetChanges counter shows whether a step reached the
 * host. EllipsizeMiddle is tested on its own with a table of cases.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "framework/platform/Platform.h"
#include "tests/ui/EditorTestSupport.h"
#include "ui/IBPresetMenuZK.h"

namespace velquin::test {
namespace {

// The caption point and the row where the bar and its two buttons lie.
constexpr float kCaptionX = 500.f, kBarY = 19.f;
// The x positions of the previous and next buttons, on the same row.
constexpr float kPreviousX = 615.f, kNextX = 637.f;

// The order of the Factory submenu, which is also the order the next button steps through.
const std::vector<std::string> kFactoryNames = {"Init", "Finish +6dB -0.1dBFS", "More +6dB -0.1dBFS",
                                                "Gentle +6dB -0.1dBFS", "Drive +3dB 0dBFS"};

class PresetMenu : public EditorTest
{
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    OpenEditor();
  }
  IBPresetMenuZK& Menu() { return dynamic_cast<IBPresetMenuZK&>(Control(kRowPresetMenu)); }
  void Choose(const std::vector<std::string>& path) { ChooseFromMenu(kCaptionX, kBarY, path); }
  std::string DataFolder() const { return mHome + velquin::platform::kPathSeparator + "Velquin"; }
  // The name of the plug's current preset, which is what the caption and the steps are checked
  // against.
  std::string CurrentName() { return plug->GetPresetName(plug->GetCurrentPresetIdx()); }
  // Draws the editor, as the screen would.
  void Draw()
  {
    // Marking every control dirty makes DrawDirty redraw all of them, caption included.
    UI().SetAllControlsDirty();
    UI().DrawDirty();
  }
};

TEST(EllipsizeMiddle, ShortensFromTheMaximumLengthOnKeepingBothEnds)
{
  struct Case
  {
    std::string text;
    int max;
    std::string expected;
  };
  // Text at or above max is cut to exactly max characters: " ... " plus the kept ends, with the
  // head taking the extra character. At 20 that keeps 8 + 7, and at 7 it keeps 1 + 1. With max 6
  // the text is left whole.
  const Case cases[] = {
    {"Finish +6dB -0.1dBFS", 20, "Finish + ... 0.1dBFS"}, // exactly 20: still shortened
    {"More +6dB -0.1dBFS", 20, "More +6dB -0.1dBFS"},
    {"Init", 20, "Init"},
    {"abcdefghijklmnopqrstuvwxyz0123", 20, "abcdefgh ... xyz0123"},
    {"", 20, ""},
    {"a long name that stays", 6, "a long name that stays"},
    {"abcdefg", 7, "a ... g"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EllipsizeMiddle(c.text, c.max), c.expected) << c.text;
}

TEST_F(PresetMenu, ListsItsCommandsAndTheFactoryPresets)
{
  const std::vector<std::string> expected = {">> Preset menu <<", "-", "Load preset ...", "Reset to default", "-",
                                             "Save preset ...",   "Save as default", "-", "Factory >"};
  EXPECT_EQ(MenuItemsAt(kCaptionX, kBarY), expected);
  EXPECT_EQ(MenuItemsAt(kCaptionX, kBarY, {"Factory"}), kFactoryNames);
}

TEST_F(PresetMenu, TheCaptionShowsTheCurrentPresetShortenedAndTheTooltipTheFullName)
{
  Draw();
  EXPECT_EQ(Menu().GetCaption(), "Init");
  // The tooltip puts "Preset menu: " before the full, unshortened name.
  EXPECT_EQ(Menu().GetTooltip(), "Preset menu: Init");
  Click(kNextX, kBarY);
  Draw();
  EXPECT_EQ(CurrentName(), "Finish +6dB -0.1dBFS");
  EXPECT_EQ(Menu().GetCaption(), "Finish + ... 0.1dBFS");
  EXPECT_EQ(Menu().GetTooltip(), "Preset menu: Finish +6dB -0.1dBFS");
  Click(kNextX, kBarY);
  Draw();
  EXPECT_EQ(Menu().GetCaption(), "More +6dB -0.1dBFS");
}

TEST_F(PresetMenu, PreviousAndNextStepThroughTheFactoryPresetsAndStopAtTheEnds)
{
  // At the first preset, previous must not move the index or tell the host anything.
  const int before = host.presetChanges;
  Click(kPreviousX, kBarY);
  EXPECT_EQ(Menu().GetFactoryIndex(), 0);
  EXPECT_EQ(host.presetChanges, before);
  for (size_t i = 1; i < kFactoryNames.size(); ++i)
  {
    Click(kNextX, kBarY);
    EXPECT_EQ(CurrentName(), kFactoryNames[i]);
  }
  const int atEnd = host.presetChanges;
  Click(kNextX, kBarY);
  // At the last preset (index 4) next does nothing.
  EXPECT_EQ(Menu().GetFactoryIndex(), 4);
  EXPECT_EQ(host.presetChanges, atEnd);
  Click(kPreviousX, kBarY);
  EXPECT_EQ(CurrentName(), kFactoryNames[3]);
}

TEST_F(PresetMenu, ClicksOutsideTheThreeAreasDoNothing)
{
  bool menuShown = false;
  // Swaps in a chooser that records any popup and dismisses it, so a menu opening would be
  // noticed.
  UI().SetMenuChooser([&](IPopupMenu&, const IRECT&) -> IPopupMenu* {
    menuShown = true;
    return nullptr;
  });
  const int before = host.presetChanges;
  // x = 601 lies outside the caption and both buttons.
  Click(601.f, kBarY);
  EXPECT_FALSE(menuShown);
  EXPECT_EQ(host.presetChanges, before);
  // x = 626 is the next button, not the previous one.
  Click(626.f, kBarY);
  EXPECT_EQ(Menu().GetFactoryIndex(), 1);
}

TEST_F(PresetMenu, AFactoryPresetLeavesTheEditorAndOversamplingSettingsAlone)
{
  // The third oversampling button sets kOsMode to 2.
  Click(500.f, 245.f); // OS 4x
  SetParam(kToggleTooltips, 0.0, kUI);
  SetParam(kOnlineUpdateCheck, 0.0, kUI);
  Drag(992.f, 262.f, 1092.f, 262.f, 1); // GUI scale 1.1
  const double scale = Value(kGuiScale);
  Choose({"Factory", "Gentle +6dB -0.1dBFS"});
  EXPECT_EQ(CurrentName(), "Gentle +6dB -0.1dBFS");
  EXPECT_EQ(Menu().GetFactoryIndex(), 3);
  // A factory preset changes the sound settings, such as gain 6.0, but not the oversampling,
  // tooltip, update-check or scale values.
  EXPECT_DOUBLE_EQ(Value(kOsMode), 2.0);
  EXPECT_DOUBLE_EQ(Value(kToggleTooltips), 0.0);
  EXPECT_DOUBLE_EQ(Value(kOnlineUpdateCheck), 0.0);
  EXPECT_DOUBLE_EQ(Value(kGuiScale), scale);
  EXPECT_DOUBLE_EQ(Value(kGain), 6.0);

  // Reset to default brings everything back, the editor settings included.
  Choose({"Reset to default"});
  // Every parameter returns to its default after the reset.
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_DOUBLE_EQ(Value(i), plug->GetParam(i)->GetDefault()) << plug->GetParam(i)->GetName();
  EXPECT_EQ(CurrentName(), "Init");
}

TEST_F(PresetMenu, SavedPresetsAppearUnderUserAfterTheNextRescanAndLoadBack)
{
  SetParam(kGain, 7.5, kUI);
  // The queued path is what the save dialog returns.
  desktop->answers = {DataFolder() + "/My Master.qvs"};
  Choose({"Save preset ..."});
  ASSERT_EQ(desktop->prompts.size(), 1u);
  EXPECT_EQ(desktop->prompts[0].action, EFileAction::Save);
  EXPECT_EQ(desktop->prompts[0].folder, DataFolder());
  EXPECT_EQ(desktop->prompts[0].extension, "qvs");
  ASSERT_TRUE(std::filesystem::exists(DataFolder() + "/My Master.qvs"));

  // The caption click rescans before the menu is built.
  const std::vector<std::string> items = MenuItemsAt(kCaptionX, kBarY);
  ASSERT_FALSE(items.empty());
  // The User submenu comes last, after the rescan.
  EXPECT_EQ(items.back(), "User >");
  EXPECT_EQ(MenuItemsAt(kCaptionX, kBarY, {"User"}), std::vector<std::string>{"My Master"});

  // From the saved state, next steps to a factory preset with a gain of 6.0.
  Click(kNextX, kBarY);
  EXPECT_DOUBLE_EQ(Value(kGain), 6.0);
  Choose({"User", "My Master"});
  EXPECT_DOUBLE_EQ(Value(kGain), 7.5);
  EXPECT_EQ(CurrentName(), "My Master");
  // Loading a user preset sets the factory index back to 0, so next goes to kFactoryNames[1].
  EXPECT_EQ(Menu().GetFactoryIndex(), 0);
  // After a user preset the next button starts again from the first factory preset.
  Click(kNextX, kBarY);
  EXPECT_EQ(CurrentName(), kFactoryNames[1]);
}

TEST_F(PresetMenu, LoadPresetReadsTheChosenFile)
{
  SetParam(kCeiling, -3.0, kUI);
  desktop->answers = {DataFolder() + "/Ceiling.qvs"};
  Choose({"Save preset ..."});
  SetParam(kCeiling, 0.0, kUI);

  desktop->answers = {DataFolder() + "/Ceiling.qvs"};
  Choose({"Load preset ..."});
  ASSERT_EQ(desktop->prompts.size(), 2u);
  EXPECT_EQ(desktop->prompts[1].action, EFileAction::Open);
  EXPECT_DOUBLE_EQ(Value(kCeiling), -3.0);
  // The preset name is the file name without its extension.
  EXPECT_EQ(CurrentName(), "Ceiling");
  EXPECT_EQ(Menu().GetChosenPath(), DataFolder() + "/Ceiling.qvs");
}

TEST_F(PresetMenu, ACancelledPromptChangesNothing)
{
  SetParam(kGain, 3.0, kUI);
  Choose({"Save preset ..."}); // no answer queued: cancelled
  // After the cancel, no path is recorded.
  EXPECT_TRUE(Menu().GetChosenPath().empty());
  Choose({"Load preset ..."});
  EXPECT_DOUBLE_EQ(Value(kGain), 3.0);
  std::vector<std::string> files;
  // Lists the data folder so the test can check that no .qvs file was written by the cancelled
  // save.
  for (const auto& entry : std::filesystem::directory_iterator(DataFolder()))
    files.push_back(entry.path().filename().string());
  for (const std::string& f : files)
    EXPECT_EQ(f.find(".qvs"), std::string::npos) << f;
}

TEST_F(PresetMenu, SaveAsDefaultWritesTheDefaultPresetOfThisFormat)
{
  SetParam(kDrive, 4.0, kUI);
  Choose({"Save as default"});
  // The default preset goes in a subfolder named after the format.
  const std::string path = DataFolder() + "/VST3/default.qvs";
  ASSERT_TRUE(std::filesystem::exists(path));
  // A new instance of the same format starts from it.
  MakePlug(kAPIVST3);
  EXPECT_DOUBLE_EQ(Value(kDrive), 4.0);
}

TEST_F(PresetMenu, HoveringTurnsTheCaptionWhite)
{
  // Hover at the caption sets the hovered state, and hover on the next button clears it.
  Hover(kCaptionX, kBarY);
  EXPECT_TRUE(Menu().IsCaptionHovered());
  Hover(kNextX, kBarY);
  EXPECT_FALSE(Menu().IsCaptionHovered());
}

} // namespace
} // namespace velquin::test
