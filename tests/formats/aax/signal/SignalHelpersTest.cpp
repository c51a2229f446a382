/*
 * Tests three helpers: Sinc as sin x / x without a factor of pi and exactly 1 near zero,
 * CopyChannelsAt, which copies blocks of frames into destination channels at a frame offset and
 * skips null channels, and RectToPolar / PolarToRect. The converters turn interleaved (re, im)
 * pairs into (magnitude, phase) pairs and back, with separate start indices into the source and
 * destination arrays and a length counted in doubles. The last test requires in-place conversion
 * over overlapping regions of one array to give the same result as converting into a separate
 * array.
 */
#include "formats/aax/signal/ChannelCopy.h"
#include "formats/aax/signal/PolarConversion.h"
#include "formats/aax/signal/Sinc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace velquin::aax {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(Sinc, IsExactlyOneAtAndRightAroundZero)
{
  // Every input up to 9.9e-15 in magnitude, including -0.0, must give exactly 1, not a value
  // merely near it.
  for (double x : {0.0, -0.0, 1e-15, -1e-15, 9.9e-15})
    EXPECT_EQ(Sinc(x), 1.0) << x;
}

TEST(Sinc, IsSinXOverXWithoutAFactorPi)
{
  // The zeros fall at multiples of pi rather than at integers, which shows the argument is not
  // multiplied by pi.
  EXPECT_NEAR(Sinc(kPi), 0.0, 1e-16);
  EXPECT_NEAR(Sinc(2.0 * kPi), 0.0, 1e-16);
  EXPECT_DOUBLE_EQ(Sinc(1.0), std::sin(1.0));
  EXPECT_DOUBLE_EQ(Sinc(-0.5), std::sin(0.5) / 0.5);
  EXPECT_DOUBLE_EQ(Sinc(kPi / 2.0), 2.0 / kPi);
}

TEST(CopyChannelsAt, CopiesEachChannelToTheFrameOffsetAndSkipsNullChannels)
{
  std::vector<double> source0{1.0, 2.0, 3.0};
  std::vector<double> source2{7.0, 8.0, 9.0};
  std::vector<double> source3{4.0, 5.0, 6.0};
  std::vector<double> destination0(6, 0.0);
  std::vector<double> destination1(6, 0.0);
  std::vector<double> destination2(6, 0.0);
  const double* sources[] = {source0.data(), nullptr, source2.data(), source3.data()};
  double* destinations[] = {destination0.data(), destination1.data(), destination2.data(), nullptr};

  // As called here: frame count 3, channel count 4 and destination offset 2, so source0's 1, 2, 3
  // land at positions 2 to 4 of destination0; channel 3 has a null destination and is skipped.
  CopyChannelsAt(sources, destinations, 3, 4, 2);

  EXPECT_EQ(destination0, (std::vector<double>{0.0, 0.0, 1.0, 2.0, 3.0, 0.0}));
  EXPECT_EQ(destination1, (std::vector<double>(6, 0.0))); // its source is null
  EXPECT_EQ(destination2, (std::vector<double>{0.0, 0.0, 7.0, 8.0, 9.0, 0.0}));
}

TEST(CopyChannelsAt, DoesNothingForNullChannelArraysOrEmptyBlocks)
{
  std::vector<double> samples{1.0, 2.0};
  std::vector<double> target{0.0, 0.0};
  const double* sources[] = {samples.data()};
  double* destinations[] = {target.data()};
  CopyChannelsAt(nullptr, destinations, 2, 1, 0);
  CopyChannelsAt(sources, nullptr, 2, 1, 0);
  CopyChannelsAt(sources, destinations, 0, 1, 0);
  // A negative frame count is expected to copy nothing, like zero.
  CopyChannelsAt(sources, destinations, -5, 1, 0);
  EXPECT_EQ(target, (std::vector<double>{0.0, 0.0}));
}

