#include "ui/NeedleScale.h"

#include <algorithm>

namespace velquin {

void NeedleScale::AddPoint(double x, double y)
{
  if (mPoints.empty())
  {
    mMinX = x;
    mMaxX = x;
  }
  else
  {
    mMinX = std::min(mMinX, x);
    mMaxX = std::max(mMaxX, x);
  }
  mPoints.emplace_back(x, y);
}

double NeedleScale::Map(double x) const
{
  const double xc = x < mMinX ? mMinX : std::min(mMaxX, x);
  if (mPoints.empty())
    return 0.0;
  if (mPoints.size() == 1)
    return mPoints.front().second;

  size_t b = 0;
  for (size_t i = 0; i + 1 < mPoints.size(); ++i)
    if (mPoints[i].first <= xc)
      b = i;
  const auto [x0, y0] = mPoints[b];
  const auto [x1, y1] = mPoints[b + 1];
  const double slope = (y1 - y0) / (x1 - x0);
  return (y1 - slope * x1) + slope * xc;
}

} // namespace velquin
