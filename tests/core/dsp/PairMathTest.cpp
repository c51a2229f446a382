#include "core/dsp/PairMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace velquin {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kSmallestSubnormal = std::numeric_limits<double>::denorm_min();

using PairFunction = __m128d (*)(__m128d) noexcept;
using ScalarFunction = double (*)(double);

double StdExp(double x)
{
  return std::exp(x);
}

struct Pair
{
  double lane0;
  double lane1;
};

Pair Evaluate(PairFunction function, double lane0, double lane1)
{
  double out[2];
  _mm_storeu_pd(out, function(_mm_set_pd(lane1, lane0)));
  return {out[0], out[1]};
}

// Distance in units in the last place: the number of doubles between a and b.
int64_t UlpDistance(double a, double b)
{
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b) ? 0 : std::numeric_limits<int64_t>::max();
  const auto ordered = [](double d) {
    int64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits < 0 ? -(bits & std::numeric_limits<int64_t>::max()) : bits;
  };
  const int64_t distance = ordered(a) - ordered(b);
  return distance < 0 ? -distance : distance;
}

struct SweepResult
{
  int64_t maxUlp = 0;
  double worstInput = 0.0;
  double exactShare = 0.0;
};

// Runs the inputs through the pair function two at a time, lane 1 a different input than lane 0.
SweepResult Sweep(PairFunction function, ScalarFunction reference,
                  const std::vector<double>& inputs)
{
  SweepResult result;
  size_t exact = 0;
  for (size_t i = 0; i + 1 < inputs.size(); i += 2)
  {
    const Pair out = Evaluate(function, inputs[i], inputs[i + 1]);
    for (const auto& [input, value] :
         {std::pair{inputs[i], out.lane0}, std::pair{inputs[i + 1], out.lane1}})
    {
      const int64_t ulp = UlpDistance(value, reference(input));
      exact += ulp == 0 ? 1 : 0;
      if (ulp > result.maxUlp)
      {
        result.maxUlp = ulp;
        result.worstInput = input;
      }
    }
  }
  result.exactShare = static_cast<double>(exact) / static_cast<double>(inputs.size() / 2 * 2);
  return result;
}

enum class Spread
{
  kUniform,          // uniform between from and to
  kSignedLogUniform, // 2^u with u uniform between from and to, each sign half the time
  kConsecutive,      // every double from 'from' upwards (to is unused)
};

struct SweepCase
{
  std::string name;
  PairFunction function;
  ScalarFunction reference;
  Spread spread;
  double from;
  double to;
};

std::vector<double> Inputs(const SweepCase& sweep, size_t count)
{
  std::vector<double> inputs(count);
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double next = sweep.from;
  for (double& x : inputs)
  {
    switch (sweep.spread)
    {
    case Spread::kUniform: x = sweep.from + (sweep.to - sweep.from) * unit(random); break;
    case Spread::kSignedLogUniform:
      x = std::exp2(sweep.from + (sweep.to - sweep.from) * unit(random)) *
          (random() & 1 ? 1.0 : -1.0);
      break;
    case Spread::kConsecutive:
      x = next;
      next = std::nextafter(next, kInfinity);
      break;
    }
  }
  return inputs;
}

class PairMathSweep : public testing::TestWithParam<SweepCase>
{
};

