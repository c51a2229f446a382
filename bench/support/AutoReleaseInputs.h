#pragma once

// Values as the limiter's automatic release sees them, for the math benchmarks: levels for the
// whole coefficient, and arguments of both of its exponentials for the exponential alone.
// 2 x kAutoReleaseInputPairs of each, the same in every run.

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace velquin::bench {

constexpr size_t kAutoReleaseInputPairs = 1024;

inline std::vector<double> AutoReleaseInputs(double from, double to, bool logUniform)
{
  std::vector<double> values(2 * kAutoReleaseInputPairs);
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> unit(from, to);
  for (double& v : values)
    v = logUniform ? std::exp(unit(random)) : unit(random);
  return values;
}

inline const std::vector<double>& AutoReleaseLevels()
{
  static const std::vector<double> levels = AutoReleaseInputs(std::log(1e-7), std::log(2.0), true);
  return levels;
}

inline const std::vector<double>& AutoReleaseExpArguments()
{
  static const std::vector<double> arguments = AutoReleaseInputs(-6.0, 5.0, false);
  return arguments;
}

} // namespace velquin::bench
