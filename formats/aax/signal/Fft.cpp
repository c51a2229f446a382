#include "formats/aax/signal/Fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace velquin::aax {
namespace {

bool IsPowerOfTwo(int n) noexcept
{
  return n > 0 && (n & (n - 1)) == 0;
}

// Unit phasor w advanced by a fixed angle theta without calling sin/cos per step:
// w <- w + w * (cos(theta) - 1) + i * w * sin(theta), with cos(theta) - 1 written as
// -2 sin^2(theta / 2) so that small angles keep their precision.
struct TwiddleStep
{
  double cosMinusOne;
  double sine;

  explicit TwiddleStep(double theta) noexcept
  {
    const double halfSine = std::sin(0.5 * theta);
    cosMinusOne = -2.0 * halfSine * halfSine;
    sine = std::sin(theta);
  }

  void Advance(double& wr, double& wi) const noexcept
  {
    const double previousRe = wr;
    wr = wr * cosMinusOne - wi * sine + wr;
    wi = wi * cosMinusOne + previousRe * sine + wi;
  }
};

void BitReversePermute(double* data, int n) noexcept
{
  // j walks the bit-reversed counterpart of i (both in complex-value units).
  int j = 0;
  for (int i = 0; i < n; ++i)
  {
    if (j > i)
    {
      std::swap(data[2 * i], data[2 * j]);
      std::swap(data[2 * i + 1], data[2 * j + 1]);
    }
    int bit = n >> 1;
    while (bit >= 1 && (j & bit) != 0)
    {
      j ^= bit;
      bit >>= 1;
    }
    j |= bit;
  }
}

// The split step that turns the half-length complex spectrum of the even/odd samples into
// the spectrum of the real sequence (forward), or back (inverse); bins k and n/2 - k are
// handled together, so k runs to n/4 - 1 (bin n/4 maps onto itself unchanged).
void SplitRealSpectrum(double* data, int n, double theta, double c2) noexcept
{
  constexpr double c1 = 0.5;
  const TwiddleStep step(theta);
  double wr = 1.0 + step.cosMinusOne;
  double wi = step.sine;
  for (int k = 1; k < n / 4; ++k)
  {
    const int i1 = 2 * k;
    const int i2 = i1 + 1;
    const int i3 = n - 2 * k;
    const int i4 = i3 + 1;
    const double h1r = c1 * (data[i1] + data[i3]);
    const double h1i = c1 * (data[i2] - data[i4]);
    const double h2r = -c2 * (data[i2] + data[i4]);
    const double h2i = c2 * (data[i1] - data[i3]);
    data[i1] = h1r + wr * h2r - wi * h2i;
    data[i2] = h1i + wr * h2i + wi * h2r;
    data[i3] = h1r - wr * h2r + wi * h2i;
    data[i4] = -h1i + wr * h2i + wi * h2r;
    step.Advance(wr, wi);
  }
}

} // namespace

void ComplexFft(double* data, int n, int sign) noexcept
{
  if (data == nullptr || !IsPowerOfTwo(n))
    return;
  const double direction = sign < 0 ? -1.0 : 1.0;

  BitReversePermute(data, n);

  for (int length = 2; length <= n; length <<= 1)
  {
    const int half = length / 2;
    const TwiddleStep step(direction * 2.0 * std::numbers::pi / length);
    double wr = 1.0;
    double wi = 0.0;
    for (int m = 0; m < half; ++m)
    {
      for (int i = m; i < n; i += length)
      {
        const int j = i + half;
        const double tr = wr * data[2 * j] - wi * data[2 * j + 1];
        const double ti = wr * data[2 * j + 1] + wi * data[2 * j];
        data[2 * j] = data[2 * i] - tr;
        data[2 * j + 1] = data[2 * i + 1] - ti;
        data[2 * i] += tr;
        data[2 * i + 1] += ti;
      }
      step.Advance(wr, wi);
    }
  }

  if (direction < 0.0)
  {
    const double scale = 1.0 / n;
    for (int i = 0; i < 2 * n; ++i)
      data[i] *= scale;
  }
}

void RealFft(double* data, int n, int sign) noexcept
{
  if (data == nullptr || n < 2 || !IsPowerOfTwo(n))
    return;
  const double theta = std::numbers::pi / (n / 2);

  if (sign >= 0)
  {
    ComplexFft(data, n / 2, +1);
    SplitRealSpectrum(data, n, theta, -0.5);
    // The half-length transform leaves bin 0 as (sum of evens, sum of odds).
    const double evens = data[0];
    const double odds = data[1];
    data[0] = evens + odds;
    data[1] = 0.0;
    data[n] = evens - odds;
    data[n + 1] = 0.0;
  }
  else
  {
    SplitRealSpectrum(data, n, -theta, 0.5);
    const double zeroHz = data[0];
    const double nyquist = data[n];
    data[0] = 0.5 * (zeroHz + nyquist);
    data[1] = 0.5 * (zeroHz - nyquist);
    data[n] = 0.0;
    data[n + 1] = 0.0;
    ComplexFft(data, n / 2, -1);
  }
}

} // namespace velquin::aax
