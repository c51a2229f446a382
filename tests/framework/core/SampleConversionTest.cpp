#include "framework/core/SampleConversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <hwy/targets.h>

#include "tests/support/RunnableTargets.h"

using namespace velquin;

namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Doubles and the float each narrows to: exact values, ties that round to even, values between
// floats, the float range's edges and what lies beyond them, denormals, zeros of both signs.
struct Narrowing
{
  double from;
  float to;
};
const Narrowing kNarrowings[] = {
  {0.5, 0.5f},
  {-0.0, -0.0f},
  {1.0 + std::ldexp(1.0, -24), 1.0f},                                   // a tie: to even
  {1.0 + 3.0 * std::ldexp(1.0, -24), 1.0f + std::ldexp(1.0f, -22)},     // a tie: to even, upwards
  {1.0 + std::ldexp(1.0, -23) + std::ldexp(1.0, -40), 1.0f + std::ldexp(1.0f, -23)},
  {-0.1, -0.1f},
  {kFloatMax, kFloatMax},
  {1e39, kInfinity},
  {-1e39, -kInfinity},
  {std::numeric_limits<double>::infinity(), kInfinity},
  {std::ldexp(1.0, -140), std::ldexp(1.0f, -140)},                       // a float denormal
  {std::ldexp(1.0, -160), 0.0f},                                         // below the floats
};

bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

} // namespace

// Every value at every position of runs long enough for whole vectors and a remainder, on every
// instruction set: narrowed as the table says, widened back exactly; a NaN stays a NaN.
TEST(SampleConversion, NarrowsAsACastDoesAndWidensExactlyOnEveryInstructionSet)
{
  for (int64_t target : test::RunnableTargets())
  {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (int length : {1, 3, 8, 17, 33})
      for (int at = 0; at < length; ++at)
      {
        for (const Narrowing& narrowing : kNarrowings)
        {
          std::vector<double> doubles(static_cast<size_t>(length), 0.25);
          doubles[static_cast<size_t>(at)] = narrowing.from;
          std::vector<float> floats(doubles.size());
          ConvertSamples(doubles.data(), floats.data(), length);
          EXPECT_TRUE(SameBits(floats[static_cast<size_t>(at)], narrowing.to))
            << narrowing.from << " at " << at << " of " << length << " gave " << floats[static_cast<size_t>(at)];
          std::vector<double> widened(doubles.size());
          ConvertSamples(floats.data(), widened.data(), length);
          for (size_t i = 0; i < widened.size(); ++i)
            EXPECT_EQ(std::bit_cast<uint64_t>(widened[i]), std::bit_cast<uint64_t>(static_cast<double>(floats[i])));
        }
        std::vector<double> doubles(static_cast<size_t>(length), std::numeric_limits<double>::quiet_NaN());
        std::vector<float> floats(doubles.size());
        ConvertSamples(doubles.data(), floats.data(), length);
        EXPECT_TRUE(std::isnan(floats[static_cast<size_t>(at)]));
        std::vector<double> widened(doubles.size());
        ConvertSamples(floats.data(), widened.data(), length);
        EXPECT_TRUE(std::isnan(widened[static_cast<size_t>(at)]));
      }
  }
  hwy::SetSupportedTargetsForTest(0);
}
