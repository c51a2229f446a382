/*
 * Builds outlines as lists of closed point contours that the rasterizer fills with the non-zero
 * rule. MoveTo, LineTo and the curve calls extend the contour that Current selects. Curves are
 * flattened into straight points as they arrive. Close, every Add shape and Append clear mOpen, so
 * the next free-form call starts a new contour instead of extending a finished one. Each Add shape
 * goes through AddOriented, which reverses the contour when its shoelace sign does not match the
 * requested fill or hole. Transformed maps every stored point through an Affine into a new path.
 */
#include "Path.h"

#include <algorithm>
#include <cmath>

namespace velquin::art {

namespace {

// Longest flattened segment, in points. At the 2x pixel density (and the 3x the editor can
// be scaled to) this keeps every facet well under a pixel.
constexpr double kSegmentPt = 0.2;

// The lengths passed in are control-polygon lengths, which are never shorter than the curve, so
// facets stay at or under kSegmentPt. For example, 10 pt gives ceil(50) = 50 segments, and a tiny
// curve still gets at least 4.
int SegmentsFor(double lengthPt)
{
  return std::max(4, static_cast<int>(std::ceil(lengthPt / kSegmentPt)));
}

// Shoelace formula. The modulo wraps the last point back to the first, so the contour needs no
// repeated closing point.
double SignedArea(const Path::Contour& c)
{
  double sum = 0.0;
  for (size_t i = 0; i < c.size(); ++i)
  {
    const Point& p = c[i];
    const Point& q = c[(i + 1) % c.size()];
    sum += p.x * q.y - q.x * p.y;
  }
  return sum * 0.5;
}

} // namespace

// A LineTo or curve after Close, or on an empty path, starts a fresh contour at its own end point.
Path::Contour& Path::Current()
{
  if (!mOpen || mContours.empty())
  {
    mContours.emplace_back();
    mOpen = true;
  }
  return mContours.back();
}

Path& Path::MoveTo(Point p)
{
  mContours.push_back({p});
  mOpen = true;
  return *this;
}

Path& Path::LineTo(Point p)
{
  Current().push_back(p);
  return *this;
}

// With an empty contour the control point stands in as the start. Points are pushed for t from 1/n
// to 1, so the existing start point is not duplicated.
Path& Path::QuadTo(Point control, Point p)
{
  Contour& c = Current();
  const Point start = c.empty() ? control : c.back();
  const int n = SegmentsFor(Length(control - start) + Length(p - control));
  for (int i = 1; i <= n; ++i)
  {
    const double t = static_cast<double>(i) / n, u = 1.0 - t;
    c.push_back(start * (u * u) + control * (2.0 * u * t) + p * (t * t));
  }
  return *this;
}

// Same flattening as QuadTo, with the cubic Bernstein weights.
Path& Path::CubicTo(Point control1, Point control2, Point p)
{
  Contour& c = Current();
  const Point start = c.empty() ? control1 : c.back();
  const int n =
      SegmentsFor(Length(control1 - start) + Length(control2 - control1) + Length(p - control2));
  for (int i = 1; i <= n; ++i)
  {
    const double t = static_cast<double>(i) / n, u = 1.0 - t;
    c.push_back(start * (u * u * u) + control1 * (3.0 * u * u * t) + control2 * (3.0 * u * t * t) +
                p * (t * t * t));
  }
  return *this;
}

Path& Path::Close()
{
  mOpen = false;
  return *this;
}

// Contours with fewer than 3 points enclose no area and are dropped. The reverse runs when a
// wanted fill is anticlockwise, or when a wanted hole is clockwise.
void Path::AddOriented(Contour contour, bool hole)
{
  if (contour.size() < 3) return;
  // Positive shoelace area with y pointing down is clockwise on screen.
  const bool clockwise = SignedArea(contour) > 0.0;
  if (clockwise == hole) std::reverse(contour.begin(), contour.end());
  mContours.push_back(std::move(contour));
  // Closing here keeps a following LineTo from extending the shape just added.
  mOpen = false;
}

Path& Path::AddRect(double left, double top, double right, double bottom, bool hole)
{
  AddOriented({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, hole);
  return *this;
}

Path& Path::AddRoundRect(double left, double top, double right, double bottom, double radius,
                         bool hole)
{
  // The radius is capped at half the shorter side. For a 10 by 6 box, a radius of 5 becomes 3, and
  // the short sides become pure semicircles.
  radius = std::clamp(radius, 0.0, std::min(right - left, bottom - top) * 0.5);
  if (radius <= 0.0) return AddRect(left, top, right, bottom, hole);
  Contour c;
  const int n = SegmentsFor(radius * kPi * 0.5);
  auto corner = [&](Point centre, double fromDeg) {
    // Each quarter includes both end angles, so consecutive corners are joined by the straight
    // sides between them.
    for (int i = 0; i <= n; ++i) c.push_back(Polar(centre, radius, fromDeg + 90.0 * i / n));
  };
  corner({right - radius, top + radius}, 0.0);
  corner({right - radius, bottom - radius}, 90.0);
  corner({left + radius, bottom - radius}, 180.0);
  corner({left + radius, top + radius}, 270.0);
  AddOriented(std::move(c), hole);
  return *this;
}

Path& Path::AddEllipse(Point centre, double radiusX, double radiusY, bool hole)
{
  Contour c;
  // The step count comes from the circumference of the larger radius, which keeps the flattest
  // facets short enough.
  const int n = SegmentsFor(2.0 * kPi * std::max(radiusX, radiusY));
  for (int i = 0; i < n; ++i)
  {
    const double a = 2.0 * kPi * i / n;
    // At a = 0 this gives the top point. Increasing a moves right, which is clockwise on screen.
    // The last point is not repeated because contours close implicitly.
    c.push_back({centre.x + radiusX * std::sin(a), centre.y - radiusY * std::cos(a)});
  }
  AddOriented(std::move(c), hole);
  return *this;
}

Path& Path::AddPolygon(const std::vector<Point>& points, bool hole)
{
  AddOriented(points, hole);
  return *this;
}

Path& Path::AddArcBand(Point centre, double innerRadius, double outerRadius, double fromDeg,
                       double toDeg, bool roundEnds)
{
  // Swapping the angles makes the sweep positive, so the outer arc is walked forwards and the
  // inner arc backwards into one closed ring sector.
  if (toDeg < fromDeg) std::swap(fromDeg, toDeg);
  const double sweep = toDeg - fromDeg;
  if (sweep <= 0.0 || outerRadius <= innerRadius) return *this;
  Contour c;
  const int n = SegmentsFor(Radians(sweep) * outerRadius);
  for (int i = 0; i <= n; ++i) c.push_back(Polar(centre, outerRadius, fromDeg + sweep * i / n));
  for (int i = n; i >= 0; --i) c.push_back(Polar(centre, innerRadius, fromDeg + sweep * i / n));
  AddOriented(std::move(c), false);
  if (roundEnds)
  {
    const double mid = (innerRadius + outerRadius) * 0.5;
    const double half = (outerRadius - innerRadius) * 0.5;
    // The end caps are circles on the band's mid radius, with half its thickness as their radius.
    // Being clockwise, they unite with the band.
    AddCircle(Polar(centre, mid, fromDeg), half);
    AddCircle(Polar(centre, mid, toDeg), half);
  }
  return *this;
}

Path& Path::AddLine(Point from, Point to, double width, bool roundEnds)
{
  const Point d = to - from;
  const double len = Length(d);
  // A zero-length stroke has no direction. It draws only a dot, and only when round ends are asked
  // for.
  if (len <= 0.0)
  {
    if (roundEnds) AddCircle(from, width * 0.5);
    return *this;
  }
  // This is the unit normal scaled to half the width. The four offset corners make the stroke's
  // rectangle.
  const Point n = Point{-d.y / len, d.x / len} * (width * 0.5);
  AddOriented({from + n, to + n, to - n, from - n}, false);
  if (roundEnds)
  {
    AddCircle(from, width * 0.5);
    AddCircle(to, width * 0.5);
  }
  return *this;
}

Path& Path::Append(const Path& other)
{
  mContours.insert(mContours.end(), other.mContours.begin(), other.mContours.end());
  // Closing here stops a later LineTo from extending the appended path's last contour.
  mOpen = false;
  return *this;
}

Path Path::Transformed(const Affine& map) const
{
  Path out;
  for (const Contour& c : mContours)
  {
    Contour t;
    t.reserve(c.size());
    for (const Point& p : c) t.push_back(map.Apply(p));
    out.mContours.push_back(std::move(t));
  }
  return out;
}

} // namespace velquin::art
