#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/IParam.h"

using namespace velquin;

TEST(IParam, SteppedValuesRoundHalfAwayFromZeroThenClamp)
{
  IParam param;
  param.InitEnum("Mode", 0, 5);
  struct Case { double in, expected; } cases[] = {
    {0.3, 0.0}, {0.5, 1.0}, {1.49, 1.0}, {2.5, 3.0}, {7.0, 4.0}, {-0.5, 0.0}, {-3.0, 0.0}};
  for (const Case& c : cases)
  {
    param.Set(c.in);
    EXPECT_EQ(param.Value(), c.expected) << "input " << c.in;
  }
}

TEST(IParam, UnsteppedDoubleKeepsItsValueButIsClamped)
{
  IParam param;
  param.InitDouble("Gain", 0.0, 0.0, 24.0, 0.01, "dB");
  param.Set(3.14159);
  EXPECT_DOUBLE_EQ(param.Value(), 3.14159);
  param.Set(30.0);
  EXPECT_EQ(param.Value(), 24.0);
  param.Set(-1.0);
  EXPECT_EQ(param.Value(), 0.0);
}

TEST(IParam, LinearAndPowerCurvesNormaliseBothWays)
{
  IParam gain;
  gain.InitDouble("Gain", 0.0, 0.0, 24.0, 0.01, "dB", 0, "", IParam::ShapePowCurve(2.0));
  EXPECT_NEAR(gain.ToNormalized(6.0), 0.5, 1e-12);
  EXPECT_NEAR(gain.FromNormalized(0.5), 6.0, 1e-12);

  IParam ceiling;
  ceiling.InitDouble("Ceiling", 0.0, -24.0, 0.0, 0.01, "dBFS", 0, "", IParam::ShapePowCurve(0.5));
  EXPECT_NEAR(ceiling.ToNormalized(-6.0), 0.5625, 1e-12);
  EXPECT_NEAR(ceiling.FromNormalized(0.5), -24.0 + 24.0 * std::sqrt(0.5), 1e-12);

  IParam link;
  link.InitDouble("Link", 100.0, 0.0, 100.0, 1.0, "%");
  EXPECT_DOUBLE_EQ(link.ToNormalized(25.0), 0.25);
  EXPECT_DOUBLE_EQ(link.FromNormalized(0.75), 75.0);
}

TEST(IParam, TheNormalisedValueSentBackAsReadKeepsTheValueExactly)
{
  IParam gain;
  gain.InitDouble("Gain", 0.0, 0.0, 24.0, 0.01, "dB", 0, "", IParam::ShapePowCurve(2.0));
  // A value that the way to normalized and back moves by a rounding step.
  double value = 0.0;
  for (int k = 1; k <= 2400 && value == 0.0; ++k)
    if (gain.FromNormalized(gain.ToNormalized(k * 0.01)) != k * 0.01)
      value = k * 0.01;
  ASSERT_NE(value, 0.0);

  gain.Set(value);
  gain.SetNormalized(gain.GetNormalized());
  EXPECT_EQ(gain.Value(), value);
  gain.SetNormalized(0.5);
  EXPECT_NEAR(gain.Value(), 6.0, 1e-12) << "any other normalized value is applied";
}

TEST(IParam, DisplayUsesTheStepsDecimalsAndKeepsTheLabelApart)
{
  IParam ceiling;
  ceiling.InitDouble("Ceiling", 0.0, -24.0, 0.0, 0.01, "dBFS");
  EXPECT_EQ(ceiling.GetDisplay(), "0.00");
  EXPECT_STREQ(ceiling.GetLabel(), "dBFS");
  EXPECT_EQ(ceiling.GetDisplay(-0.1), "-0.10");
  EXPECT_EQ(ceiling.GetDisplay(-0.0), "0.00");
  EXPECT_EQ(ceiling.GetDisplayWithLabel(), "0.00 dBFS");

  IParam link;
  link.InitDouble("Link", 100.0, 0.0, 100.0, 1.0, "%");
  EXPECT_EQ(link.GetDisplay(), "100");
  EXPECT_STREQ(link.GetLabel(), "%");
}

TEST(IParam, EnumeratedParametersShowTheirTexts)
{
  IParam os;
  os.InitEnum("OS Mode", 0, 5, "", 0, "", {"1x", "2x", "4x", "8x", "16x"});
  EXPECT_TRUE(os.GetStepped());
  EXPECT_EQ(os.NDisplayTexts(), 5);
  os.SetNormalized(0.6); // 2.4 rounds to 2
  EXPECT_EQ(os.Value(), 2.0);
  EXPECT_EQ(os.GetDisplay(), "4x");
  double value = -1.0;
  EXPECT_TRUE(os.StringToValue("16x", value));
  EXPECT_EQ(value, 4.0);
  EXPECT_TRUE(os.StringToValue("3", value));
  EXPECT_EQ(value, 3.0);
  EXPECT_FALSE(os.StringToValue("fast", value));
}

TEST(IParam, FlagsGroupAndDefault)
{
  IParam param;
  param.InitEnum("Look Ahead", 1, 2, "", IParam::kFlagCannotAutomate, "Processing", {"Short", "Long"});
  EXPECT_FALSE(param.GetCanAutomate());
  EXPECT_STREQ(param.GetGroup(), "Processing");
  EXPECT_EQ(param.GetDefault(), 1.0);
  EXPECT_EQ(param.Value(), 1.0);
  param.Set(0.0);
  param.SetToDefault();
  EXPECT_EQ(param.Value(), 1.0);
}

TEST(IParam, NumbersParseWithAPointWhateverTheLocale)
{
  IParam param;
  param.InitDouble("Gain", 0.0, 0.0, 24.0, 0.01, "dB");
  double value = 0.0;
  EXPECT_TRUE(param.StringToValue(" 6.5", value));
  EXPECT_EQ(value, 6.5);
  EXPECT_TRUE(param.StringToValue("+3", value));
  EXPECT_EQ(value, 3.0);
}
