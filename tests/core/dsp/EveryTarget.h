#pragma once

// Runs a check once per instruction set this build compiled that the processor runs, with
// Highway's dispatch made to pick that one, so that each is tested, not only the one the
// dispatch picks on this machine.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <hwy/highway.h>
#include <hwy/targets.h>

#include "core/dsp/BlockKernels.h"
#include "tests/support/RunnableTargets.h"

namespace velquin::test {

template <typename Check>
void ForEachTarget(Check&& check)
{
  for (int64_t target : RunnableTargets())
  {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    ASSERT_STREQ(block::TargetName(), hwy::TargetName(target));
    check();
  }
  hwy::SetSupportedTargetsForTest(0);
}

} // namespace velquin::test
