#include "ui/IBPresetMenuZK.h"

#include <cstring>

#include "framework/core/IPlugAPIBase.h"
#include "framework/core/IPlugConstants.h"
#include "framework/graphics/IGraphics.h"
#include "presets/PresetLists.h"

namespace velquin {
namespace {

constexpr int kNone = -1;
constexpr int kMinEllipsizeLength = 7;
constexpr size_t kMaxPresetNameBytes = 255;
constexpr float kPreviousButtonLeft = 604.f;
constexpr float kNextButtonLeft = 626.f;
constexpr float kButtonTop = 8.f;

IRECT FrameAt(float x, float y, const IBitmap& bitmap)
{
  return IRECT::MakeXYWH(x, y, static_cast<float>(bitmap.FrameWidth()), static_cast<float>(bitmap.FrameHeight()));
}

} // namespace

std::string EllipsizeMiddle(const std::string& text, int maxLength)
{
  if (maxLength < kMinEllipsizeLength || text.empty() || static_cast<int>(text.size()) < maxLength)
    return text;
  const size_t max = static_cast<size_t>(maxLength);
  const size_t half = max / 2;
  std::string result = text.substr(0, half) + text.substr(text.size() - (max - half));
  result.replace(half - 2, 5, " ... ");
  return result;
}

IBPresetMenuZK::IBPresetMenuZK(IPlugAPIBase& plug, const IRECT& bounds, const IRECT& clickArea,
                               const IRECT& textArea, const IText& captionStyle, const IBitmap& previousBitmap,
                               const IBitmap& nextBitmap, PresetLists& presets, const std::string& dataFolder)
  : IControl(bounds),
    mPromptFolder(dataFolder),
    mPlug(plug),
    mPresets(presets),
    mClickArea(clickArea),
    mTextArea(textArea),
    mPreviousArea(FrameAt(kPreviousButtonLeft, kButtonTop, previousBitmap)),
    mNextArea(FrameAt(kNextButtonLeft, kButtonTop, nextBitmap)),
    mPreviousBitmap(previousBitmap),
    mNextBitmap(nextBitmap)
{
  SetText(captionStyle);
  SetDblAsSingleClick(true);
}

IBPresetMenuZK::~IBPresetMenuZK() = default;

void IBPresetMenuZK::SendCommand(int command)
{
  mPlug.OnParamChange(command, kUI, -1);
}

void IBPresetMenuZK::ApplyRecord(const IPreset& record)
{
  ApplyPresetRecord(mPlug, mPresets, record, true);
  if (mAfterApplyCommand != kNone)
    SendCommand(mAfterApplyCommand);
}

void IBPresetMenuZK::ResetToDefault()
{
  // Every parameter, the editor settings included, returns to its default.
  ApplyPresetRecord(mPlug, mPresets, mPresets.mDefault, false);
  if (mAfterResetCommand != kNone)
    SendCommand(mAfterResetCommand);
  if (mAfterApplyCommand != kNone)
    SendCommand(mAfterApplyCommand);
}

void IBPresetMenuZK::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (mClickArea.Contains(x, y))
  {
    // The user list must hold the files that are in the data folder now.
    SendCommand(mRescanCommand);
    SetDirty(false);
    BuildAndShowMenu();
    SetDirty(false);
    return;
  }
  if (!mButtonsShown)
    return;
  const int nFactory = static_cast<int>(mPresets.mFactory.size());
  if (mPreviousArea.Contains(x, y))
  {
    if (--mFactoryIndex < 0)
      mFactoryIndex = 0;
    else
      ApplyRecord(*mPresets.mFactory[static_cast<size_t>(mFactoryIndex)]);
    SetDirty(false);
  }
  else if (mNextArea.Contains(x, y))
  {
    if (++mFactoryIndex >= nFactory)
      mFactoryIndex = nFactory - 1 < 0 ? 0 : nFactory - 1;
    else
      ApplyRecord(*mPresets.mFactory[static_cast<size_t>(mFactoryIndex)]);
    SetDirty(false);
  }
}

void IBPresetMenuZK::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  SetDirty(false);
}

void IBPresetMenuZK::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  mCaptionHovered = mClickArea.Contains(x, y);
  mPreviousHovered = mButtonsShown && mPreviousArea.Contains(x, y);
  mNextHovered = mButtonsShown && mNextArea.Contains(x, y);
  SetDirty(false);
}

void IBPresetMenuZK::OnMouseOut()
{
  mCaptionHovered = mPreviousHovered = mNextHovered = false;
  SetDirty(false);
}

void IBPresetMenuZK::OnResize()
{
  SetDirty(false);
}

