// Outlines made of closed polygons. Curves are flattened as they are added, finely enough
// that no facet shows at the largest scale the artwork is drawn at.
#pragma once

#include <vector>

#include "Geometry.h"

namespace velquin::art {

class Path
{
public:
  using Contour = std::vector<Point>;

  // Free-form outline; every contour is closed implicitly.
  Path& MoveTo(Point p);
  Path& LineTo(Point p);
  Path& QuadTo(Point control, Point p);
  Path& CubicTo(Point control1, Point control2, Point p);
  Path& Close();

  // Shapes. Each one is added clockwise on screen, so shapes added to one path unite
  // under the non-zero rule; `hole` adds it anticlockwise, cutting it out instead.
  Path& AddRect(double left, double top, double right, double bottom, bool hole = false);
  Path& AddRoundRect(double left, double top, double right, double bottom, double radius,
                     bool hole = false);
  Path& AddEllipse(Point centre, double radiusX, double radiusY, bool hole = false);
  Path& AddCircle(Point centre, double radius, bool hole = false)
  {
    return AddEllipse(centre, radius, radius, hole);
  }
  Path& AddPolygon(const std::vector<Point>& points, bool hole = false);
  // A ring sector between two radii from `fromDeg` to `toDeg` (dial degrees, clockwise).
  Path& AddArcBand(Point centre, double innerRadius, double outerRadius, double fromDeg,
                   double toDeg, bool roundEnds = false);
  // A straight stroke of the given width, with round or square (butt) ends.
  Path& AddLine(Point from, Point to, double width, bool roundEnds = true);

  Path& Append(const Path& other);
  Path Transformed(const Affine& map) const;

  const std::vector<Contour>& Contours() const { return mContours; }
  bool Empty() const { return mContours.empty(); }

private:
  void AddOriented(Contour contour, bool hole);
  Contour& Current();

  std::vector<Contour> mContours;
  bool mOpen = false;
};

} // namespace velquin::art
