// Where the VU meter's needle pivots and how far it swings, shared by the meter face, the
// needle strips and the tests that check them against each other. Points, relative to the
// meter's top left corner.
#pragma once

namespace velquin::art::meter {

inline constexpr double kWidthPt = 188.0;
inline constexpr double kHeightPt = 116.0;
inline constexpr int kNeedleFrames = 51;

// The pivot lies below the visible face, as on a moving-coil meter.
inline constexpr double kPivotXPt = 94.0;
inline constexpr double kPivotYPt = 126.0;

// Needle angles in dial degrees (0 = straight up, clockwise positive).
inline constexpr double kRestDeg = -43.0;
inline constexpr double kFullScaleDeg = 43.0;

inline constexpr double kScaleRadiusPt = 95.0;     // the printed arc
inline constexpr double kNeedleTipRadiusPt = 99.0; // reaches into the tick marks
inline constexpr double kNeedleHubRadiusPt = 29.0; // the needle shows beyond the hub cover

// Needle position 0 (rest) .. 1 (full scale) to its angle.
constexpr double NeedleDeg(double position)
{
  return kRestDeg + (kFullScaleDeg - kRestDeg) * position;
}

// The level-to-position points the editor gives its needle scale (dB, position).
struct ScalePoint
{
  double db;
  double position;
};
inline constexpr ScalePoint kScalePoints[] = {
    {-100.0, 0.0}, {-20.0, 0.035}, {-10.0, 0.135}, {-7.0, 0.26},  {-6.0, 0.335},
    {-5.0, 0.42},  {-4.0, 0.5},    {-3.0, 0.575},  {-2.0, 0.645}, {-1.0, 0.71},
    {0.0, 0.78},   {1.0, 0.85},    {2.0, 0.91},    {3.0, 0.965},  {3.5, 1.0}};

// Piecewise-linear position of a level, clamped to the table.
constexpr double PositionOfDb(double db)
{
  constexpr int n = sizeof(kScalePoints) / sizeof(kScalePoints[0]);
  if (db <= kScalePoints[0].db) return kScalePoints[0].position;
  for (int i = 1; i < n; ++i)
  {
    if (db <= kScalePoints[i].db)
    {
      const ScalePoint a = kScalePoints[i - 1], b = kScalePoints[i];
      return a.position + (b.position - a.position) * (db - a.db) / (b.db - a.db);
    }
  }
  return kScalePoints[n - 1].position;
}

} // namespace velquin::art::meter
