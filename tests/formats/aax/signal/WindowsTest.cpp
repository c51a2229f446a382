/*
 * Checks MakeWindow against a formula written out here for each numbered window type, against
 * fixed reference values, and on normalisation to unit sum and edge lengths. It also compares
 * BesselI0 with std::cyl_bessel_i and tests how KaiserWindow centres itself. The Formulas table
 * pairs each type number with its own implementation, evaluated at index i of N points. The tested
 * numbers 0, 14, 99 and -1 are all expected to give the Hamming window. MakeWindow returns an
 * owning pointer that is indexed like an array and is null for a length of zero or less.
 */
#include "formats/aax/signal/Windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <numeric>
#include <vector>

namespace velquin::aax {
namespace {

constexpr double kPi = std::numbers::pi;

// Each window written out directly from its definition, x = 2 pi i / (N - 1).
struct WindowFormula
{
  int type;
  const char* name;
  // Takes the index and the window length and returns the expected value at that index.
  std::function<double(int i, int n)> value;
};

// Maps index 0 to 0 and index n - 1 to 2 pi; it divides by zero for n = 1, so the one-point case
// is checked against a fixed 1 instead.
double X(int i, int n)
{
  return 2.0 * kPi * i / (n - 1);
}

double Hamming(int i, int n)
{
  return 0.53836 - 0.46164 * std::cos(X(i, n));
}

double Kaiser(int i, int n, double beta)
{
  // m is measured from n / 2 with integer division, and the value is 1 where m = 0; for n = 8 and
  // i = 0, m = -4 and t = -4 / 7.
  const int m = i - n / 2;
  const double t = static_cast<double>(m) / (n - 1);
  return std::cyl_bessel_i(0.0, beta * std::sqrt(1.0 - t * t)) / std::cyl_bessel_i(0.0, beta);
}

const std::vector<WindowFormula>& Formulas()
{
  static const std::vector<WindowFormula> formulas = {
    {1, "Blackman",
     [](int i, int n) { return 0.42 - 0.5 * std::cos(X(i, n)) + 0.08 * std::cos(2 * X(i, n)); }},
    {2, "Kaiser 4", [](int i, int n) { return Kaiser(i, n, 4.0); }},
    {3, "Kaiser 5", [](int i, int n) { return Kaiser(i, n, 5.0); }},
    {4, "Kaiser 6", [](int i, int n) { return Kaiser(i, n, 6.0); }},
    {5, "Kaiser 8", [](int i, int n) { return Kaiser(i, n, 8.0); }},
    {6, "rectangular", [](int, int) { return 1.0; }},
    {7, "Hann", [](int i, int n) { return 0.5 - 0.5 * std::cos(X(i, n)); }},
    {8, "triangular",
     [](int i, int n) { return 1.0 - std::fabs(i - (n - 1) / 2.0) * 2.0 / (n - 1); }},
    {9, "Blackman-Harris 4",
     [](int i, int n) {
       const double x = X(i, n);
       return 0.358750287312166 - 0.4882901074726 * std::cos(x) +
              0.141279712970519 * std::cos(2 * x) - 0.011679892244715 * std::cos(3 * x);
     }},
    {10, "flat top",
     [](int i, int n) {
       const double x = X(i, n);
       return 1.0 - 1.93 * std::cos(x) + 1.29 * std::cos(2 * x) - 0.388 * std::cos(3 * x) +
              0.028 * std::cos(4 * x);
     }},
    {11, "squared Hann",
     [](int i, int n) { return std::pow(0.5 - 0.5 * std::cos(X(i, n)), 2.0); }},
    {12, "sinc",
     [](int i, int n) {
       // u is the offset from n / 2 scaled by 0.25 / pi; for n = 8 and i = 4, u = 0.
       const double u = (i - n / 2.0) / kPi * 0.25;
       // The u == 0 branch avoids the 0 / 0 at the centre.
       return u == 0.0 ? 1.0 : std::sin(u) / u;
     }},
    {13, "Blackman-Harris 7",
     [](int i, int n) {
       const double x = X(i, n);
       return 0.2712203605850388 - 0.4334446123274422 * std::cos(x) +
              0.2180041228929303 * std::cos(2 * x) - 0.06578534329560609 * std::cos(3 * x) +
              0.01076186730534183 * std::cos(4 * x) - 0.0007700127105808265 * std::cos(5 * x) +
              0.00001368088305992921 * std::cos(6 * x);
     }},
    {0, "Hamming (0)", Hamming},
    {99, "Hamming (99)", Hamming},
    {-1, "Hamming (-1)", Hamming},
    {14, "Hamming (14)", Hamming},
  };
  return formulas;
}

TEST(MakeWindow, GivesEveryTypeItsFormulaAtEveryPoint)
{
  for (const WindowFormula& formula : Formulas())
  {
    // Two points is the smallest length at which X divides by a nonzero n - 1.
    for (int n : {2, 9, 16})
    {
      const auto window = MakeWindow(n, formula.type, false);
      ASSERT_NE(window, nullptr);
      for (int i = 0; i < n; ++i)
        EXPECT_NEAR(window[i], formula.value(i, n), 1e-13)
          << formula.name << ", N " << n << ", i " << i;
    }
  }
}

TEST(MakeWindow, HitsTheTextbookValuesOfCommonWindows)
{
  struct Case
  {
    int type;
    int n;
    int i;
    double expected;
  };
  // At N = 9, the centre i = 4 gives x = pi and cos(kx) = (-1)^k, so all five flat-top terms add
  // up to 4.636; the triangle at i = 2 is 1 - 2 * 2 / 8 = 0.5.
  const Case cases[] = {
    {7, 9, 4, 1.0},            // Hann peaks at the centre
    {7, 9, 0, 0.0},            // and is zero at the ends
    {1, 9, 0, 0.0},            // Blackman: 0.42 - 0.5 + 0.08
    {1, 9, 4, 1.0},            // Blackman: 0.42 + 0.5 + 0.08
    {8, 9, 2, 0.5},            // triangle halfway down
    {6, 5, 3, 1.0},            // rectangular
    {0, 9, 0, 0.53836 - 0.46164}, // Hamming's pedestal
    {10, 9, 4, 1.0 + 1.93 + 1.29 + 0.388 + 0.028},
    {12, 8, 4, 1.0},           // sinc at u = 0
  };
  for (const Case& c : cases)
  {
    const auto window = MakeWindow(c.n, c.type, false);
    EXPECT_NEAR(window[c.i], c.expected, 1e-15) << "type " << c.type << ", i " << c.i;
  }
}

TEST(MakeWindow, NormalisedWindowsSumToOne)
{
  for (const WindowFormula& formula : Formulas())
  {
    for (int n : {3, 7, 64})
    {
      const auto window = MakeWindow(n, formula.type, true);
      // The windows from the normalise flag must add up to 1 for every type and length.
      const double sum = std::accumulate(window.get(), window.get() + n, 0.0);
      EXPECT_NEAR(sum, 1.0, 1e-13) << formula.name << ", N " << n;
      // Normalising only scales: the shape is that of the plain window.
      const auto plain = MakeWindow(n, formula.type, false);
      const double plainSum = std::accumulate(plain.get(), plain.get() + n, 0.0);
      for (int i = 0; i < n; ++i)
        EXPECT_NEAR(window[i], plain[i] / plainSum, 1e-15) << formula.name << ", i " << i;
    }
  }
}

TEST(MakeWindow, NormalisingAnAllZeroWindowLeavesZerosNotNans)
{
  // With two points these windows are zero at both ends and have nothing to scale.
  for (int type : {7, 8, 11})
  {
    // At N = 2, Hann and squared Hann are 0 at x = 0 and x = 2 pi, and the triangle is 1 - 0.5 * 2
    // / 1 = 0; the sum is 0, and the test expects zeros rather than a division result.
    const auto window = MakeWindow(2, type, true);
    EXPECT_NEAR(window[0], 0.0, 1e-16) << "type " << type;
    EXPECT_NEAR(window[1], 0.0, 1e-16) << "type " << type;
  }
}

TEST(MakeWindow, RectangularIsAllOnesOrAllOneOverN)
{
  constexpr int n = 10;
  const auto plain = MakeWindow(n, 6, false);
  const auto normalised = MakeWindow(n, 6, true);
  for (int i = 0; i < n; ++i)
  {
    EXPECT_EQ(plain[i], 1.0);
    // Normalised, each of the ten ones becomes 1 / 10.
    EXPECT_DOUBLE_EQ(normalised[i], 1.0 / n);
  }
}

TEST(MakeWindow, OneValueIsOneAndNoValuesIsNull)
{
  for (const WindowFormula& formula : Formulas())
  {
    for (bool normalise : {false, true})
    {
      // A single point must be 1 for every type, with or without normalising, since 1 / 1 = 1.
      const auto single = MakeWindow(1, formula.type, normalise);
      ASSERT_NE(single, nullptr);
      EXPECT_EQ(single[0], 1.0) << formula.name;
    }
  }
  // A length of zero or less gives a null pointer, whatever the type or the flag.
  EXPECT_EQ(MakeWindow(0, 7, false), nullptr);
  EXPECT_EQ(MakeWindow(-3, 7, true), nullptr);
}

TEST(BesselI0, SumsTheSeriesToTheModifiedBesselFunction)
{
  EXPECT_EQ(BesselI0(0.0), 1.0);
  // The tolerance is relative because I0 grows roughly like e^x, to about 1.5e16 at x = 40.
  for (double x : {0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 40.0})
    EXPECT_NEAR(BesselI0(x), std::cyl_bessel_i(0.0, x), 1e-14 * std::cyl_bessel_i(0.0, x))
      << "x " << x;
  // The first terms by hand, x = 0.5: 1 + (x/2)^2 + ((x/2)^2 / 2!)^2 + ((x/2)^3 / 3!)^2
  // + ((x/2)^4 / 4!)^2; the fifth term is below 1e-10.
  const double h = 0.25;
  EXPECT_NEAR(BesselI0(0.5), 1.0 + h * h + std::pow(h * h / 2, 2) + std::pow(h * h * h / 6, 2) +
                                 std::pow(h * h * h * h / 24, 2),
              1e-10);
}

TEST(BesselI0, StopsOnArgumentsWhereTheSeriesCannotSettle)
{
  // Both calls must return: NaN gives NaN, and I0(1e6), which lies beyond the double range, gives
  // infinity.
  EXPECT_TRUE(std::isnan(BesselI0(std::nan(""))));
  EXPECT_TRUE(std::isinf(BesselI0(1e6)));
}

TEST(KaiserWindow, CentresOnIndexHalfNWithIntegerDivision)
{
  // Odd N: m runs from -(N-1)/2, so the peak of 1 sits in the middle.
  std::vector<double> odd(9);
  // KaiserWindow fills the caller's buffer and returns that same pointer.
  KaiserWindow(odd.data(), 9, 6.0, false);
  EXPECT_DOUBLE_EQ(odd[4], 1.0);
  EXPECT_DOUBLE_EQ(odd[0], odd[8]);
  // Even N: m runs from -N/2 to N/2 - 1, so the peak is at N/2 and the window leans left.
  std::vector<double> even(8);
  double* returned = KaiserWindow(even.data(), 8, 6.0, false);
  EXPECT_EQ(returned, even.data());
  EXPECT_DOUBLE_EQ(even[4], 1.0);
  EXPECT_DOUBLE_EQ(even[3], even[5]);
  EXPECT_NEAR(even[0], Kaiser(0, 8, 6.0), 1e-15);
  // For N = 8, m runs from -4 to 3, so index 0 (m = -4) is smaller than index 7 (m = 3); only
  // indexes 1 to 7 are symmetric about 4.
  EXPECT_LT(even[0], even[7]);
}

TEST(KaiserWindow, NormalisesToUnitSum)
{
  std::vector<double> values(33);
  // The last argument asks for values scaled to a unit sum.
  KaiserWindow(values.data(), 33, 5.0, true);
  EXPECT_NEAR(std::accumulate(values.begin(), values.end(), 0.0), 1.0, 1e-14);
}

} // namespace
} // namespace velquin::aax
