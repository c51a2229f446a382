#include "core/dsp/SineSaturator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velquin {
namespace {

TEST(SineSaturator, ResetLeavesItOffWithANormaliserOfZero)
{
  SineSaturator saturator;
  saturator.SetGainDb(12.0);
  saturator.Reset();
  EXPECT_EQ(saturator.Divisor(), 200.0);
  EXPECT_EQ(saturator.Amount(), 0.0);
  EXPECT_EQ(saturator.Angle(), 0.0);
  EXPECT_EQ(saturator.Normaliser(), 0.0);
}

TEST(SineSaturator, FullGainGivesAnAngleOfOneHundredthPi)
{
  SineSaturator saturator;
  saturator.Reset();
  saturator.SetGainDb(24.0);
  EXPECT_DOUBLE_EQ(saturator.Amount(), 2.0);
  EXPECT_DOUBLE_EQ(saturator.Angle(), 0.01 * std::numbers::pi);
  EXPECT_DOUBLE_EQ(saturator.Normaliser(), std::sin(0.01 * std::numbers::pi));
}

struct SaturationCase
{
  double input;
  double output;
  double tolerance;
};

class SineSaturatorAt24Db : public testing::TestWithParam<SaturationCase>
{};

TEST_P(SineSaturatorAt24Db, ShapesAndBoundsToFullScale)
{
  SineSaturator saturator;
  saturator.Reset();
  saturator.SetGainDb(24.0);
  EXPECT_NEAR(saturator.Process(GetParam().input), GetParam().output, GetParam().tolerance);
}

const double kHalfShaped = std::sin(0.005 * std::numbers::pi) / std::sin(0.01 * std::numbers::pi);

INSTANTIATE_TEST_SUITE_P(DocumentedExamples, SineSaturatorAt24Db,
                         testing::Values(SaturationCase{1.5, 1.0, 0.0}, SaturationCase{-2.0, -1.0, 0.0},
                                         SaturationCase{1.0, 1.0, 1e-15}, SaturationCase{0.0, 0.0, 0.0},
                                         SaturationCase{0.5, 0.500062, 1e-6},
                                         SaturationCase{0.5, kHalfShaped, 1e-15},
                                         SaturationCase{-0.5, -kHalfShaped, 1e-15}));

} // namespace
} // namespace velquin
