#pragma once

#include <string>

#include "framework/graphics/IBitmap.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IPopupMenu.h"

namespace velquin {

class IPlugAPIBase;
class IPreset;
struct PresetLists;

// Shortens a text longer than maxLength - 1 bytes to exactly maxLength bytes: the first half,
// " ... " over the middle, the end. A maximum below 7 or an empty text leaves it unchanged.
std::string EllipsizeMiddle(const std::string& text, int maxLength);

// The preset bar at the top of the editor: the current preset's name (a click rescans the user
// presets and opens the preset menu) and previous / next buttons that step through the factory
// presets without wrapping.
class IBPresetMenuZK : public IControl
{
public:
  IBPresetMenuZK(IPlugAPIBase& plug, const IRECT& bounds, const IRECT& clickArea, const IRECT& textArea,
                 const IText& captionStyle, const IBitmap& previousBitmap, const IBitmap& nextBitmap,
                 PresetLists& presets, const std::string& dataFolder);
  ~IBPresetMenuZK() override;

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnResize() override;
  void OnPopupMenuSelection(IPopupMenu* selectedMenu, int valIdx) override;
  void Draw(IGraphics& g) override;

  void BuildAndShowMenu();

  // The file the latest open or save prompt returned; empty after a cancel.
  const std::string& GetChosenPath() const { return mChosenPath; }
  int GetFactoryIndex() const { return mFactoryIndex; }
  const IPopupMenu& GetMenu() const { return mMenu; }
  const IRECT& GetPreviousArea() const { return mPreviousArea; }
  const IRECT& GetNextArea() const { return mNextArea; }
  // The caption as drawn: the current preset's name, shortened.
  std::string GetCaption() const;
  bool IsCaptionHovered() const { return mCaptionHovered; }

private:
  std::string CurrentPresetName() const;
  void ApplyRecord(const IPreset& record);
  void ResetToDefault();
  void SendCommand(int command);

  std::string mPromptFolder;
  std::string mChosenPath;
  std::string mExtension = "qvs";
  IPopupMenu mMenu;
  IPopupMenu* mFactorySubmenu = nullptr;
  IPopupMenu* mUserSubmenu = nullptr;
  int mSaveCommand = 21;          // kCmdSavePreset
  int mSaveAsDefaultCommand = 22; // kCmdSaveAsDefault
  int mLoadCommand = 20;          // kCmdLoadPreset
  int mRescanCommand = 23;        // kCmdRescanUserPresets
  int mAfterResetCommand = -1;
  int mAfterApplyCommand = -1;
  int mSavePos = -1;
  int mLoadPos = -1;
  int mResetPos = -1;
  int mSaveAsDefaultPos = -1;
  IPlugAPIBase& mPlug;
  PresetLists& mPresets;
  int mCaptionMaxLength = 20;
  int mFactoryIndex = 0;
  IRECT mClickArea;
  IRECT mTextArea;
  IRECT mPreviousArea;
  IRECT mNextArea;
  IBitmap mPreviousBitmap;
  IBitmap mNextBitmap;
  bool mButtonsShown = true;
  bool mCaptionHovered = false;
  bool mPreviousHovered = false;
  bool mNextHovered = false;
};

} // namespace velquin
