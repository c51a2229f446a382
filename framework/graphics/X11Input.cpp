#include "framework/graphics/X11Input.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <string>

namespace velquin {

IMouseMod MouseModFromX11(unsigned int state, unsigned int pressedButton, bool press)
{
  // The state of a button event is the state before it: the event's own button is applied here.
  bool left = (state & Button1Mask) != 0;
  bool right = (state & Button3Mask) != 0;
  if (pressedButton == Button1)
    left = press;
  else if (pressedButton == Button3)
    right = press;
  return IMouseMod(left, right, (state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}

IKeyPress KeyPressFromX11(XKeyEvent& event)
{
  char buffer[32] = {};
  KeySym keysym = NoSymbol;
  const int length = XLookupString(&event, buffer, sizeof(buffer) - 1, &keysym, nullptr);
  const bool shift = (event.state & ShiftMask) != 0;
  const bool ctrl = (event.state & ControlMask) != 0;
  const bool alt = (event.state & Mod1Mask) != 0;

  EKey key = EKey::None;
  switch (keysym)
  {
  case XK_Return:
  case XK_KP_Enter: key = EKey::Enter; break;
  case XK_Escape: key = EKey::Escape; break;
  case XK_BackSpace: key = EKey::Backspace; break;
  case XK_Delete:
  case XK_KP_Delete: key = EKey::Delete; break;
  case XK_Left:
  case XK_KP_Left: key = EKey::Left; break;
  case XK_Right:
  case XK_KP_Right: key = EKey::Right; break;
  case XK_Up:
  case XK_KP_Up: key = EKey::Up; break;
  case XK_Down:
  case XK_KP_Down: key = EKey::Down; break;
  case XK_Home:
  case XK_KP_Home: key = EKey::Home; break;
  case XK_End:
  case XK_KP_End: key = EKey::End; break;
  case XK_Tab:
  case XK_ISO_Left_Tab: key = EKey::Tab; break;
  default: break;
  }
  if (key != EKey::None)
    return IKeyPress("", key, shift, ctrl, alt);

  // XLookupString gives Latin-1; the editor takes UTF-8. Control characters are no text.
  std::string text;
  for (int i = 0; i < length; ++i)
  {
    const auto c = static_cast<unsigned char>(buffer[i]);
    if (c < 0x20 || c == 0x7f)
      continue;
    if (c < 0x80)
      text += static_cast<char>(c);
    else
    {
      text += static_cast<char>(0xc0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return IKeyPress(text, EKey::None, shift, ctrl, alt);
}

int WheelNotchesFromX11Button(unsigned int button)
{
  if (button == Button4)
    return 1;
  if (button == Button5)
    return -1;
  return 0;
}

} // namespace velquin
