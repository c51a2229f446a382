#pragma once

#include <memory>

namespace velquin::aax {

// Window numbering of MakeWindow. Every value not listed (0, negatives, 14 and above)
// selects Hamming (0.53836 - 0.46164 cos x).
enum WindowType : int
{
  kWindowBlackman = 1,
  kWindowKaiserBeta4 = 2,
  kWindowKaiserBeta5 = 3,
  kWindowKaiserBeta6 = 4,
  kWindowKaiserBeta8 = 5,
  kWindowRectangular = 6,
  kWindowHann = 7,
  kWindowTriangular = 8,
  kWindowBlackmanHarris4 = 9,
  kWindowFlatTop = 10,
  kWindowHannSquared = 11,
  kWindowSinc = 12,
  kWindowBlackmanHarris7 = 13,
};

// Zeroth-order modified Bessel function of the first kind by its power series
// 1 + sum ((x/2)^k / k!)^2, summed until a term falls below 1e-21 of the running sum.
double BesselI0(double x) noexcept;

// Fills values[0..length-1] with the Kaiser window of shape beta and returns values.
// Sample i sits at m = i - length/2 (integer division toward zero), t = m / (length - 1),
// value I0(beta * sqrt(1 - t^2)) / I0(beta); normalise divides by the sum of all values.
// A window of one value is 1. Never allocates.
double* KaiserWindow(double* values, int length, double beta, bool normalise) noexcept;

// Allocates a window of `length` values of the given WindowType (x = 2 pi i / (length - 1));
// normalise scales the values to sum to 1 (a window of all zeros stays zeros). A window of
// one value is 1; a length below 1 gives null. Allocates; not for the audio thread.
std::unique_ptr<double[]> MakeWindow(int length, int type, bool normalise);

} // namespace velquin::aax