TEST(PolarConversion, ConvertsTheDocumentedPairs)
{
  struct Case
  {
    double re, im, magnitude, phase;
  };
  // Phases follow the atan2 convention: (-1, 0) gives pi, (0, -2) gives -pi / 2, and the origin
  // gives phase 0.
  const Case cases[] = {
    {0.0, 1.0, 1.0, kPi / 2.0},
    {2.0, 0.0, 2.0, 0.0},
    {3.0, 4.0, 5.0, std::atan2(4.0, 3.0)},
    {-1.0, 0.0, 1.0, kPi},
    {0.0, -2.0, 2.0, -kPi / 2.0},
    {0.0, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases)
  {
    const double rect[] = {c.re, c.im};
    double polar[2] = {};
    // The arguments are source, source start, destination, destination start and a length in
    // doubles, so 2 converts a single pair.
    RectToPolar(rect, 0, polar, 0, 2);
    EXPECT_NEAR(polar[0], c.magnitude, 1e-15) << c.re << ", " << c.im;
    EXPECT_NEAR(polar[1], c.phase, 1e-15) << c.re << ", " << c.im;

    double back[2] = {};
    PolarToRect(polar, 0, back, 0, 2);
    EXPECT_NEAR(back[0], c.re, 1e-15) << c.re << ", " << c.im;
    EXPECT_NEAR(back[1], c.im, 1e-15) << c.re << ", " << c.im;
  }
}

TEST(PolarConversion, HonoursStartsAndConvertsLengthOverTwoPairs)
{
  const double source[] = {99.0, 2.0, 0.0, 1.0, kPi, 7.0};
  double destination[] = {-5.0, -5.0, -5.0, -5.0, -5.0, -5.0};
  // Length 5 converts two pairs: (2, 0) and (1, pi); value 7 is left alone.
  PolarToRect(source, 1, destination, 2, 5);
  // Values before destination start 2 stay untouched; (1, pi) becomes (-1, about 0).
  EXPECT_EQ(destination[0], -5.0);
  EXPECT_EQ(destination[1], -5.0);
  EXPECT_NEAR(destination[2], 2.0, 1e-15);
  EXPECT_NEAR(destination[3], 0.0, 1e-15);
  EXPECT_NEAR(destination[4], -1.0, 1e-15);
  EXPECT_NEAR(destination[5], 0.0, 1e-15);
}

// Converting within one array must give what converting into a separate array gives,
// whichever way the regions overlap.
TEST(PolarConversion, OverlappingRegionsOfOneArrayConvertAsIfSeparate)
{
  using Conversion = void (*)(const double*, int, double*, int, int);
  // Six pairs of values; a length of 8 converts four pairs, so a start of up to 4 stays inside the
  // 12 slots.
  const double values[] = {0.5, 1.0, 2.0, -1.0, 3.0, 0.25, -0.75, 2.5, 1.5, -2.0, 0.0, 0.0};
  constexpr int kSize = 12;
  constexpr int kLength = 8;

  struct Placement
  {
    int sourceStart;
    int destinationStart;
  };
  // The expected result comes from converting into a scratch array and pasting it over a copy of
  // values; the in-place call must match this whether the destination lies ahead of the source (0
  // to 2, writes ahead of reads) or behind it (3 to 0).
  for (Conversion convert : {&RectToPolar, &PolarToRect})
  {
    for (Placement p : {Placement{0, 0}, Placement{0, 1}, Placement{0, 2}, Placement{1, 4},
                        Placement{2, 0}, Placement{3, 0}, Placement{4, 1}})
    {
      double expected[kSize];
      std::copy(values, values + kSize, expected);
      double separate[kLength];
      convert(values, p.sourceStart, separate, 0, kLength);
      std::copy(separate, separate + kLength, expected + p.destinationStart);

      double shared[kSize];
      std::copy(values, values + kSize, shared);
      convert(shared, p.sourceStart, shared, p.destinationStart, kLength);

      for (int i = 0; i < kSize; ++i)
        EXPECT_DOUBLE_EQ(shared[i], expected[i])
          << "source " << p.sourceStart << ", destination " << p.destinationStart << ", value " << i;
    }
  }
}

} // namespace
} // namespace velquin::aax
