#pragma once

#include "framework/graphics/IInput.h"

#include <string>

namespace velquin {

// Buttons and modifiers of a Windows mouse message, in the editor's terms. `keys` is the
// message's wParam (MK_* flags: the state after the message's own button changed); alt is not
// among them and is asked of the keyboard state by the caller.
IMouseMod MouseModFromWin(unsigned long long keys, bool alt);

// The editor's key for a virtual-key code of WM_KEYDOWN; EKey::None for keys that are text or
// that the editor does not use (their characters arrive as WM_CHAR).
EKey KeyFromVirtualKey(unsigned virtualKey);

// Wheel movement in WHEEL_DELTA units (120 per notch): fine-grained wheels send parts of a
// notch, which add up here until whole notches can be passed on.
class WheelAccumulator
{
public:
  // The whole notches (in units of 120) that the movement completes; the rest is kept. A turn in
  // the other direction drops what was left of the previous one.
  int Add(int delta);
  void Reset() { mRest = 0; }

private:
  int mRest = 0;
};

// The UTF-16 code units of WM_CHAR messages as UTF-8 text: a surrogate pair arrives in two
// messages. Control characters (their keys come as WM_KEYDOWN) give no text.
class CharAccumulator
{
public:
  // The text that this unit completes, empty while half a pair is pending or for a control
  // character.
  std::string Add(unsigned unit);

private:
  unsigned mHighSurrogate = 0;
};

} // namespace velquin
