// The Windows input conversions: mouse-message flags, virtual keys, wheel deltas and the UTF-16
// units of WM_CHAR, checked against the values that <windows.h> defines.

#include <gtest/gtest.h>

#include "framework/graphics/WinCursors.h"
#include "framework/graphics/WinInput.h"

#include <windows.h>

#include <string>
#include <vector>

namespace velquin {
namespace {

TEST(WinInput, MouseFlagsBecomeButtonsAndModifiers)
{
  struct Case
  {
    WPARAM keys;
    bool alt;
    IMouseMod expected;
  };
  const std::vector<Case> cases = {
    {0, false, IMouseMod(false)},
    {MK_LBUTTON, false, IMouseMod(true)},
    {MK_RBUTTON, false, IMouseMod(false, true)},
    {MK_LBUTTON | MK_SHIFT, false, IMouseMod(true, false, true)},
    {MK_CONTROL, true, IMouseMod(false, false, false, true, true)},
    {MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON, false, IMouseMod(true, true, true, true, false)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("keys " + std::to_string(c.keys));
    const IMouseMod mod = MouseModFromWin(c.keys, c.alt);
    EXPECT_EQ(mod.L, c.expected.L);
    EXPECT_EQ(mod.R, c.expected.R);
    EXPECT_EQ(mod.S, c.expected.S);
    EXPECT_EQ(mod.C, c.expected.C);
    EXPECT_EQ(mod.A, c.expected.A);
  }
}

TEST(WinInput, EditingKeysAreKeysAndEverythingElseIsLeftToWmChar)
{
  const std::vector<std::pair<UINT, EKey>> cases = {
    {VK_RETURN, EKey::Enter}, {VK_ESCAPE, EKey::Escape}, {VK_BACK, EKey::Backspace}, {VK_DELETE, EKey::Delete},
    {VK_LEFT, EKey::Left},    {VK_RIGHT, EKey::Right},   {VK_UP, EKey::Up},          {VK_DOWN, EKey::Down},
    {VK_HOME, EKey::Home},    {VK_END, EKey::End},       {VK_TAB, EKey::Tab},        {'A', EKey::None},
    {'7', EKey::None},        {VK_SPACE, EKey::None},    {VK_SHIFT, EKey::None},     {VK_F1, EKey::None},
  };
  for (const auto& [vk, key] : cases)
  {
    SCOPED_TRACE("virtual key " + std::to_string(vk));
    EXPECT_EQ(KeyFromVirtualKey(vk), key);
  }
}

TEST(WinInput, WheelPartsAddUpToWholeNotchesAndATurnBackDropsTheRest)
{
  WheelAccumulator wheel;
  EXPECT_EQ(wheel.Add(WHEEL_DELTA), WHEEL_DELTA);
  EXPECT_EQ(wheel.Add(-2 * WHEEL_DELTA), -2 * WHEEL_DELTA);
  EXPECT_EQ(wheel.Add(WHEEL_DELTA / 2), 0);
  EXPECT_EQ(wheel.Add(WHEEL_DELTA / 2), WHEEL_DELTA);
  EXPECT_EQ(wheel.Add(WHEEL_DELTA / 3), 0);
  // Turning back: the third of a notch upwards is gone, not subtracted.
  EXPECT_EQ(wheel.Add(-WHEEL_DELTA), -WHEEL_DELTA);
  EXPECT_EQ(wheel.Add(-WHEEL_DELTA / 2), 0);
  wheel.Reset();
  EXPECT_EQ(wheel.Add(-WHEEL_DELTA / 2), 0);
  EXPECT_EQ(wheel.Add(-WHEEL_DELTA / 2), -WHEEL_DELTA);
}

TEST(WinInput, CharactersBecomeUtf8AndSurrogatePairsOneCharacter)
{
  CharAccumulator chars;
  EXPECT_EQ(chars.Add('6'), "6");
  EXPECT_EQ(chars.Add(0x00E9), "\xC3\xA9");     // é
  EXPECT_EQ(chars.Add(0x20AC), "\xE2\x82\xAC"); // €
  // U+1D11E (musical G clef) as D834 DD1E.
  EXPECT_EQ(chars.Add(0xD834), "");
  EXPECT_EQ(chars.Add(0xDD1E), "\xF0\x9D\x84\x9E");
  // A lone second half is dropped; control characters (their keys come as WM_KEYDOWN) are no text.
  EXPECT_EQ(chars.Add(0xDD1E), "");
  for (const unsigned control : {0x08u, 0x09u, 0x0Du, 0x1Bu, 0x7Fu})
    EXPECT_EQ(chars.Add(control), "") << control;
}

TEST(WinCursors, TheGripsShapeFiveIsTheDiagonalResizeCursor)
{
  EXPECT_EQ(SystemCursorId(ECursor::SizeNWSE), IDC_SIZENWSE);
  EXPECT_EQ(static_cast<int>(ECursor::SizeNWSE), 5);
  EXPECT_EQ(SystemCursorId(ECursor::Arrow), IDC_ARROW);
  EXPECT_EQ(SystemCursorId(ECursor::IBeam), IDC_IBEAM);
  EXPECT_EQ(SystemCursorId(ECursor::Hand), IDC_HAND);
  EXPECT_NE(SystemCursorFor(ECursor::SizeNWSE), nullptr);
}

} // namespace
} // namespace velquin
