#include "framework/graphics/IGraphicsHeadless.h"

#include "framework/graphics/IPopupMenu.h"
#include "framework/graphics/PngFile.h"

namespace velquin {

IGraphicsHeadless::IGraphicsHeadless(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
  : IGraphics(delegate, width, height, fps, scale)
{
  SetDesktopServices(MakeInertDesktopServices());
}

bool IGraphicsHeadless::OpenWindow(void* parent)
{
  SetDrawingContextReady(!mDrawingContextFails);
  mPlatformWidth = WindowWidth();
  mPlatformHeight = WindowHeight();
  return DrawingContextReady();
}

void IGraphicsHeadless::CloseWindow()
{
  SetDrawingContextReady(false);
}

void IGraphicsHeadless::PlatformResize(int widthPx, int heightPx)
{
  mPlatformWidth = widthPx;
  mPlatformHeight = heightPx;
}

IPopupMenu* IGraphicsHeadless::PlatformShowPopupMenu(IPopupMenu& menu, const IRECT& bounds)
{
  return mMenuChooser ? mMenuChooser(menu, bounds) : nullptr;
}

void IGraphicsHeadless::PlatformShowMessageBox(const std::string& text, const std::string& caption)
{
  mMessageBoxes.emplace_back(text, caption);
  if (mMessageBoxHandler)
    mMessageBoxHandler(text, caption);
}

bool IGraphicsHeadless::WritePng(const std::string& path) const
{
  return WritePngFile(GetCanvas().ToStraightRGBA(), path);
}

IPopupMenu* ChooseMenuItemByPath(IPopupMenu& menu, const std::vector<std::string>& itemTexts)
{
  IPopupMenu* current = &menu;
  for (std::size_t i = 0; i < itemTexts.size(); ++i)
  {
    int found = -1;
    for (int k = 0; k < current->NItems() && found < 0; ++k)
      if (!current->GetItem(k)->GetIsSeparator() && current->GetItem(k)->GetText() == itemTexts[i])
        found = k;
    if (found < 0)
      return nullptr;
    IPopupMenu::Item* item = current->GetItem(found);
    if (i + 1 == itemTexts.size())
    {
      current->SetChosenItemIdx(found);
      return current;
    }
    if (!item->GetSubmenu())
      return nullptr;
    current = item->GetSubmenu();
  }
  return nullptr;
}

} // namespace velquin
