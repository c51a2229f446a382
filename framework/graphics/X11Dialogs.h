#pragma once

#include "framework/graphics/FontStore.h"
#include "framework/graphics/IRECT.h"

#include "framework/graphics/X11Headers.h"

#include <functional>
#include <string>

namespace velquin {

class IPopupMenu;

// What the drawn menus and message boxes of the X11 back end need from the editor that shows
// them: its display connection and window, its fonts and draw scale, and a handler for the
// events of other windows that arrive while the modal loop runs (the editor's exposures). The
// handler answers true when the loop must end: the editor's window is gone (the host destroyed
// its own), so there is nothing left to choose for.
struct X11ModalContext
{
  Display* display = nullptr;
  Window owner = 0; // the editor window
  FontStore* fonts = nullptr;
  std::string fontFamily;
  float scale = 1.f;
  std::function<bool(XEvent&)> otherWindowEvent;
};

// Shows the menu in windows of its own below (or, without room, above) the rectangle given in
// owner-window pixels and waits until the user chooses or dismisses it. On a choice the chosen
// position is set on the menu or submenu that holds the item, and that menu is returned;
// nullptr when dismissed (Escape, a click outside, the owner window gone, or no usable display).
IPopupMenu* RunX11PopupMenu(const X11ModalContext& context, IPopupMenu& menu, const IRECT& anchorPixels);

// A modal message box with the text, the caption as window title and one OK button, centred
// over the owner window. Returns when the user confirms or closes it, or the owner window goes.
void RunX11MessageBox(const X11ModalContext& context, const std::string& text, const std::string& caption);

// The geometry both use.
namespace x11dialogs {
inline constexpr float kMenuTextSize = 13.f;
inline constexpr float kMenuItemHeight = 20.f;
inline constexpr float kMenuSeparatorHeight = 8.f;
inline constexpr float kMenuCheckColumn = 22.f;
inline constexpr float kMenuArrowColumn = 20.f;
inline constexpr float kMenuMinWidth = 80.f;
} // namespace x11dialogs

} // namespace velquin
