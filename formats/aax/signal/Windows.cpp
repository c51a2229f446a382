#include "formats/aax/signal/Windows.h"

#include "formats/aax/signal/Sinc.h"

#include <cmath>
#include <numbers>

namespace velquin::aax {
namespace {

void NormaliseToUnitSum(double* values, int length) noexcept
{
  double sum = 0.0;
  for (int i = 0; i < length; ++i)
    sum += values[i];
  // Two-point Hann, squared Hann and triangle windows are all zeros: scaling them would
  // only turn them into NaNs.
  if (sum == 0.0)
    return;
  for (int i = 0; i < length; ++i)
    values[i] /= sum;
}

// a0 - a1 cos x + a2 cos 2x - a3 cos 3x + ...: the shape shared by the cosine-sum windows.
template <int Terms>
double CosineSum(const double (&coefficients)[Terms], double x) noexcept
{
  double value = 0.0;
  double sign = 1.0;
  for (int k = 0; k < Terms; ++k)
  {
    value += sign * coefficients[k] * std::cos(k * x);
    sign = -sign;
  }
  return value;
}

double WindowValue(int type, int i, int length) noexcept
{
  const double x = 2.0 * std::numbers::pi * i / (length - 1);
  switch (type)
  {
  case kWindowBlackman:
    return CosineSum({0.42, 0.5, 0.08}, x);
  case kWindowRectangular:
    return 1.0;
  case kWindowHann:
    return 0.5 - 0.5 * std::cos(x);
  case kWindowTriangular:
    return 1.0 - std::fabs(i - (length - 1) / 2.0) * 2.0 / (length - 1);
  case kWindowBlackmanHarris4:
    return CosineSum({0.358750287312166, 0.4882901074726, 0.141279712970519, 0.011679892244715},
                     x);
  case kWindowFlatTop:
    return CosineSum({1.0, 1.93, 1.29, 0.388, 0.028}, x);
  case kWindowHannSquared:
  {
    const double hann = 0.5 - 0.5 * std::cos(x);
    return hann * hann;
  }
  case kWindowSinc:
    return Sinc((i - length / 2.0) / std::numbers::pi * 0.25);
  case kWindowBlackmanHarris7:
    return CosineSum({0.2712203605850388, 0.4334446123274422, 0.2180041228929303,
                      0.06578534329560609, 0.01076186730534183, 0.0007700127105808265,
                      0.00001368088305992921},
                     x);
  default:
    return 0.53836 - 0.46164 * std::cos(x);
  }
}

double KaiserBeta(int type) noexcept
{
  switch (type)
  {
  case kWindowKaiserBeta4: return 4.0;
  case kWindowKaiserBeta5: return 5.0;
  case kWindowKaiserBeta6: return 6.0;
  case kWindowKaiserBeta8: return 8.0;
  default: return 0.0;
  }
}

} // namespace

double BesselI0(double x) noexcept
{
  // term_k = u_k^2 with u_k = (x/2)^k / k!, built up one factor per step. The step cap only
  // matters for arguments so large (or NaN) that the series never settles.
  constexpr int kMaxTerms = 10000;
  const double halfX = 0.5 * x;
  double sum = 1.0;
  double u = 1.0;
  for (int k = 1; k <= kMaxTerms; ++k)
  {
    u *= halfX / k;
    const double term = u * u;
    sum += term;
    if (!(term >= 1e-21 * sum))
      break;
  }
  return sum;
}

double* KaiserWindow(double* values, int length, double beta, bool normalise) noexcept
{
  if (values == nullptr || length < 1)
    return values;
  if (length == 1)
  {
    values[0] = 1.0;
    return values;
  }
  const double i0Beta = BesselI0(beta);
  const int firstOffset = length / -2;
  for (int i = 0; i < length; ++i)
  {
    const double t = static_cast<double>(i + firstOffset) / (length - 1);
    values[i] = BesselI0(beta * std::sqrt(1.0 - t * t)) / i0Beta;
  }
  if (normalise)
    NormaliseToUnitSum(values, length);
  return values;
}

std::unique_ptr<double[]> MakeWindow(int length, int type, bool normalise)
{
  if (length < 1)
    return nullptr;
  auto values = std::make_unique<double[]>(static_cast<std::size_t>(length));
  if (length == 1)
  {
    values[0] = 1.0;
    return values;
  }
  if (const double beta = KaiserBeta(type); beta > 0.0)
  {
    KaiserWindow(values.get(), length, beta, normalise);
    return values;
  }
  for (int i = 0; i < length; ++i)
    values[i] = WindowValue(type, i, length);
  if (normalise)
    NormaliseToUnitSum(values.get(), length);
  return values;
}

} // namespace velquin::aax
