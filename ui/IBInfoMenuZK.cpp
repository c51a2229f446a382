#include "ui/IBInfoMenuZK.h"

#include <cstdio>

#include "framework/core/IEditorDelegate.h"
#include "framework/core/IParam.h"
#include "framework/core/IPlugConstants.h"
#include "framework/graphics/IGraphics.h"
#include "framework/platform/FileUrl.h"
#include "framework/platform/Platform.h"

namespace velquin {
namespace {

constexpr int kNone = -1;
constexpr const char* kProductName = "Velquin";
constexpr const char* kManualSuffix = " manual.pdf";

} // namespace

IBInfoMenuZK::IBInfoMenuZK(IEditorDelegate& plug, const IBitmap& bitmap, const std::string& dataFolder,
                           const std::string& changelogAddress, std::vector<int> enumParams, std::vector<int> commands,
                           std::vector<std::string> commandTexts, std::vector<IParam*> extraParams,
                           int firstExtraIndex)
  : IControl(BitmapFrameRect(86.f, 18.f, bitmap)),
    IBitmapBase(bitmap),
    mChangelogAddress(changelogAddress),
    mDataFolder(dataFolder),
    mPlug(plug),
    mEnumParams(std::move(enumParams)),
    mCommands(std::move(commands)),
    mCommandTexts(std::move(commandTexts)),
    mExtraParams(std::move(extraParams)),
    mFirstExtraIndex(firstExtraIndex)
{
  AttachIControl(this);
}

IBInfoMenuZK::~IBInfoMenuZK() = default;

std::string IBInfoMenuZK::FileUrl(const std::string& path)
{
  return platform::FileUrl(path);
}

void IBInfoMenuZK::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  SetDirty(false);
  BuildAndShowMenu();
}

void IBInfoMenuZK::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  SetDirty(false);
}

void IBInfoMenuZK::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  mHovered = true;
  SetDirty(false);
}

void IBInfoMenuZK::OnMouseOut()
{
  mHovered = false;
  SetDirty(false);
}

void IBInfoMenuZK::Draw(IGraphics& g)
{
  const int frame = mHovered && mBitmap.N() >= 2 ? 2 : 1;
  const IRECT r = mRECT.GetCentredInside(static_cast<float>(mBitmap.FrameWidth()),
                                         static_cast<float>(mBitmap.FrameHeight()));
  g.DrawBitmap(mBitmap, r, frame, &mBlend);
}

std::unique_ptr<IPopupMenu> IBInfoMenuZK::MakeParamSubmenu(const IParam& param, bool checkCurrent) const
{
  auto submenu = std::make_unique<IPopupMenu>("");
  const int current = param.Int();
  for (int i = 0; i < param.NDisplayTexts(); ++i)
  {
    const char* text = param.GetDisplayText(static_cast<double>(i));
    IPopupMenu::Item* item = submenu->AddItem(text ? text : "");
    if (checkCurrent && i == current)
      item->SetChecked(true);
  }
  return submenu;
}

void IBInfoMenuZK::BuildAndShowMenu()
{
  mListSubmenus.clear();
  mListParams.clear();
  mCommandPositions.clear();
  mExtraSubmenus.clear();
  mExtraIndices.clear();
  mEnumSubmenu = nullptr;
  mMenu.Clear();
  mAboutPos = mUpdateCheckPos = mManualPos = mChangelogPos = mDataFolderPos = kNone;
  mTooltipsPos = mAutoUpdatePos = mResetSizePos = mResetScalePos = mMinScalePos = kNone;

  auto add = [this](const char* text) {
    mMenu.AddItem(text);
    return mMenu.NItems() - 1;
  };
  auto checkedByValue = [this](int paramIdx) {
    const IParam* param = mPlug.GetParam(paramIdx);
    return param && param->Int() == 1;
  };

  add(">> Plugin menu <<");
  mMenu.AddSeparator();
  mAboutPos = add("About ...");
  mMenu.AddSeparator();
  mManualPos = add("Open manual ...");
  mChangelogPos = add("Changelog ...");
  if (mUpdateCheckCommand != kNone)
    mUpdateCheckPos = add("Check for update ...");
  if (mAutoUpdateParam != kNone)
  {
    mAutoUpdatePos = add("Check for updates automatically");
    mMenu.CheckItem(mAutoUpdatePos, checkedByValue(mAutoUpdateParam));
  }
  mMenu.AddSeparator();
  mDataFolderPos = add("Open data folder ...");
  if (mTooltipParam != kNone)
  {
    mMenu.AddSeparator();
    mTooltipsPos = add("Tooltips");
    mMenu.CheckItem(mTooltipsPos, checkedByValue(mTooltipParam));
  }
  if (mEnumParam != kNone)
  {
    if (const IParam* param = mPlug.GetParam(mEnumParam))
    {
      mMenu.AddSeparator();
      auto submenu = MakeParamSubmenu(*param, true);
      mEnumSubmenu = submenu.get();
      mMenu.AddItem(param->GetName(), std::move(submenu));
    }
  }
  if (mResetSizeCommand != kNone)
  {
    mMenu.AddSeparator();
    mResetSizePos = add("Reset GUI size");
  }
  if (mResetScaleCommand != kNone)
  {
    mMenu.AddSeparator();
    mResetScalePos = add("Reset GUI scale");
  }
  if (mMinScaleCommand != kNone)
    mMinScalePos = add("Set min GUI scale");
  if (!mEnumParams.empty())
  {
    mMenu.AddSeparator();
    for (const int paramIdx : mEnumParams)
    {
      const IParam* param = mPlug.GetParam(paramIdx);
      if (!param)
        continue;
      auto submenu = MakeParamSubmenu(*param, true);
      mListSubmenus.push_back(submenu.get());
      mListParams.push_back(paramIdx);
      mMenu.AddItem(param->GetName(), std::move(submenu));
    }
  }
  if (!mExtraParams.empty())
  {
    mMenu.AddSeparator();
    for (size_t i = 0; i < mExtraParams.size(); ++i)
    {
      const IParam* param = mExtraParams[i];
      if (!param)
        continue;
      auto submenu = MakeParamSubmenu(*param, false);
      mExtraSubmenus.push_back(submenu.get());
      mExtraIndices.push_back(mFirstExtraIndex + static_cast<int>(i));
      mMenu.AddItem(param->GetName(), std::move(submenu));
    }
  }
  if (!mCommands.empty())
  {
    mMenu.AddSeparator();
    for (size_t i = 0; i < mCommands.size(); ++i)
      mCommandPositions.push_back(add(i < mCommandTexts.size() ? mCommandTexts[i].c_str() : ""));
  }

  if (IGraphics* g = GetUI())
    g->CreatePopupMenu(*this, mMenu, mRECT);
}

