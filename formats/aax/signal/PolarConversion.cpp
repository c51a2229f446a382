/*
 * Converts interleaved value pairs between polar and rectangular form in place or between arrays.
 * Both public functions share one walker that picks the walk direction from where the destination
 * lies.
 */
#include "formats/aax/signal/PolarConversion.h"

#include <cmath>
#include <functional>

namespace velquin::aax {
namespace {

template <typename PairConversion>
void ConvertPairs(const double* source, int sourceStart, double* destination,
                  int destinationStart, int length, PairConversion convert) noexcept
{
  // With fewer than two values there is no pair, so nothing is written.
  if (source == nullptr || destination == nullptr || length < 2)
    return;
  const double* from = source + sourceStart;
  double* to = destination + destinationStart;
  // The count of pairs rounds down: a length of 5 gives 2 pairs, and the fifth value is left
  // untouched.
  const int pairs = length / 2;

  // Each pair is read whole before it is written, so only a destination above the source
  // can overwrite pairs not yet read; walking from the top avoids that.
  auto convertPair = [&](int pair) {
    // Both values are read before convert writes, so a destination equal to the source converts
    // correctly.
    const double first = from[2 * pair];
    const double second = from[2 * pair + 1];
    convert(first, second, to[2 * pair], to[2 * pair + 1]);
  };
  // std::less gives a total order even for pointers into unrelated arrays, where plain < is not
  // specified.
  if (std::less<const double*>{}(from, to))
  {
    // For example, with to = from + 1, a forward walk would write pair 0 into from[1] and from[2]
    // before pair 1 is read. Starting at the top avoids that.
    for (int pair = pairs - 1; pair >= 0; --pair)
      convertPair(pair);
  }
  else
  {
    for (int pair = 0; pair < pairs; ++pair)
      convertPair(pair);
  }
}

} // namespace

void PolarToRect(const double* source, int sourceStart, double* destination,
                 int destinationStart, int length) noexcept
{
  ConvertPairs(source, sourceStart, destination, destinationStart, length,
               [](double magnitude, double phase, double& re, double& im) {
                 re = magnitude * std::cos(phase);
                 im = magnitude * std::sin(phase);
               });
}

void RectToPolar(const double* source, int sourceStart, double* destination,
                 int destinationStart, int length) noexcept
{
  ConvertPairs(source, sourceStart, destination, destinationStart, length,
               [](double re, double im, double& magnitude, double& phase) {
                 magnitude = std::sqrt(re * re + im * im);
                 // atan2 keeps the quadrant, so the phase lies in -pi to pi.
                 phase = std::atan2(im, re);
               });
}

} // namespace velquin::aax