void IBPresetMenuZK::BuildAndShowMenu()
{
  mMenu.Clear();
  mFactorySubmenu = nullptr;
  mUserSubmenu = nullptr;

  auto add = [this](const char* text) {
    mMenu.AddItem(text);
    return mMenu.NItems() - 1;
  };
  auto submenuOf = [](const std::vector<std::unique_ptr<IPreset>>& records) {
    auto submenu = std::make_unique<IPopupMenu>("");
    for (const auto& record : records)
      submenu->AddItem(record->mName);
    return submenu;
  };

  add(">> Preset menu <<");
  mMenu.AddSeparator();
  mLoadPos = add("Load preset ...");
  mResetPos = add("Reset to default");
  mMenu.AddSeparator();
  mSavePos = add("Save preset ...");
  mSaveAsDefaultPos = add("Save as default");
  if (!mPresets.mFactory.empty())
  {
    mMenu.AddSeparator();
    auto submenu = submenuOf(mPresets.mFactory);
    mFactorySubmenu = submenu.get();
    mMenu.AddItem("Factory", std::move(submenu));
  }
  if (!mPresets.mUser.empty())
  {
    mMenu.AddSeparator();
    auto submenu = submenuOf(mPresets.mUser);
    mUserSubmenu = submenu.get();
    mMenu.AddItem("User", std::move(submenu));
  }

  if (IGraphics* g = GetUI())
    g->CreatePopupMenu(*this, mMenu, mRECT);
}

void IBPresetMenuZK::OnPopupMenuSelection(IPopupMenu* selectedMenu, int valIdx)
{
  if (!selectedMenu)
    return;
  const int chosen = selectedMenu->GetChosenItemIdx();
  IGraphics* g = GetUI();

  if (selectedMenu == &mMenu)
  {
    if (chosen == mLoadPos)
    {
      mChosenPath.clear();
      if (g)
        g->PromptForFile(mChosenPath, EFileAction::Open, mPromptFolder, mExtension);
      // The editor closed while the dialog was open: the plug-in may be gone.
      if (g && g->IsDetached())
        return;
      // A cancelled prompt leaves the path empty, which the plug-in ignores.
      SendCommand(mLoadCommand);
      if (mAfterApplyCommand != kNone)
        SendCommand(mAfterApplyCommand);
    }
    else if (chosen == mResetPos)
    {
      ResetToDefault();
    }
    else if (chosen == mSavePos)
    {
      mChosenPath.clear();
      if (g)
        g->PromptForFile(mChosenPath, EFileAction::Save, mPromptFolder, mExtension);
      if (g && g->IsDetached())
        return;
      SendCommand(mSaveCommand);
    }
    else if (chosen == mSaveAsDefaultPos)
    {
      if (mSaveAsDefaultCommand != kNone)
        SendCommand(mSaveAsDefaultCommand);
    }
  }
  else if (selectedMenu == mFactorySubmenu && mFactorySubmenu)
  {
    if (chosen >= 0 && chosen < static_cast<int>(mPresets.mFactory.size()))
    {
      mFactoryIndex = chosen;
      ApplyRecord(*mPresets.mFactory[static_cast<size_t>(chosen)]);
    }
  }
  else if (selectedMenu == mUserSubmenu && mUserSubmenu)
  {
    if (chosen >= 0 && chosen < static_cast<int>(mPresets.mUser.size()))
    {
      mFactoryIndex = 0;
      ApplyRecord(*mPresets.mUser[static_cast<size_t>(chosen)]);
    }
  }
  SetDirty(false);
}

std::string IBPresetMenuZK::CurrentPresetName() const
{
  const int current = mPlug.GetCurrentPresetIdx();
  if (current < 0 || current >= mPlug.NPresets())
    return {};
  std::string name = mPlug.GetPresetName(current);
  if (name.size() > kMaxPresetNameBytes)
    name.resize(kMaxPresetNameBytes);
  return name;
}

std::string IBPresetMenuZK::GetCaption() const
{
  return EllipsizeMiddle(CurrentPresetName(), mCaptionMaxLength);
}

void IBPresetMenuZK::Draw(IGraphics& g)
{
  if (mButtonsShown)
  {
    g.DrawBitmap(mPreviousBitmap, mPreviousArea, mPreviousHovered && mPreviousBitmap.N() >= 2 ? 2 : 1, &mBlend);
    g.DrawBitmap(mNextBitmap, mNextArea, mNextHovered && mNextBitmap.N() >= 2 ? 2 : 1, &mBlend);
  }

  const std::string name = CurrentPresetName();
  const std::string caption = EllipsizeMiddle(name, mCaptionMaxLength);
  IText style = mText;
  if (mCaptionHovered)
  {
    style.mFGColor.R = 255;
    style.mFGColor.G = 255;
    style.mFGColor.B = 255;
  }
  if (!caption.empty())
    g.DrawText(style, caption.c_str(), mTextArea);
  SetTooltip(("Preset menu: " + name).c_str());
}

} // namespace velquin