TEST_P(PairMathSweep, StaysWithinOneUlpOfTheStandardLibraryAndMostlyMatchesItExactly)
{
  const SweepCase& sweep = GetParam();
  const SweepResult result = Sweep(sweep.function, sweep.reference, Inputs(sweep, 300000));
  EXPECT_LE(result.maxUlp, 1) << "worst input " << result.worstInput;
  EXPECT_GE(result.exactShare, 0.995);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PairMathSweep,
    testing::Values(
        SweepCase{"ExpOfTheWholeFiniteRange", ExpPair, StdExp, Spread::kUniform, -746.0, 710.0},
        SweepCase{"ExpOfEveryMagnitude", ExpPair, StdExp, Spread::kSignedLogUniform, -80.0, 9.47},
        SweepCase{"ExpNearZero", ExpPair, StdExp, Spread::kUniform, -0x1p-7, 0x1p-7},
        SweepCase{"ExpOfConsecutiveDoublesAboveZero", ExpPair, StdExp, Spread::kConsecutive,
                  0x1p-60, 0.0},
        SweepCase{"ExpOfConsecutiveDoublesFromMinusOne", ExpPair, StdExp, Spread::kConsecutive,
                  -1.0, 0.0},
        SweepCase{"ExpIntoSubnormals", ExpPair, StdExp, Spread::kUniform, -745.2, -708.0},
        SweepCase{"ExpUpToOverflow", ExpPair, StdExp, Spread::kUniform, 700.0, 709.8}),
    [](const testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

struct SpecialCase
{
  const char* name;
  PairFunction function;
  double input;
  double expected;
};

class PairMathSpecial : public testing::TestWithParam<SpecialCase>
{
};

TEST_P(PairMathSpecial, GivesTheStandardResultInEitherLane)
{
  const SpecialCase& special = GetParam();
  // The other lane holds an ordinary value: an edge lane must come out right beside any partner.
  const Pair first = Evaluate(special.function, special.input, 0.75);
  const Pair second = Evaluate(special.function, 0.75, special.input);
  for (const double value : {first.lane0, second.lane1})
  {
    if (std::isnan(special.expected))
      EXPECT_TRUE(std::isnan(value)) << value;
    else
    {
      EXPECT_EQ(value, special.expected);
      EXPECT_EQ(std::signbit(value), std::signbit(special.expected));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, PairMathSpecial,
    testing::Values(
        SpecialCase{"ExpOfZero", ExpPair, 0.0, 1.0},
        SpecialCase{"ExpOfMinusZero", ExpPair, -0.0, 1.0},
        SpecialCase{"ExpOfInfinity", ExpPair, kInfinity, kInfinity},
        SpecialCase{"ExpOfMinusInfinity", ExpPair, -kInfinity, 0.0},
        SpecialCase{"ExpOfNan", ExpPair, kNan, kNan},
        // ln(largest double) = 709.7827128933840: just below it is finite, just above overflows.
        SpecialCase{"ExpJustAboveOverflow", ExpPair, 709.79, kInfinity},
        SpecialCase{"ExpOfALargeNumber", ExpPair, 1e300, kInfinity},
        // e^-745 = 2^-1074.8 rounds up to the smallest subnormal; e^-745.2 = 2^-1075.1 to zero.
        SpecialCase{"ExpRoundingToTheSmallestSubnormal", ExpPair, -745.0, kSmallestSubnormal},
        SpecialCase{"ExpUnderflowingToZero", ExpPair, -745.2, 0.0},
        SpecialCase{"ExpOfALargeNegativeNumber", ExpPair, -1e300, 0.0},
        SpecialCase{"ExpOfOne", ExpPair, 1.0, std::numbers::e}),
    [](const testing::TestParamInfo<SpecialCase>& info) { return std::string(info.param.name); });

TEST(PairMath, EachLaneGetsTheResultItWouldGetAlone)
{
  // Pairs that mix the ordinary path with every kind of edge lane, both ways round.
  const std::vector<Pair> pairs = {{0.5, 3.0},  {-2.0, 700.0},    {1000.0, 0.25},
                                   {kNan, 1.0}, {-720.0, 5.0},    {kSmallestSubnormal, 2.0},
                                   {-1.0, 8.0}, {0.0, kInfinity}, {-745.0, 709.7}};
  for (const Pair& pair : pairs)
  {
    for (const Pair& input : {pair, Pair{pair.lane1, pair.lane0}})
    {
      const Pair together = Evaluate(ExpPair, input.lane0, input.lane1);
      const double alone0 = Evaluate(ExpPair, input.lane0, input.lane0).lane0;
      const double alone1 = Evaluate(ExpPair, input.lane1, input.lane1).lane1;
      EXPECT_EQ(UlpDistance(together.lane0, alone0), 0)
          << input.lane0 << " beside " << input.lane1;
      EXPECT_EQ(UlpDistance(together.lane1, alone1), 0)
          << input.lane1 << " beside " << input.lane0;
    }
  }
}

TEST(PairMath, OrdinaryResultsDoNotChangeWhenTheAudioThreadFlushesDenormals)
{
  // Audio threads often run with flush-to-zero and denormals-are-zero set: nothing inside the
  // ordinary path may pass through a subnormal value.
  const std::vector<double> expInputs =
      Inputs({"", ExpPair, StdExp, Spread::kUniform, -700.0, 700.0}, 20000);
  const auto run = [](PairFunction function, const std::vector<double>& inputs) {
    std::vector<double> outputs(inputs.size());
    for (size_t i = 0; i + 1 < inputs.size(); i += 2)
      _mm_storeu_pd(&outputs[i], function(_mm_loadu_pd(&inputs[i])));
    return outputs;
  };
  const std::vector<double> plainExps = run(ExpPair, expInputs);

  const unsigned int savedControl = _mm_getcsr();
  _mm_setcsr(savedControl | 0x8040); // flush to zero (bit 15), denormals are zero (bit 6)
  const std::vector<double> flushedExps = run(ExpPair, expInputs);
  _mm_setcsr(savedControl);

  EXPECT_EQ(flushedExps, plainExps);
}

// Not run by default (seconds of work): the measurement behind the accuracy claims, over ten
// million inputs per range. Run with --gtest_also_run_disabled_tests.
TEST(PairMath, DISABLED_ReportsAccuracyOverTenMillionInputsPerRange)
{
  const std::vector<SweepCase> sweeps = {
      {"exp of [-746, 710]", ExpPair, StdExp, Spread::kUniform, -746.0, 710.0},
      {"exp of +-[2^-60, 709], log-uniform", ExpPair, StdExp, Spread::kSignedLogUniform, -60.0,
       9.47},
      {"exp of [-2^-7, 2^-7]", ExpPair, StdExp, Spread::kUniform, -0x1p-7, 0x1p-7},
      {"exp of [-2^-20, 2^-20]", ExpPair, StdExp, Spread::kUniform, -0x1p-20, 0x1p-20},
      {"exp of consecutive doubles from -1", ExpPair, StdExp, Spread::kConsecutive, -1.0, 0.0},
      {"exp of [-745.2, -708] (subnormal results)", ExpPair, StdExp, Spread::kUniform, -745.2,
       -708.0},
  };
  for (const SweepCase& sweep : sweeps)
  {
    const SweepResult result = Sweep(sweep.function, sweep.reference, Inputs(sweep, 10000000));
    std::printf("%-58s max %lld ulp (at %a), %.5f%% exact\n", sweep.name.c_str(),
                static_cast<long long>(result.maxUlp), result.worstInput,
                100.0 * result.exactShare);
    EXPECT_LE(result.maxUlp, 1);
  }
}

} // namespace
} // namespace velquin
