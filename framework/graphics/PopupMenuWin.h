#pragma once

#include <windows.h>

#include <string>

namespace velquin {

class IPopupMenu;

// The menu's text as the system's menus take it: UTF-16, malformed UTF-8 shown as U+FFFD, and
// every '&' doubled so that it shows instead of underlining the next letter.
std::wstring MenuItemTextWide(const std::string& utf8);

// Shows the menu as the system's popup menu with its top-left corner at the screen point, owned
// by the window, and returns when the user has chosen or dismissed it. Separators, check marks,
// disabled items and submenus (at any depth) appear as in the menu. The menu or submenu in which
// an item was chosen gets the item's position as its choice and is returned; nullptr when the
// menu was dismissed or could not be shown.
IPopupMenu* ShowSystemPopupMenu(IPopupMenu& menu, HWND owner, POINT screenPoint);

} // namespace velquin
