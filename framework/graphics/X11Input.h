#pragma once

#include "framework/graphics/IInput.h"

#include "framework/graphics/X11Headers.h"

namespace velquin {

// Buttons and modifiers of an X11 pointer or key event, in the editor's terms. `pressedButton`
// is the button of a press (held from now on) or release (let go from now on), 0 for others.
IMouseMod MouseModFromX11(unsigned int state, unsigned int pressedButton = 0, bool press = false);

// The key of an X11 key press: keys that edit text as EKey, typed characters as UTF-8.
IKeyPress KeyPressFromX11(XKeyEvent& event);

// Wheel notches of a button press: +1 for button 4 (away from the user), -1 for button 5,
// 0 for every other button.
int WheelNotchesFromX11Button(unsigned int button);

} // namespace velquin
