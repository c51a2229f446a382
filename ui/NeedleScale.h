#pragma once

#include <utility>
#include <vector>

namespace velquin {

// Piecewise-linear map from a level in dB to a VU needle position, 0 (resting stop) to 1 (full
// scale). The editor layout gives it its points; the meter display reads it. UI thread only.
class NeedleScale
{
public:
  // Appends (x dB, y position). Callers add points in ascending order of x and never two
  // neighbours with the same x.
  void AddPoint(double x, double y);

  // The position for a level of x dB: x is clamped to the points' range, then interpolated on
  // the last segment that starts at or below it, so a repeated copy of the same ascending points
  // maps exactly as one copy does. No points: 0; one point: its y.
  double Map(double x) const;

  int Count() const { return static_cast<int>(mPoints.size()); }
  bool Empty() const { return mPoints.empty(); }

private:
  std::vector<std::pair<double, double>> mPoints;
  double mMinX = 0.0;
  double mMaxX = 0.0;
};

} // namespace velquin
