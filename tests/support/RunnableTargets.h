#pragma once

// The instruction sets this build compiled for Highway's dispatch that the processor runs, one
// bit each, for tests that run a check once per set.

#include <cstdint>
#include <vector>

#include <hwy/highway.h>
#include <hwy/targets.h>

namespace velquin::test {

inline std::vector<int64_t> RunnableTargets()
{
  std::vector<int64_t> targets;
  const int64_t runnable = hwy::SupportedTargets() & HWY_TARGETS;
  for (int bit = 0; bit < 63; ++bit)
    if (runnable & (int64_t{1} << bit))
      targets.push_back(int64_t{1} << bit);
  return targets;
}

} // namespace velquin::test