void IBInfoMenuZK::SendCommand(int command)
{
  mPlug.OnParamChange(command, kUI, -1);
}

void IBInfoMenuZK::OnPopupMenuSelection(IPopupMenu* selectedMenu, int valIdx)
{
  SetDirty(false);
  if (!selectedMenu)
    return;
  const int chosen = selectedMenu->GetChosenItemIdx();

  if (selectedMenu == &mMenu)
  {
    if (chosen < 0)
      return;
    if (chosen == mAboutPos)
    {
      if (mAboutCommand != kNone)
        SendCommand(mAboutCommand);
    }
    else if (chosen == mUpdateCheckPos)
    {
      SendCommand(mUpdateCheckCommand);
    }
    else if (chosen == mManualPos)
    {
      if (!mDataFolder.empty())
        if (IGraphics* g = GetUI())
          g->OpenURL(FileUrl(mDataFolder + platform::kPathSeparator + kProductName + kManualSuffix).c_str());
    }
    else if (chosen == mChangelogPos)
    {
      if (IGraphics* g = GetUI())
        g->OpenURL(mChangelogAddress.c_str());
    }
    else if (chosen == mDataFolderPos)
    {
      if (!mDataFolder.empty())
        if (IGraphics* g = GetUI())
          g->OpenURL(FileUrl(mDataFolder).c_str());
    }
    else if (chosen == mTooltipsPos)
    {
      const IParam* param = mPlug.GetParam(mTooltipParam);
      SetParamFromMenu(mTooltipParam, param && param->Int() == 1 ? 0.0 : 1.0);
    }
    else if (chosen == mAutoUpdatePos)
    {
      const IParam* param = mPlug.GetParam(mAutoUpdateParam);
      SetParamFromMenu(mAutoUpdateParam, param && param->Int() == 1 ? 0.0 : 1.0);
    }
    else if (chosen == mResetSizePos)
    {
      SendCommand(mResetSizeCommand);
    }
    else if (chosen == mResetScalePos)
    {
      SendCommand(mResetScaleCommand);
    }
    else if (chosen == mMinScalePos)
    {
      SendCommand(mMinScaleCommand);
    }
    else
    {
      for (size_t i = 0; i < mCommandPositions.size(); ++i)
        if (chosen == mCommandPositions[i])
          SendCommand(mCommands[i]);
    }
    return;
  }

  if (selectedMenu == mEnumSubmenu && mEnumSubmenu)
  {
    SetEnumParamFromMenu(mEnumParam, chosen);
    return;
  }
  for (size_t i = 0; i < mListSubmenus.size(); ++i)
  {
    if (selectedMenu == mListSubmenus[i])
    {
      if (mListParams[i] >= 0)
        SetEnumParamFromMenu(mListParams[i], chosen);
      return;
    }
  }
  for (size_t i = 0; i < mExtraSubmenus.size(); ++i)
  {
    if (selectedMenu != mExtraSubmenus[i])
      continue;
    const int index = mExtraIndices[i];
    if (index < 0 || chosen < 0)
      return;
    const int entry = index - mFirstExtraIndex;
    if (entry >= 0 && entry < static_cast<int>(mExtraParams.size()) && mExtraParams[static_cast<size_t>(entry)])
    {
      // Menu-only parameter: neither the host nor any control knows it; the command that
      // follows makes the plug-in act on it.
      mExtraParams[static_cast<size_t>(entry)]->Set(static_cast<double>(chosen));
      SendCommand(index);
    }
    return;
  }
}

void IBInfoMenuZK::SetParamFromMenu(int paramIdx, double value)
{
  IParam* param = mPlug.GetParam(paramIdx);
  if (!param || param->Value() == value)
    return;
  param->Set(value);
  mPlug.SendParameterValueFromDelegate(paramIdx, param->Value(), false);
  mPlug.BeginInformHostOfParamChangeFromUI(paramIdx);
  mPlug.SendParameterValueFromUI(paramIdx, param->GetNormalized());
  mPlug.EndInformHostOfParamChangeFromUI(paramIdx);
}

void IBInfoMenuZK::SetEnumParamFromMenu(int paramIdx, int item)
{
  const IParam* param = mPlug.GetParam(paramIdx);
  if (!param || item < 0 || param->Int() == item)
    return;
  SetParamFromMenu(paramIdx, static_cast<double>(item));
}

} // namespace velquin
