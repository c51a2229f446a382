/*
 * Checks a soft clipper that multiplies input by a drive gain, passes values below a knee
 * unchanged and bends larger ones along a tanh curve toward a ceiling, with odd symmetry. Each
 * clipper is built by MakeClipper. Tests then read its derived levels, feed samples through
 * Process and read GainRatio for the sample just processed. Drive, knee and ceiling convert dB at
 * six dB per doubling, while the clamp bounds use twenty dB per decade.
 */
#include "core/dsp/CeilingClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velquin {
namespace {

// Converts dB to linear gain as 2^(dB/6); for example, -0.1 dB gives about 0.988514.
double SixDbPerDoubling(double db)
{
  return std::pow(2.0, db / 6.0);
}

CeilingClipper MakeClipper(double driveDb, double ceilingDb)
{
  CeilingClipper clipper;
  clipper.Reset();
  // Every test passes the negated drive as the third argument.
  clipper.SetParams(driveDb, ceilingDb, -driveDb);
  return clipper;
}

TEST(CeilingClipper, SettingsFollowSixDbPerDoublingAndTheKneeStartsJustBelow)
{
  const CeilingClipper plain = MakeClipper(0.0, 0.0);
  // The knee sits at 2^(-0.01/6) ≈ 0.998845, 0.01 dB under a 0 dB ceiling.
  EXPECT_NEAR(plain.KneeStart(), 0.998845, 1e-6);
  EXPECT_DOUBLE_EQ(plain.CeilingLevel(), 1.0);
  EXPECT_DOUBLE_EQ(plain.DriveGain(), 1.0);

  const CeilingClipper driven = MakeClipper(6.0, -0.1);
  EXPECT_DOUBLE_EQ(driven.DriveGain(), 2.0);
  EXPECT_NEAR(driven.KneeStart(), 0.499423, 1e-6);
  // The 6 dB drive lowers the knee by 6 dB, to 2^(-6.01/6). The -0.1 dB ceiling does not lower it
  // further.
  EXPECT_DOUBLE_EQ(driven.KneeStart(), SixDbPerDoubling(-6.01));
  EXPECT_DOUBLE_EQ(driven.CeilingLevel(), SixDbPerDoubling(-0.1));
  // KneeHeight is the H in K + H·tanh((y − K)/H), the span from knee to ceiling that the curve
  // only approaches.
  EXPECT_DOUBLE_EQ(driven.KneeHeight(), SixDbPerDoubling(-0.1) - SixDbPerDoubling(-6.01));
}

struct ClipCase
{
  double driveDb;
  double ceilingDb;
  double input;
  double output;
  double gainRatio;
  double tolerance;
};

class CeilingClipperCases : public testing::TestWithParam<ClipCase>
{};

TEST_P(CeilingClipperCases, BendsIntoTheCeilingAndReportsTheGainRatio)
{
  const ClipCase& c = GetParam();
  CeilingClipper clipper = MakeClipper(c.driveDb, c.ceilingDb);
  EXPECT_NEAR(clipper.Process(c.input), c.output, c.tolerance);
  EXPECT_NEAR(clipper.GainRatio(), c.gainRatio, c.tolerance);
}

// 0.5 driven by 6 dB to 1.0 into a -0.1 dB ceiling: K + H tanh((1 - K) / H).
const double kKnee = SixDbPerDoubling(-6.01);
const double kHeight = SixDbPerDoubling(-0.1) - kKnee;
// Worked: K ≈ 0.499423 and H ≈ 0.489091, so (1 − K)/H ≈ 1.0235 and tanh ≈ 0.7713. The result comes
// out near 0.87665.
const double kDrivenHalf = kKnee + kHeight * std::tanh((1.0 - kKnee) / kHeight);

// The gain ratio is output over driven input: 1/4 = 0.25 far above the knee, 0.4/(2·0.2) = 1 below
// it. Silence reports 1.
INSTANTIATE_TEST_SUITE_P(
  DocumentedExamples, CeilingClipperCases,
  testing::Values(ClipCase{0.0, 0.0, 0.5, 0.5, 1.0, 0.0},          // below the knee: untouched
                  ClipCase{0.0, 0.0, 4.0, 1.0, 0.25, 0.0},         // far above: the ceiling
                  ClipCase{0.0, 0.0, -4.0, -1.0, 0.25, 0.0},       // symmetric
                  ClipCase{6.0, -0.1, 0.2, 0.4, 1.0, 1e-15},       // driven, still below the knee
                  ClipCase{6.0, -0.1, 0.5, 0.87665, 0.87665, 1e-5}, // driven into the knee
                  ClipCase{6.0, -0.1, 0.5, kDrivenHalf, kDrivenHalf, 1e-14},
                  ClipCase{6.0, -0.1, 0.0, 0.0, 1.0, 0.0}));         // silence keeps ratio 1

TEST(CeilingClipper, OutputNeverExceedsTheCeilingLevel)
{
  for (double ceilingDb : {0.0, -0.1, -6.0, -24.0})
    for (double driveDb : {0.0, 6.0, 24.0})
    {
      CeilingClipper clipper = MakeClipper(driveDb, ceilingDb);
      const double ceiling = clipper.CeilingLevel();
      // About 1300 magnitudes from 1e-3 to 1e300, growing by 1.7 per step, are each tried with
      // both signs.
      for (double x = 1e-3; x < 1e300; x *= 1.7)
      {
        ASSERT_LE(std::fabs(clipper.Process(x)), ceiling) << x;
        ASSERT_LE(std::fabs(clipper.Process(-x)), ceiling) << -x;
      }
      // At 24 dB the drive gain is 16, so the largest double times it exceeds the double range.
      // The output must still stay within the ceiling.
      EXPECT_LE(std::fabs(clipper.Process(std::numeric_limits<double>::max())), ceiling);
    }
}

TEST(CeilingClipper, KneeFollowsTheTanhCurveToRounding)
{
  CeilingClipper clipper = MakeClipper(6.0, -0.1);
  const double knee = clipper.KneeStart();
  const double height = clipper.KneeHeight();
  for (double x = 0.2; x < 20.0; x *= 1.01)
  {
    const double y = 2.0 * x;
    // The expected value applies the drive gain of 2, then the tanh curve from the knee up.
    const double expected = y < knee ? y : knee + height * std::tanh((y - knee) / height);
    ASSERT_NEAR(clipper.Process(x), expected, 1e-15) << x;
    ASSERT_NEAR(clipper.Process(-x), -expected, 1e-15) << x;
  }
}

TEST(CeilingClipper, ClampUsesTwentyDbPerDecadeUnlikeTheCurve)
{
  const CeilingClipper clipper = MakeClipper(0.0, -0.1);
  EXPECT_NEAR(clipper.UpperClamp(), 0.988553, 1e-6);
  // The clamp, 10^(-0.1/20) ≈ 0.988553, lies just above the ceiling level 0.988514.
  EXPECT_DOUBLE_EQ(clipper.UpperClamp(), std::pow(10.0, -0.1 / 20.0));
  EXPECT_DOUBLE_EQ(clipper.LowerClamp(), -clipper.UpperClamp());
  EXPECT_NEAR(clipper.CeilingLevel(), 0.988514, 1e-6);
}

TEST(CeilingClipper, ClampIsZeroForACeilingAtOrBelowSilence)
{
  // Ceilings of -144 dB or lower give clamp bounds of exactly zero, while -143.9 dB still gives a
  // positive one.
  for (double ceilingDb : {-144.0, -200.0})
  {
    const CeilingClipper clipper = MakeClipper(0.0, ceilingDb);
    EXPECT_EQ(clipper.UpperClamp(), 0.0);
    EXPECT_EQ(clipper.LowerClamp(), 0.0);
  }
  EXPECT_GT(MakeClipper(0.0, -143.9).UpperClamp(), 0.0);
}

} // namespace
} // namespace velquin
