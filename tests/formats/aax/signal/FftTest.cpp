/*
 * Checks the in-place ComplexFft and RealFft routines against a direct DFT built here, against
 * transforms known by hand, and through forward-then-inverse round trips. Complex data is laid out
 * as interleaved real and imaginary doubles. The tests expect sign +1 to give the unscaled sum and
 * sign -1 to divide by n, so the two calls in turn return the input. Any length that is not an
 * accepted power of two must leave the buffer untouched. RealFft takes n real samples in a buffer
 * of n + 2 doubles and overwrites it with n / 2 + 1 interleaved bins.
 */
#include "formats/aax/signal/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace velquin::aax {
namespace {

using Complex = std::complex<double>;

// X[k] = scale * sum_m x[m] e^(sign 2 pi i m k / n), scale = 1 for sign +1 and 1/n for -1.
std::vector<Complex> NaiveDft(const std::vector<Complex>& x, int sign)
{
  const int n = static_cast<int>(x.size());
  std::vector<Complex> result(x.size());
  for (int k = 0; k < n; ++k)
  {
    Complex sum = 0.0;
    // The product m * k is taken as long and reduced modulo n before it is scaled, so the angle
    // stays within [0, 2 pi) and rounding stays small for large n; for example, n = 1024 and m = k
    // = 1000 give 1000000 % 1024 = 576.
    for (int m = 0; m < n; ++m)
      sum += x[m] * std::polar(1.0, sign * 2.0 * std::numbers::pi * ((static_cast<long>(m) * k) % n) / n);
    result[k] = sign < 0 ? sum / static_cast<double>(n) : sum;
  }
  return result;
}

// Produces re0, im0, re1, im1, ..., which is the buffer layout that ComplexFft works on.
std::vector<double> Interleave(const std::vector<Complex>& values)
{
  std::vector<double> data;
  for (const Complex& value : values)
  {
    data.push_back(value.real());
    data.push_back(value.imag());
  }
  return data;
}

// A fixed seed for each size makes every run draw the same inputs from [-1, 1).
std::vector<double> RandomValues(std::size_t count, unsigned seed)
{
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> distribution(-1.0, 1.0);
  std::vector<double> values(count);
  for (double& value : values)
    value = distribution(generator);
  return values;
}

TEST(ComplexFft, TurnsAUnitImpulseIntoAllOnesAndBack)
{
  constexpr int n = 16;
  std::vector<double> data(2 * n, 0.0);
  // The DFT of an impulse at index 0 is 1 in every bin, with zero imaginary parts; the inverse
  // divides by n = 16 and returns the impulse.
  data[0] = 1.0;

  ComplexFft(data.data(), n, +1);
  for (int k = 0; k < n; ++k)
  {
    EXPECT_NEAR(data[2 * k], 1.0, 1e-15) << "bin " << k;
    EXPECT_NEAR(data[2 * k + 1], 0.0, 1e-15) << "bin " << k;
  }

  ComplexFft(data.data(), n, -1);
  for (int i = 0; i < 2 * n; ++i)
    EXPECT_NEAR(data[i], i == 0 ? 1.0 : 0.0, 1e-15) << "value " << i;
}

TEST(ComplexFft, MatchesANaiveDftInBothDirectionsForSeveralSizes)
{
  // Size 1 is included: both directions must act as the identity, because X[0] = x[0] and the
  // inverse scale is 1 / 1.
  for (int n : {1, 2, 4, 8, 32, 256, 1024})
  {
    const std::vector<double> random = RandomValues(2 * n, 1000u + n);
    std::vector<Complex> input;
    for (int i = 0; i < n; ++i)
      input.emplace_back(random[2 * i], random[2 * i + 1]);

    for (int sign : {+1, -1})
    {
      const std::vector<double> expected = Interleave(NaiveDft(input, sign));
      std::vector<double> data = Interleave(input);
      ComplexFft(data.data(), n, sign);
      // Forward results are unscaled and can grow to about n in size, so the allowed error grows
      // with n; inverse results are divided by n and keep a fixed tolerance.
      const double tolerance = (sign > 0 ? 1e-12 * n : 1e-12);
      for (int i = 0; i < 2 * n; ++i)
        ASSERT_NEAR(data[i], expected[i], tolerance) << "n " << n << " sign " << sign << " value " << i;
    }
  }
}

TEST(ComplexFft, LeavesDataAloneWhenTheLengthIsNotAPowerOfTwo)
{
  // Zero and a negative length are tested along with non-powers of two; 24 values hold 12 complex
  // pairs, so a wrongful write at n = 12 would show.
  for (int n : {0, 3, 6, 12, -4})
  {
    std::vector<double> data = RandomValues(24, 7u);
    const std::vector<double> original = data;
    ComplexFft(data.data(), n, +1);
    EXPECT_EQ(data, original) << "n " << n;
  }
}

TEST(RealFft, OfEightOnesGivesEightAtZeroHzAndNothingElse)
{
  // The two extra slots hold the Nyquist bin's real and imaginary parts.
  std::vector<double> data(8 + 2, 0.0);
  std::fill(data.begin(), data.begin() + 8, 1.0);

  RealFft(data.data(), 8, +1);
  // The sum of eight ones is 8 in bin 0; every other bin, including Nyquist at data[8] and
  // data[9], is 0.
  EXPECT_NEAR(data[0], 8.0, 1e-14);
  for (int i = 1; i < 10; ++i)
    EXPECT_NEAR(data[i], 0.0, 1e-14) << "position " << i;

  RealFft(data.data(), 8, -1);
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(data[i], 1.0, 1e-14) << "position " << i;
  // After the inverse, the two extra positions must be exactly zero, not merely near it.
  EXPECT_EQ(data[8], 0.0);
  EXPECT_EQ(data[9], 0.0);
}

TEST(RealFft, MatchesANaiveRealDftAndComesBack)
{
  for (int n : {2, 4, 8, 16, 64, 512})
  {
    const std::vector<double> samples = RandomValues(n, 2000u + n);
    std::vector<Complex> asComplex(samples.begin(), samples.end());
    // For real input, bins above n / 2 are conjugates of the lower bins, so only bins 0 through n
    // / 2 are compared.
    const std::vector<Complex> spectrum = NaiveDft(asComplex, +1);

    std::vector<double> data(samples);
    data.resize(n + 2, 123.0); // the transform must overwrite both extra positions
    RealFft(data.data(), n, +1);

    // Forward values grow with n, so the tolerance scales with n as in the complex test.
    const double tolerance = 1e-12 * n;
    for (int k = 0; k <= n / 2; ++k)
    {
      ASSERT_NEAR(data[2 * k], spectrum[k].real(), tolerance) << "n " << n << " bin " << k;
      // 0 Hz and Nyquist bins are real; their imaginary slots hold 0.
      ASSERT_NEAR(data[2 * k + 1], (k == 0 || k == n / 2) ? 0.0 : spectrum[k].imag(), tolerance)
        << "n " << n << " bin " << k;
    }
    // The imaginary slots of the 0 Hz and Nyquist bins must be exactly 0.
    EXPECT_EQ(data[1], 0.0);
    EXPECT_EQ(data[n + 1], 0.0);

    RealFft(data.data(), n, -1);
    for (int i = 0; i < n; ++i)
      ASSERT_NEAR(data[i], samples[i], 1e-13) << "n " << n << " sample " << i;
    // The inverse leaves exact zeros in the two extra positions as well.
    EXPECT_EQ(data[n], 0.0);
    EXPECT_EQ(data[n + 1], 0.0);
  }
}

TEST(RealFft, LeavesDataAloneWhenTheLengthIsNotAPowerOfTwoOfAtLeastTwo)
{
  // n = 1 is a power of two but is below the minimum of two samples, so it too must leave the data
  // alone.
  for (int n : {0, 1, 6, 10})
  {
    std::vector<double> data = RandomValues(12, 9u);
    const std::vector<double> original = data;
    RealFft(data.data(), n, +1);
    EXPECT_EQ(data, original) << "n " << n;
  }
}

} // namespace
} // namespace velquin::aax
