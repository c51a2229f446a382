#pragma once

// Bit-for-bit checks of followers against their yardstick.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/dsp/EnvelopeFollower.h"

namespace velquin::test {

// Bit for bit, except that any NaN equals any other (which NaN an operation passes on may
// depend on the order the compiler gives its operands).
inline bool Same(double a, double b)
{
  return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Envelope, state and hold counter: what a step changes.
inline void ExpectSameFollower(const EnvelopeFollower& actual, const EnvelopeFollower& expected,
                               const std::string& what)
{
  const EnvelopeFollower::Running a = actual.Load(), e = expected.Load();
  EXPECT_TRUE(Same(a.envelope, e.envelope)) << what << ": " << a.envelope << " instead of " << e.envelope;
  EXPECT_EQ(a.state, e.state) << what;
  EXPECT_EQ(a.holdCounter, e.holdCounter) << what;
}

} // namespace velquin::test
