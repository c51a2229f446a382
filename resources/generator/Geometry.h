// Plane geometry for the artwork generator. Every drawing is laid out in editor points;
// the canvas maps points to pixels only when it rasterises.
#pragma once

#include <cmath>

namespace velquin::art {

inline constexpr double kPi = 3.14159265358979323846;

struct Point
{
  double x = 0.0;
  double y = 0.0;
};

inline Point operator+(Point a, Point b)
{
  return {a.x + b.x, a.y + b.y};
}
inline Point operator-(Point a, Point b)
{
  return {a.x - b.x, a.y - b.y};
}
inline Point operator*(Point a, double s)
{
  return {a.x * s, a.y * s};
}
inline double Length(Point a)
{
  return std::hypot(a.x, a.y);
}

inline double Radians(double degrees)
{
  return degrees * kPi / 180.0;
}

// Dial angles are read as on a clock face: 0 at twelve o'clock, growing clockwise, in
// degrees. Knob pointers and meter needles are all placed this way.
inline Point Polar(Point centre, double radius, double dialDegrees)
{
  const double a = Radians(dialDegrees);
  return {centre.x + radius * std::sin(a), centre.y - radius * std::cos(a)};
}

// Affine map p' = (a*x + c*y + e, b*x + d*y + f).
struct Affine
{
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

  Point Apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }

  // This map followed by `next`.
  Affine Then(const Affine& next) const
  {
    return {next.a * a + next.c * b,          next.b * a + next.d * b,
            next.a * c + next.c * d,          next.b * c + next.d * d,
            next.a * e + next.c * f + next.e, next.b * e + next.d * f + next.f};
  }

  static Affine Translate(double dx, double dy) { return {1.0, 0.0, 0.0, 1.0, dx, dy}; }
  static Affine Scale(double s) { return {s, 0.0, 0.0, s, 0.0, 0.0}; }
  // Clockwise turn on screen (y grows downwards) about `centre`, in dial degrees.
  static Affine Rotate(double dialDegrees, Point centre)
  {
    const double r = Radians(dialDegrees);
    const double cs = std::cos(r), sn = std::sin(r);
    return Translate(-centre.x, -centre.y)
        .Then(Affine{cs, sn, -sn, cs, 0.0, 0.0})
        .Then(Translate(centre.x, centre.y));
  }
};

} // namespace velquin::art
