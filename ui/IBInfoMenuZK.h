#pragma once

#include <string>
#include <vector>

#include "framework/graphics/IBitmapBase.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IPopupMenu.h"

namespace velquin {

class IEditorDelegate;
class IParam;

// The plug-in menu behind the icon at the top left: About, manual, changelog, update check,
// data folder, tooltips and the GUI scale commands. A configurable menu: each item's command or
// parameter is a field, and an item whose field is -1 is left out.
class IBInfoMenuZK : public IControl, public IBitmapBase
{
public:
  IBInfoMenuZK(IEditorDelegate& plug, const IBitmap& bitmap, const std::string& dataFolder,
               const std::string& changelogAddress, std::vector<int> enumParams, std::vector<int> commands,
               std::vector<std::string> commandTexts, std::vector<IParam*> extraParams, int firstExtraIndex);
  ~IBInfoMenuZK() override;

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnPopupMenuSelection(IPopupMenu* selectedMenu, int valIdx) override;
  void Draw(IGraphics& g) override;

  // Builds the menu for the parameters' current values and shows it.
  void BuildAndShowMenu();
  // Sets a parameter from the menu, shows it on its controls and sends it as an editor change.
  void SetParamFromMenu(int paramIdx, double value);
  void SetEnumParamFromMenu(int paramIdx, int item);

  const IPopupMenu& GetMenu() const { return mMenu; }
  bool IsHovered() const { return mHovered; }

  // The address of a local file or folder: "file://" and the path, percent-encoded.
  static std::string FileUrl(const std::string& path);

private:
  // A submenu of a parameter's display texts, checking the current value when asked.
  std::unique_ptr<IPopupMenu> MakeParamSubmenu(const IParam& param, bool checkCurrent) const;
  void SendCommand(int command);

  std::string mChangelogAddress;
  std::string mDataFolder;
  IEditorDelegate& mPlug;
  IPopupMenu mMenu;
  IPopupMenu* mEnumSubmenu = nullptr;

  int mAboutCommand = 17;         // kCmdAbout
  int mUpdateCheckCommand = 18;   // kCmdCheckForUpdate
  int mTooltipParam = 1;          // kToggleTooltips
  int mAutoUpdateParam = -1;
  int mEnumParam = -1;
  int mResetSizeCommand = -1;
  int mResetScaleCommand = 27;    // kCmdResetGuiScale
  int mMinScaleCommand = 28;      // kCmdSetMinGuiScale

  std::vector<int> mEnumParams;
  // Positions of the named items in the latest build; -1 when left out.
  int mAboutPos = -1;
  int mUpdateCheckPos = -1;
  int mManualPos = -1;
  int mChangelogPos = -1;
  int mDataFolderPos = -1;
  int mTooltipsPos = -1;
  int mAutoUpdatePos = -1;
  int mResetSizePos = -1;
  int mResetScalePos = -1;
  int mMinScalePos = -1;
  std::vector<IPopupMenu*> mListSubmenus;
  std::vector<int> mListParams;
  std::vector<int> mCommands;
  std::vector<std::string> mCommandTexts;
  std::vector<int> mCommandPositions;
  std::vector<IParam*> mExtraParams;
  int mFirstExtraIndex;
  std::vector<IPopupMenu*> mExtraSubmenus;
  std::vector<int> mExtraIndices;
  bool mHovered = false;
};

} // namespace velquin
