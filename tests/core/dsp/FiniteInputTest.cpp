#include "core/dsp/FiniteInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/core/dsp/EveryTarget.h"

namespace velquin {
namespace {

using test::ForEachTarget;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Values that are finite however extreme, and those that are not, each tried at every position
// of runs long enough for whole vectors and a remainder on every instruction set.
const double kFinite[] = {0.0, -0.0, 1.0, -3.5, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min()};
const double kNonFinite[] = {kNan, -kNan, std::numeric_limits<double>::signaling_NaN(), kInfinity, -kInfinity};
constexpr int32_t kLengths[] = {0, 1, 3, 8, 17, 33};

std::vector<double> Ramp(int32_t length)
{
  std::vector<double> samples(static_cast<size_t>(length));
  for (int32_t i = 0; i < length; ++i)
    samples[static_cast<size_t>(i)] = 0.25 * i - 2.0;
  return samples;
}

TEST(FiniteInputKernels, FindAndZeroEveryNonFiniteSampleWhereverItStandsOnEveryInstructionSet)
{
  ForEachTarget([] {
    for (int32_t length : kLengths)
    {
      EXPECT_TRUE(block::AllFinite(Ramp(length).data(), length));
      for (int32_t at = 0; at < length; ++at)
      {
        for (double value : kFinite)
        {
          std::vector<double> samples = Ramp(length);
          samples[static_cast<size_t>(at)] = value;
          EXPECT_TRUE(block::AllFinite(samples.data(), length)) << value << " at " << at;
          std::vector<double> out(samples.size());
          block::ZeroNonFinite(samples.data(), out.data(), length);
          for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(std::signbit(out[i]), std::signbit(samples[i])) << "left as it was";
          EXPECT_EQ(out, samples);
        }
        for (double value : kNonFinite)
        {
          std::vector<double> samples = Ramp(length);
          samples[static_cast<size_t>(at)] = value;
          EXPECT_FALSE(block::AllFinite(samples.data(), length)) << value << " at " << at << " of " << length;
          std::vector<double> expected = Ramp(length);
          expected[static_cast<size_t>(at)] = 0.0;
          block::ZeroNonFinite(samples.data(), samples.data(), length);
          EXPECT_EQ(samples, expected) << value << " at " << at << " of " << length;
        }
      }
    }
  });
}

TEST(FiniteInput, HandsBackTheHostsBuffersUntilOneHoldsANonFiniteSampleAndThenCleanCopies)
{
  FiniteInput guard;
  guard.Reserve(16);
  std::vector<double> left = Ramp(16), right = Ramp(16), outLeft(16), outRight(16);
  double* inputs[2] = {left.data(), right.data()};
  double* outputs[2] = {outLeft.data(), outRight.data()};
  EXPECT_EQ(guard.Clean(inputs, outputs, 16), inputs);

  right[5] = kNan;
  double** clean = guard.Clean(inputs, outputs, 16);
  ASSERT_NE(clean, inputs);
  std::vector<double> expected = Ramp(16);
  EXPECT_EQ(std::vector<double>(clean[0], clean[0] + 16), expected);
  expected[5] = 0.0;
  EXPECT_EQ(std::vector<double>(clean[1], clean[1] + 16), expected);
  EXPECT_TRUE(std::isnan(right[5])) << "the host's buffer is only read";
}

// A block longer than the room (a block size whose engine is still being built) is cleaned into
// the outputs, so the host's input stays as it was; only outputs that cannot hold both channels
// apart leave it to be cleaned where it lies.
TEST(FiniteInput, CleansABlockLongerThanItsRoomIntoTheOutputsWhereTheyStandApart)
{
  struct Layout
  {
    const char* name;
    bool sharedOutput;  // both outputs one buffer
    bool crossed;       // the left output is the right input
    bool hostKeepsInput;
  };
  const Layout layouts[] = {
    {"outputs apart", false, false, true}, {"one output buffer", true, false, false}, {"crossed", false, true, false}};
  for (const Layout& layout : layouts)
  {
    SCOPED_TRACE(layout.name);
    FiniteInput guard;
    guard.Reserve(8);
    std::vector<double> left = Ramp(16), right = Ramp(16), outLeft(16), outRight(16);
    right[9] = kInfinity;
    double* inputs[2] = {left.data(), right.data()};
    double* outputs[2] = {layout.crossed ? right.data() : outLeft.data(),
                          layout.sharedOutput ? outLeft.data() : outRight.data()};
    double** clean = guard.Clean(inputs, outputs, 16);
    std::vector<double> expected = Ramp(16);
    EXPECT_EQ(std::vector<double>(clean[0], clean[0] + 16), expected);
    expected[9] = 0.0;
    EXPECT_EQ(std::vector<double>(clean[1], clean[1] + 16), expected);
    EXPECT_EQ(std::isinf(right[9]), layout.hostKeepsInput);
    if (layout.hostKeepsInput)
    {
      EXPECT_EQ(clean[0], outputs[0]);
      EXPECT_EQ(clean[1], outputs[1]);
    }
  }
}

} // namespace
} // namespace velquin
