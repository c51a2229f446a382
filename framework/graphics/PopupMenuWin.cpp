#include "framework/graphics/PopupMenuWin.h"

#include "framework/graphics/IPopupMenu.h"
#include "framework/graphics/Utf8.h"

#include <utility>
#include <vector>

namespace velquin {

namespace {

// Command identifiers count from 1: TrackPopupMenu answers 0 for a dismissed menu.
using CommandTable = std::vector<std::pair<IPopupMenu*, int>>;

HMENU BuildMenu(IPopupMenu& menu, CommandTable& commands)
{
  HMENU handle = CreatePopupMenu();
  if (!handle)
    return nullptr;
  for (int i = 0; i < menu.NItems(); ++i)
  {
    const IPopupMenu::Item& item = *menu.GetItem(i);
    if (item.GetIsSeparator())
    {
      AppendMenuW(handle, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING;
    if (item.GetChecked())
      flags |= MF_CHECKED;
    if (!item.GetEnabled())
      flags |= MF_GRAYED;
    const std::wstring text = MenuItemTextWide(item.GetText());
    if (IPopupMenu* submenu = item.GetSubmenu())
    {
      HMENU child = BuildMenu(*submenu, commands);
      if (!child)
        continue;
      // The parent owns the child from here: destroying the top menu destroys it too.
      if (!AppendMenuW(handle, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(child), text.c_str()))
        DestroyMenu(child);
      continue;
    }
    commands.emplace_back(&menu, i);
    AppendMenuW(handle, flags, static_cast<UINT_PTR>(commands.size()), text.c_str());
  }
  return handle;
}

void AppendUtf16(std::wstring& out, char32_t c)
{
  if (c >= 0x10000)
  {
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  }
  else
  {
    out += static_cast<wchar_t>(c);
  }
}

} // namespace

std::wstring MenuItemTextWide(const std::string& utf8)
{
  std::wstring out;
  for (const char32_t c : DecodeUtf8(utf8))
  {
    if (c == U'&')
      out += L'&';
    AppendUtf16(out, c);
  }
  return out;
}

IPopupMenu* ShowSystemPopupMenu(IPopupMenu& menu, HWND owner, POINT screenPoint)
{
  CommandTable commands;
  HMENU handle = BuildMenu(menu, commands);
  if (!handle)
    return nullptr;
  // The owner hears of the menu (WM_INITMENUPOPUP, WM_MENUSELECT) but gets no WM_COMMAND: the
  // choice comes back as the call's result.
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(handle, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON,
                                                       screenPoint.x, screenPoint.y, 0, owner, nullptr));
  DestroyMenu(handle);
  if (chosen == 0 || chosen > commands.size())
    return nullptr;
  auto [chosenMenu, position] = commands[chosen - 1];
  chosenMenu->SetChosenItemIdx(position);
  return chosenMenu;
}

} // namespace velquin
