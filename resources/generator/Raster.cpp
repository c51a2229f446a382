/*
 * Turns a Path into a coverage Mask and blurs masks. Rasterize converts every contour edge to
 * pixel space, drops horizontal edges and sorts the rest by top. It then walks rows from the first
 * edge's top, keeping an active list of edges that span the row. On each sub-scanline it sorts the
 * crossings by x, accumulates winding from the left, and adds 1/16 coverage for every inside span
 * through AddSpan. The blur functions build one normalised Gaussian kernel and apply it line by
 * line with BlurLine.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace velquin::art {

namespace {

constexpr int kSubScanlines = 16;

struct Edge
{
  // The sign of `winding` records whether the original edge ran down or up, because top and bottom
  // are reordered.
  double yTop, yBottom; // yTop < yBottom, pixels
  double xAtTop;
  double dxPerY;
  int winding; // +1 downwards, -1 upwards
};

struct Crossing
{
  double x;
  int winding;
};

// Adds `weight` times the part of [x0, x1) that falls in each pixel of the row.
void AddSpan(std::vector<float>& row, double x0, double x1, float weight)
{
  // Spans are clipped to the row. For example, [2.25, 4.5) at weight 1 adds 0.75 to pixel 2, 1 to
  // pixel 3 and 0.5 to pixel 4.
  const double width = static_cast<double>(row.size());
  x0 = std::clamp(x0, 0.0, width);
  x1 = std::clamp(x1, 0.0, width);
  if (x1 <= x0) return;
  const int i0 = static_cast<int>(x0);
  const int i1 = static_cast<int>(x1);
  if (i0 == i1)
  {
    row[i0] += static_cast<float>((x1 - x0) * weight);
    return;
  }
  row[i0] += static_cast<float>((i0 + 1 - x0) * weight);
  for (int i = i0 + 1; i < i1; ++i) row[i] += weight;
  // When x1 equals the row width, i1 is one past the end, and its zero-width remainder is skipped.
  if (i1 < static_cast<int>(row.size())) row[i1] += static_cast<float>((x1 - i1) * weight);
}

std::vector<double> GaussianKernel(double sigma)
{
  // The kernel reaches 3 sigma each side, with a minimum of one sample. For example, sigma 1.2
  // gives radius 4 and 9 taps, normalised to sum to 1.
  const int radius = std::max(1, static_cast<int>(std::ceil(sigma * 3.0)));
  std::vector<double> k(2 * radius + 1);
  double sum = 0.0;
  for (int i = -radius; i <= radius; ++i)
  {
    k[i + radius] = std::exp(-(i * i) / (2.0 * sigma * sigma));
    sum += k[i + radius];
  }
  for (double& v : k) v /= sum;
  return k;
}

// Blurs `count` samples spaced `stride` apart, treating outside samples as zero.
void BlurLine(float* data, int count, int stride, const std::vector<double>& kernel,
              std::vector<float>& scratch)
{
  const int radius = static_cast<int>(kernel.size() / 2);
  // Results go to scratch first, so every output reads only unblurred input. The terms for missing
  // outside samples are simply dropped, which dims values near the ends.
  scratch.assign(count, 0.0f);
  for (int i = 0; i < count; ++i)
  {
    double acc = 0.0;
    const int lo = std::max(0, i - radius), hi = std::min(count - 1, i + radius);
    for (int j = lo; j <= hi; ++j) acc += kernel[j - i + radius] * data[j * stride];
    scratch[i] = static_cast<float>(acc);
  }
  for (int i = 0; i < count; ++i) data[i * stride] = scratch[i];
}

} // namespace

Mask Rasterize(const Path& path, int widthPx, int heightPx, double pixelsPerPoint, FillRule rule)
{
  Mask mask(widthPx, heightPx);
  std::vector<Edge> edges;
  for (const Path::Contour& contour : path.Contours())
  {
    for (size_t i = 0; i < contour.size(); ++i)
    {
      const Point p = contour[i] * pixelsPerPoint;
      const Point q = contour[(i + 1) % contour.size()] * pixelsPerPoint;
      // Horizontal edges are never crossed by a sub-scanline, so they add nothing.
      if (p.y == q.y) continue;
      const bool down = q.y > p.y;
      const Point top = down ? p : q, bottom = down ? q : p;
      edges.push_back(
          {top.y, bottom.y, top.x, (bottom.x - top.x) / (bottom.y - top.y), down ? 1 : -1});
    }
  }
  if (edges.empty()) return mask;
  std::sort(edges.begin(), edges.end(),
            [](const Edge& a, const Edge& b) { return a.yTop < b.yTop; });

  // Rows above the highest edge are skipped. A negative top is clamped to row 0.
  const int firstRow = std::max(0, static_cast<int>(std::floor(edges.front().yTop)));
  std::vector<const Edge*> active;
  std::vector<Crossing> crossings;
  std::vector<float> row(widthPx);
  size_t next = 0;
  const float weight = 1.0f / kSubScanlines;

  for (int y = firstRow; y < heightPx; ++y)
  {
    // Edges that reach into this row join; edges that ended above it leave.
    while (next < edges.size() && edges[next].yTop < y + 1.0) active.push_back(&edges[next++]);
    active.erase(std::remove_if(active.begin(), active.end(),
                                [y](const Edge* e) { return e->yBottom <= y; }),
                 active.end());
    if (active.empty())
    {
      // With no active edges and none left to join, no later row can have coverage.
      if (next == edges.size()) break;
      continue;
    }
    std::fill(row.begin(), row.end(), 0.0f);
    bool any = false;
    for (int s = 0; s < kSubScanlines; ++s)
    {
      // Each sub-scanline samples at the centre of its slice of the row.
      const double sy = y + (s + 0.5) / kSubScanlines;
      crossings.clear();
      for (const Edge* e : active)
      {
        // The half-open test counts a vertex shared by two edges only once.
        if (sy >= e->yTop && sy < e->yBottom)
          crossings.push_back({e->xAtTop + (sy - e->yTop) * e->dxPerY, e->winding});
      }
      // Fewer than two crossings cannot bound a span.
      if (crossings.size() < 2) continue;
      std::sort(crossings.begin(), crossings.end(),
                [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
      int winding = 0;
      for (size_t i = 0; i + 1 < crossings.size(); ++i)
      {
        // Winding is updated before the interval to the next crossing is tested. So a single
        // clockwise contour gives +1 between its first and second crossings, and 0 after.
        winding += crossings[i].winding;
        const bool inside = rule == FillRule::kNonZero ? winding != 0 : (winding & 1) != 0;
        if (inside)
        {
          AddSpan(row, crossings[i].x, crossings[i + 1].x, weight);
          any = true;
        }
      }
    }
    if (any)
    {
      // Rows with no inside span keep the zeros from Mask's constructor. The cap keeps float
      // rounding from pushing full coverage above 1.
      for (int x = 0; x < widthPx; ++x) mask.At(x, y) = std::min(1.0f, row[x]);
    }
  }
  return mask;
}

void Blur(Mask& mask, double sigmaPx)
{
  if (sigmaPx <= 0.0) return;
  const std::vector<double> kernel = GaussianKernel(sigmaPx);
  std::vector<float> scratch;
  // This is a row pass, then a column pass. Columns use a stride of the mask width.
  for (int y = 0; y < mask.height; ++y) BlurLine(&mask.At(0, y), mask.width, 1, kernel, scratch);
  for (int x = 0; x < mask.width; ++x)
    BlurLine(&mask.At(x, 0), mask.height, mask.width, kernel, scratch);
}

void BlurHorizontal(std::vector<float>& values, int width, int height, double sigmaPx)
{
  if (sigmaPx <= 0.0) return;
  const std::vector<double> kernel = GaussianKernel(sigmaPx);
  std::vector<float> scratch;
  // `values` is row-major, width by height. Only rows are blurred.
  for (int y = 0; y < height; ++y)
    BlurLine(values.data() + static_cast<size_t>(y) * width, width, 1, kernel, scratch);
}

} // namespace velquin::art
