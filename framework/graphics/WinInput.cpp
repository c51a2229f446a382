#include "framework/graphics/WinInput.h"

#include "framework/graphics/Utf8.h"

namespace velquin {

namespace {

// The values of <windows.h>, spelled out so that this unit builds and is tested on every system.
constexpr unsigned long long kMkLButton = 0x0001;
constexpr unsigned long long kMkRButton = 0x0002;
constexpr unsigned long long kMkShift = 0x0004;
constexpr unsigned long long kMkControl = 0x0008;
constexpr int kWheelDelta = 120;

} // namespace

IMouseMod MouseModFromWin(unsigned long long keys, bool alt)
{
  return IMouseMod((keys & kMkLButton) != 0, (keys & kMkRButton) != 0, (keys & kMkShift) != 0,
                   (keys & kMkControl) != 0, alt);
}

EKey KeyFromVirtualKey(unsigned virtualKey)
{
  switch (virtualKey)
  {
  case 0x0D: return EKey::Enter;     // VK_RETURN
  case 0x1B: return EKey::Escape;    // VK_ESCAPE
  case 0x08: return EKey::Backspace; // VK_BACK
  case 0x2E: return EKey::Delete;    // VK_DELETE
  case 0x25: return EKey::Left;      // VK_LEFT
  case 0x27: return EKey::Right;     // VK_RIGHT
  case 0x26: return EKey::Up;        // VK_UP
  case 0x28: return EKey::Down;      // VK_DOWN
  case 0x24: return EKey::Home;      // VK_HOME
  case 0x23: return EKey::End;       // VK_END
  case 0x09: return EKey::Tab;       // VK_TAB
  default: return EKey::None;
  }
}

int WheelAccumulator::Add(int delta)
{
  if ((delta > 0 && mRest < 0) || (delta < 0 && mRest > 0))
    mRest = 0;
  mRest += delta;
  const int whole = mRest / kWheelDelta * kWheelDelta;
  mRest -= whole;
  return whole;
}

std::string CharAccumulator::Add(unsigned unit)
{
  unit &= 0xFFFF;
  if (unit >= 0xD800 && unit <= 0xDBFF)
  {
    mHighSurrogate = unit;
    return {};
  }
  char32_t codePoint = unit;
  if (unit >= 0xDC00 && unit <= 0xDFFF)
  {
    if (!mHighSurrogate)
      return {}; // the second half of a pair whose first half was lost
    codePoint = 0x10000 + ((static_cast<char32_t>(mHighSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
  }
  mHighSurrogate = 0;
  if (codePoint < 0x20 || codePoint == 0x7F)
    return {};
  return EncodeUtf8(std::u32string(1, codePoint));
}

} // namespace velquin
