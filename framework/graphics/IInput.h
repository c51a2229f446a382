#pragma once

#include <string>

namespace velquin {

// Buttons and modifier keys held during a mouse or key event.
struct IMouseMod
{
  bool L = false; // left button
  bool R = false; // right button
  bool S = false; // shift
  bool C = false; // control
  bool A = false; // alt

  constexpr IMouseMod() = default;
  constexpr IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false)
    : L(l), R(r), S(s), C(c), A(a)
  {
  }
};

// Keys that are not text. Printable input arrives as UTF-8 in IKeyPress::utf8 with EKey::None.
enum class EKey
{
  None,
  Enter,
  Escape,
  Backspace,
  Delete,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  Tab,
};

struct IKeyPress
{
  std::string utf8; // the typed text, empty for a non-text key
  EKey key = EKey::None;
  bool S = false;
  bool C = false;
  bool A = false;

  IKeyPress() = default;
  IKeyPress(std::string text, EKey k = EKey::None, bool shift = false, bool ctrl = false, bool alt = false)
    : utf8(std::move(text)), key(k), S(shift), C(ctrl), A(alt)
  {
  }
};

// Pointer shapes. The numbering is part of the contract: 5 is the diagonal
// north-west / south-east resize arrow that the corner resize grip shows.
enum class ECursor
{
  Arrow = 0,
  IBeam = 1,
  Wait = 2,
  Cross = 3,
  UpArrow = 4,
  SizeNWSE = 5,
  SizeNESW = 6,
  SizeWE = 7,
  SizeNS = 8,
  SizeAll = 9,
  No = 10,
  Hand = 11,
  AppStarting = 12,
  Help = 13,
};

} // namespace velquin
