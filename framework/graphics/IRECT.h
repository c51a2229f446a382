#pragma once

#include <algorithm>

namespace velquin {

// A rectangle in editor points: (L, T) is the top-left corner, (R, B) lies just outside.
struct IRECT
{
  float L = 0.f;
  float T = 0.f;
  float R = 0.f;
  float B = 0.f;

  constexpr IRECT() = default;
  constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

  static constexpr IRECT MakeXYWH(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }

  constexpr bool operator==(const IRECT&) const = default;

  constexpr float W() const { return R - L; }
  constexpr float H() const { return B - T; }
  constexpr float MW() const { return 0.5f * (L + R); }
  constexpr float MH() const { return 0.5f * (T + B); }

  // Covers no area: nothing is drawn in it and no pointer ever hits it.
  constexpr bool Empty() const { return !(R > L) || !(B > T); }

  // Half-open on the right and bottom so that abutting rectangles never share a point.
  constexpr bool Contains(float x, float y) const
  {
    return !Empty() && x >= L && x < R && y >= T && y < B;
  }

  constexpr bool Intersects(const IRECT& o) const
  {
    return !Empty() && !o.Empty() && L < o.R && o.L < R && T < o.B && o.T < B;
  }

  constexpr IRECT Intersect(const IRECT& o) const
  {
    IRECT r{std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B)};
    return r.Empty() ? IRECT{} : r;
  }

  // The union of two rectangles; an empty one adds nothing.
  constexpr IRECT Union(const IRECT& o) const
  {
    if (Empty())
      return o;
    if (o.Empty())
      return *this;
    return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
  }

  constexpr IRECT GetTranslated(float dx, float dy) const { return {L + dx, T + dy, R + dx, B + dy}; }

  constexpr IRECT GetScaled(float s) const { return {L * s, T * s, R * s, B * s}; }

  // A w x h rectangle with the same centre.
  constexpr IRECT GetCentredInside(float w, float h) const
  {
    const float l = MW() - 0.5f * w;
    const float t = MH() - 0.5f * h;
    return {l, t, l + w, t + h};
  }

  constexpr IRECT GetPadded(float d) const { return {L - d, T - d, R + d, B + d}; }
};

} // namespace velquin
