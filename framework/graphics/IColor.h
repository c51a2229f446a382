#pragma once

#include <algorithm>
#include <cstdint>

namespace velquin {

// A straight (not premultiplied) colour, each channel 0..255, alpha first as the editor's
// styles are written.
struct IColor
{
  int A = 255;
  int R = 0;
  int G = 0;
  int B = 0;

  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}

  constexpr bool operator==(const IColor&) const = default;

  // Channels outside 0..255 would wrap when packed into pixels.
  constexpr IColor Clamped() const
  {
    return {std::clamp(A, 0, 255), std::clamp(R, 0, 255), std::clamp(G, 0, 255), std::clamp(B, 0, 255)};
  }
};

inline constexpr IColor COLOR_TRANSPARENT{0, 0, 0, 0};
inline constexpr IColor COLOR_BLACK{255, 0, 0, 0};
inline constexpr IColor COLOR_WHITE{255, 255, 255, 255};

} // namespace velquin
