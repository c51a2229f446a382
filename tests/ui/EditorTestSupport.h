#pragma once

// A Velquin instance with its real editor open on a headless graphics context, a temporary data
// folder, a recording host and a fake desktop: tests drive the editor through injected mouse
// events as a user would.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Velquin.h"
#include "framework/graphics/DesktopServices.h"
#include "framework/graphics/IGraphicsHeadless.h"
#include "tests/support/ScopedDataHome.h"

namespace velquin::test {

struct RecordingHost : IHostCallbacks
{
  void InformHostOfParamChange(int idx, double value) override { paramChanges.emplace_back(idx, value); }
  void BeginInformHostOfParamChange(int) override {}
  void EndInformHostOfParamChange(int) override {}
  void InformHostOfPresetChange() override { ++presetChanges; }
  void InformHostOfLatencyChange(int) override {}
  bool ResizeEditorWindow(int width, int height) override
  {
    windowSizes.emplace_back(width, height);
    return true;
  }
  // Changes the host heard of for one parameter.
  std::vector<double> ChangesOf(int idx) const;

  std::vector<std::pair<int, double>> paramChanges;
  std::vector<std::pair<int, int>> windowSizes;
  int presetChanges = 0;
};

// The desktop: file prompts answer with the next queued path (empty = cancel), addresses are
// recorded.
class FakeDesktop : public DesktopServices
{
public:
  std::string PromptForFile(EFileAction action, const std::string& folder, const std::string& extension) override;
  bool HasNetworkConnection() override { return connected; }
  bool OpenUrl(const std::string& url) override
  {
    openedUrls.push_back(url);
    return true;
  }

  std::vector<std::string> answers;
  struct Prompt
  {
    EFileAction action;
    std::string folder;
    std::string extension;
  };
  std::vector<Prompt> prompts;
  std::vector<std::string> openedUrls;
  bool connected = true;
};

// Attach order of the editor's controls (1 to 32), as indices.
enum EditorRow : int
{
  kRowHiddenGuiScale = 0,
  kRowHiddenTooltips,
  kRowHiddenUpdateCheck,
  kRowBackground,
  kRowGainKnob,
  kRowCeilingKnob,
  kRowAttackKnob,
  kRowReleaseKnob,
  kRowDriveKnob,
  kRowChannelLinkKnob,
  kRowSaturationSwitch,
  kRowAutoReleaseSwitch,
  kRowLookAheadSwitch,
  kRowLimitModeSwitch,
  kRowCeilingModeSwitch,
  kRowMeterModeButtons,
  kRowOsModeButtons,
  kRowVuBaseL,
  kRowVuBaseR,
  kRowDbTextL,
  kRowDbTextR,
  kRowVuLabelL,
  kRowVuLabelR,
  kRowPeakNeedleL,
  kRowPeakNeedleR,
  kRowLevelNeedleL,
  kRowLevelNeedleR,
  kRowVuGlassL,
  kRowVuGlassR,
  kRowPresetMenu,
  kRowInfoMenu,
  kRowUpdateIcon,
  kNumEditorRows
};

class EditorTest : public ::testing::Test
{
protected:
  void SetUp() override;
  void TearDown() override;

  // A new plug-in (the previous one is closed and deleted) for the given format.
  void MakePlug(EAPI api = kAPIVST3);
  // Opens the editor (through the framework's editor lifecycle) and installs the fake desktop.
  IGraphicsHeadless& OpenEditor();
  void CloseEditor();

  IGraphicsHeadless& UI() { return *mUI; }
  IControl& Control(int idx) { return *mUI->GetControl(idx); }
  double Value(int paramIdx) { return plug->GetParam(paramIdx)->Value(); }
  // A parameter change as a host (or the editor) delivers it: stored, then the handler.
  void SetParam(int paramIdx, double value, int source = kHost);

  // Mouse gestures in editor points.
  void Click(float x, float y, IMouseMod mod = IMouseMod(true));
  void DoubleClick(float x, float y, IMouseMod mod = IMouseMod(true));
  // Press at from, move to `to` in `steps` equal moves, release.
  void Drag(float fromX, float fromY, float toX, float toY, int steps = 10, IMouseMod mod = IMouseMod(true));
  void Hover(float x, float y);
  void Wheel(float x, float y, int notches, IMouseMod mod = IMouseMod());
  void Type(const std::string& text);
  void PressKey(EKey key);

  // Opens a menu by clicking at (x, y) and chooses the item reached by following texts through
  // submenus; returns a copy of every menu shown as item texts (submenus as "text >").
  void ChooseFromMenu(float x, float y, const std::vector<std::string>& path);
  // The item texts of the menu a click at (x, y) opens, dismissing it.
  std::vector<std::string> MenuItemsAt(float x, float y, const std::vector<std::string>& submenuPath = {});

  std::optional<ScopedDataHome> mDataHome;
  std::string mHome;
  std::unique_ptr<Velquin> plug;
  RecordingHost host;
  std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
  IGraphicsHeadless* mUI = nullptr;
};

// The texts of a menu's items; separators as "-", submenu items with " >" after the text.
std::vector<std::string> MenuTexts(const IPopupMenu& menu);

} // namespace velquin::test
