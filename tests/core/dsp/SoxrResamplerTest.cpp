#include "core/dsp/SoxrResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <ostream>
#include <random>
#include <stdexcept>
#include <vector>

namespace velquin {
namespace {

constexpr double kRate = 48000.0;
constexpr double kBand = 8.0; // percent, as above 44 100 Hz
// libsoxr's own error budget: 136.32 dB below full scale. Two converters whose histories
// differ (a cleared one and a new one, say) may differ by that much; the same history gives
// the same bits.
const double kConverterPrecision = std::pow(10.0, -SoxrResampler::kStopBandAttenuationDb / 20.0);

struct Direction
{
  int factor;
  bool up;
};

struct Converter
{
  std::unique_ptr<SoxrResampler> resampler;
  int64_t fill = 0;
  double ratio = 1.0;
};

Converter Make(Direction direction, int32_t maxInput, int64_t fillOverride = -1)
{
  const double high = direction.factor * kRate;
  const double source = direction.up ? kRate : high;
  const double destination = direction.up ? high : kRate;
  Converter converter;
  converter.fill = fillOverride >= 0 ? fillOverride : SoxrResampler::MeasureLibraryLag(source, destination, kBand);
  converter.resampler = std::make_unique<SoxrResampler>(source, destination, maxInput, kBand, converter.fill);
  converter.ratio = destination / source;
  return converter;
}

// Feeds `input` in blocks of the given sizes (cycled); returns everything released, and
// checks the count of every call against the promised schedule: from the first call on,
// everything the inputs so far are worth.
std::vector<double> Stream(SoxrResampler& resampler, const std::vector<double>& input, const std::vector<int>& sizes)
{
  std::vector<double> released;
  int64_t fed = 0;
  size_t position = 0;
  size_t call = 0;
  std::vector<double> block;
  while (position < input.size())
  {
    const int n = static_cast<int>(std::min<size_t>(sizes[call++ % sizes.size()], input.size() - position));
    block.assign(input.begin() + static_cast<std::ptrdiff_t>(position),
                 input.begin() + static_cast<std::ptrdiff_t>(position) + n);
    double* output = nullptr;
    const int32_t count = resampler.Process(block.data(), n, &output);
    const int64_t before = fed * resampler.UpFactor() / resampler.DownFactor();
    fed += n;
    const int64_t after = fed * resampler.UpFactor() / resampler.DownFactor();
    EXPECT_EQ(count, after - before) << "call " << call;
    released.insert(released.end(), output, output + count);
    position += static_cast<size_t>(n);
  }
  return released;
}

std::vector<double> Noise(size_t length, unsigned seed)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(-0.5, 0.5);
  std::vector<double> signal(length);
  for (double& x : signal)
    x = uniform(random);
  return signal;
}

TEST(SoxrResampler, EqualRatesPassTheInputStraightThrough)
{
  SoxrResampler resampler(kRate, kRate, 64, kBand, 0);
  double samples[3] = {0.1, 0.2, 0.3};
  double* output = nullptr;
  EXPECT_TRUE(resampler.PassesThrough());
  EXPECT_EQ(resampler.Process(samples, 3, &output), 3);
  EXPECT_EQ(output, samples);
}

TEST(SoxrResampler, RatesThatAreNotWholeMultiplesAreRefused)
{
  EXPECT_THROW(SoxrResampler(44100.0, 48000.0, 64, kBand, 0), std::invalid_argument);
  EXPECT_THROW(SoxrResampler(0.0, 48000.0, 64, kBand, 0), std::invalid_argument);
  EXPECT_THROW(SoxrResampler::MeasureLibraryLag(48000.0, 72000.0, kBand), std::invalid_argument);
}

class EveryDirection : public testing::TestWithParam<Direction>
{
protected:
  // Inputs per whole output sample.
  int Unit() const { return GetParam().up ? 1 : GetParam().factor; }
  // A converter of the direction taking up to 512 outputs' worth per call, with the measured
  // fill unless one is given.
  Converter MakeOne(int64_t fillOverride = -1) const { return Make(GetParam(), 512 * Unit(), fillOverride); }
};

TEST_P(EveryDirection, ReturnsExactlyTheRatioFromTheFirstCallForEveryBlockSize)
{
  Converter converter = MakeOne();
  const int unit = Unit(); // whole output samples per block
  const std::vector<int> sizes = {unit, 7 * unit, 64 * unit, 512 * unit, 333 * unit, unit, 500 * unit, 3 * unit};
  const std::vector<double> input = Noise(static_cast<size_t>(12000 * unit), 1);
  const std::vector<double> released = Stream(*converter.resampler, input, sizes);
  EXPECT_EQ(static_cast<int64_t>(released.size()),
            static_cast<int64_t>(input.size()) * converter.resampler->UpFactor() / converter.resampler->DownFactor());
}

TEST_P(EveryDirection, OutputDoesNotDependOnHowTheInputIsSplit)
{
  Converter a = MakeOne();
  Converter b = MakeOne(a.fill);
  const int unit = Unit();
  const std::vector<double> input = Noise(static_cast<size_t>(9000 * unit), 2);
  const std::vector<double> whole = Stream(*a.resampler, input, {512 * unit});
  const std::vector<double> pieces = Stream(*b.resampler, input, {unit, 13 * unit, 200 * unit, 511 * unit, 2 * unit});
  ASSERT_EQ(whole.size(), pieces.size());
  EXPECT_EQ(whole, pieces);
}

TEST_P(EveryDirection, ReleasedStreamIsTheInputDelayedByTheFill)
{
  Converter converter = MakeOne();
  const int unit = Unit();
  std::vector<double> input(static_cast<size_t>(8000 * unit), 0.0);
  const size_t impulse = static_cast<size_t>(1000 * unit);
  input[impulse] = 1.0;
  const std::vector<double> released = Stream(*converter.resampler, input, {256 * unit});
  const auto peak = std::max_element(released.begin(), released.end(),
                                     [](double l, double r) { return std::fabs(l) < std::fabs(r); });
  // Input sample i sits at output sample i x ratio + fill of the released stream.
  EXPECT_EQ(static_cast<double>(peak - released.begin()),
            static_cast<double>(impulse) * converter.ratio + static_cast<double>(converter.fill));
}

TEST_P(EveryDirection, ClearStartsAgainExactlyLikeANewConverter)
{
  Converter used = MakeOne();
  Converter fresh = MakeOne(used.fill);
  const int unit = Unit();
  Stream(*used.resampler, Noise(static_cast<size_t>(5000 * unit), 3), {300 * unit});
  used.resampler->Clear();
  const std::vector<double> input = Noise(static_cast<size_t>(6000 * unit), 4);
  const std::vector<double> afterClear = Stream(*used.resampler, input, {256 * unit});
  const std::vector<double> fromNew = Stream(*fresh.resampler, input, {256 * unit});
  ASSERT_EQ(afterClear.size(), fromNew.size());
  double largest = 0.0;
  for (size_t i = 0; i < fromNew.size(); ++i)
    largest = std::max(largest, std::fabs(afterClear[i] - fromNew[i]));
  EXPECT_LT(largest, kConverterPrecision);
}

TEST_P(EveryDirection, AStreamThatStartsWithAClickComesOutWhole)
{
  // The click at the very first input comes out as one after a long silence does, with the
  // leading half of its response too, only the fill later in the released stream.
  Converter fresh = MakeOne();
  Converter reference = MakeOne(fresh.fill);
  const int unit = Unit();
  std::vector<double> clicks(static_cast<size_t>(3000 * unit), 0.0);
  clicks[0] = 1.0;
  clicks[static_cast<size_t>(unit)] = -0.5;
  const size_t lead = static_cast<size_t>(5000 * unit);
  std::vector<double> late(lead, 0.0);
  late.insert(late.end(), clicks.begin(), clicks.end());
  const std::vector<double> first = Stream(*fresh.resampler, clicks, {7 * unit, 256 * unit});
  const std::vector<double> later = Stream(*reference.resampler, late, {256 * unit});
  const size_t shift = static_cast<size_t>(static_cast<double>(lead) * fresh.ratio);
  double largest = 0.0;
  for (size_t k = 0; k < first.size(); ++k)
  {
    ASSERT_NEAR(first[k], later[shift + k], kConverterPrecision) << "output " << k;
    largest = std::max(largest, std::fabs(first[k]));
  }
  EXPECT_GT(largest, 0.25 / unit); // down-sampling spreads a click over the factor's samples
}

TEST_P(EveryDirection, TooShortAFillPadsWithSilenceButNeverShiftsTheStream)
{
  Converter proper = MakeOne();
  const int64_t shortFill = proper.fill / 3;
  Converter hurried = MakeOne(shortFill);
  const int unit = Unit();
  const std::vector<double> input = Noise(static_cast<size_t>(6000 * unit), 5);
  const std::vector<double> good = Stream(*proper.resampler, input, {256 * unit});
  const std::vector<double> padded = Stream(*hurried.resampler, input, {256 * unit});
  // Each delays the stream by its own fill; stream position k of the hurried one may be silence.
  size_t silent = 0;
  const size_t goodStart = static_cast<size_t>(proper.fill);
  const size_t paddedStart = static_cast<size_t>(shortFill);
  for (size_t k = 0; goodStart + k < good.size(); ++k)
  {
    if (padded[paddedStart + k] == 0.0)
      ++silent;
    else
      ASSERT_NEAR(padded[paddedStart + k], good[goodStart + k], kConverterPrecision) << k;
  }
  EXPECT_GT(silent, 0u);
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, EveryDirection,
                         testing::Values(Direction{2, true}, Direction{2, false}, Direction{4, true},
                                         Direction{4, false}, Direction{16, true}, Direction{16, false}),
                         [](const testing::TestParamInfo<Direction>& info) {
                           return std::string(info.param.up ? "Up" : "Down") + std::to_string(info.param.factor);
                         });

// libsoxr converts in several stages, each in blocks of its own; how much output it holds back
// at a given moment depends on how those blocks line up, and the worst line-up can come long
// after the first output. A measured fill must cover it for as long as a stream runs, in the
// engine's own rhythm: host blocks into the up side, 16 x block inputs into the down side.
// A converter with far more fill carries the same stream, later, and never runs dry, so any
// silence padded in where the library fell behind shows as a difference.
struct LongStreamCase
{
  double rate;
  int factor;
  bool up;
};

void PrintTo(const LongStreamCase& c, std::ostream* os)
{
  *os << (c.up ? "up " : "down ") << c.factor << "x at " << c.rate << " Hz";
}

class LongStream : public testing::TestWithParam<LongStreamCase>
{};

TEST_P(LongStream, MeasuredFillNeverRunsDry)
{
  const LongStreamCase c = GetParam();
  const double band = c.rate > 44100.0 ? 8.0 : 3.0; // as the oversampler chooses
  const double high = c.factor * c.rate;
  const double source = c.up ? c.rate : high;
  const double destination = c.up ? high : c.rate;
  const int unit = c.up ? 1 : c.factor;
  constexpr int kHostBlock = 512;
  const int32_t maxInput = kHostBlock * unit;
  const int64_t fill = SoxrResampler::MeasureLibraryLag(source, destination, band);
  const int64_t generous = fill + int64_t{64} * kHostBlock * (c.up ? c.factor : 1);
  SoxrResampler measured(source, destination, maxInput, band, fill);
  SoxrResampler reference(source, destination, maxInput, band, generous);
  // Well past the first output many times over, so the stages' blocks meet in many line-ups.
  const std::vector<double> input = Noise(static_cast<size_t>((int64_t{1} << 18) * unit), 6);
  const std::vector<int> blocks = {kHostBlock * unit, 64 * unit, unit, 511 * unit, 7 * unit};
  const std::vector<double> a = Stream(measured, input, blocks);
  const std::vector<double> b = Stream(reference, input, blocks);
  const size_t outputs = input.size() * static_cast<size_t>(measured.UpFactor()) / static_cast<size_t>(measured.DownFactor());
  ASSERT_EQ(a.size(), outputs);
  ASSERT_EQ(b.size(), outputs);
  const size_t lateBy = static_cast<size_t>(generous - fill);
  for (size_t k = 0; k + lateBy < b.size(); ++k)
    ASSERT_NEAR(a[k], b[k + lateBy], kConverterPrecision) << "output " << k << " of " << a.size();
}

INSTANTIATE_TEST_SUITE_P(EngineDirections, LongStream,
                         testing::Values(LongStreamCase{44100.0, 2, true}, LongStreamCase{44100.0, 4, true},
                                         LongStreamCase{44100.0, 8, true}, LongStreamCase{44100.0, 16, true},
                                         LongStreamCase{44100.0, 16, false}, LongStreamCase{48000.0, 8, true},
                                         LongStreamCase{48000.0, 16, true}, LongStreamCase{48000.0, 16, false}),
                         [](const testing::TestParamInfo<LongStreamCase>& info) {
                           return std::string(info.param.up ? "Up" : "Down") + std::to_string(info.param.factor) + "At" +
                                  std::to_string(static_cast<int>(info.param.rate));
                         });

TEST(SoxrResampler, BlockLongerThanTheMaximumConvertsNothing)
{
  Converter converter = Make({2, true}, 64);
  std::vector<double> block(65, 0.5);
  double* output = nullptr;
  EXPECT_EQ(converter.resampler->Process(block.data(), 65, &output), 0);
  EXPECT_NE(output, nullptr);
  EXPECT_EQ(converter.resampler->Process(block.data(), -1, &output), 0);
}

// Level of a tone of `bin` cycles per `period` samples in the last `period` samples.
double ToneLevel(const std::vector<double>& signal, size_t end, int64_t period, int64_t bin)
{
  double re = 0.0;
  double im = 0.0;
  for (int64_t i = 0; i < period; ++i)
  {
    const double x = signal[end - static_cast<size_t>(period) + static_cast<size_t>(i)];
    const double phase = 2.0 * std::numbers::pi * static_cast<double>((bin * i) % period) / static_cast<double>(period);
    re += x * std::cos(phase);
    im -= x * std::sin(phase);
  }
  return std::sqrt(re * re + im * im) / (static_cast<double>(period) / 2.0);
}

TEST(SoxrResampler, UpSamplingLeavesNoAudibleImage)
{
  // A full-scale tone at 10.5 kHz, exactly periodic, doubled in rate: its image at
  // 48 - 10.5 = 37.5 kHz must lie below the 136 dB stop band (allowing a little for the
  // measurement).
  Converter converter = Make({2, true}, 4096);
  constexpr int64_t kPeriod = 1 << 13;
  constexpr int64_t kBin = 1792; // 1792 / 8192 x 48 kHz = 10.5 kHz
  std::vector<double> input(4 * kPeriod);
  for (size_t i = 0; i < input.size(); ++i)
    input[i] = std::sin(2.0 * std::numbers::pi * static_cast<double>((kBin * static_cast<int64_t>(i)) % kPeriod) / kPeriod);
  const std::vector<double> released = Stream(*converter.resampler, input, {4096});
  const double tone = ToneLevel(released, released.size(), 2 * kPeriod, kBin);
  const double image = ToneLevel(released, released.size(), 2 * kPeriod, kPeriod - kBin);
  EXPECT_NEAR(tone, 1.0, 1e-6);
  EXPECT_LT(20.0 * std::log10(image / tone), -130.0);
}

TEST(SoxrResampler, DownSamplingRemovesWhatLiesAboveTheHostBand)
{
  // A tone at 30 kHz in the doubled rate has no place below 24 kHz: it must vanish.
  Converter converter = Make({2, false}, 8192);
  constexpr int64_t kPeriod = 1 << 13;
  constexpr int64_t kBin = 2560; // 2560 / 8192 x 96 kHz = 30 kHz
  std::vector<double> input(8 * kPeriod);
  for (size_t i = 0; i < input.size(); ++i)
    input[i] = std::sin(2.0 * std::numbers::pi * static_cast<double>((kBin * static_cast<int64_t>(i)) % kPeriod) / kPeriod);
  const std::vector<double> released = Stream(*converter.resampler, input, {8192});
  double largest = 0.0;
  for (size_t i = released.size() - kPeriod / 2; i < released.size(); ++i)
    largest = std::max(largest, std::fabs(released[i]));
  EXPECT_LT(20.0 * std::log10(largest), -130.0);
}

// The stop band and the pass band at every factor the engine offers, with tones that repeat
// exactly within the measured stretch so that each line of the spectrum is read without leakage.
// Tone frequencies are whole multiples of the host rate / kSpectrumPeriod.
constexpr int64_t kSpectrumPeriod = 1 << 13;
constexpr double kStopBandFloorDb = -130.0; // 136 dB designed, a little left for the measurement
// Pass band: within 0.01 dB up to just inside the transition band.
const double kPassBandTolerance = 1.0 - std::pow(10.0, -0.01 / 20.0);

// A full-scale sine of `bin` cycles per `period` samples.
std::vector<double> PeriodicSine(size_t length, int64_t period, int64_t bin)
{
  std::vector<double> signal(length);
  for (size_t i = 0; i < length; ++i)
    signal[i] = std::sin(2.0 * std::numbers::pi * static_cast<double>((bin * static_cast<int64_t>(i)) % period) /
                         static_cast<double>(period));
  return signal;
}

class EveryEngineFactor : public testing::TestWithParam<int>
{};

TEST_P(EveryEngineFactor, UpSamplingKeepsThePassBandAndLeavesNoImage)
{
  const int factor = GetParam();
  const int64_t outPeriod = kSpectrumPeriod * factor;
  // 10.5 kHz, and the top of the pass band (the transition band is the top 8 % below Nyquist).
  const int64_t passBandTop = static_cast<int64_t>(std::floor(0.915 * kSpectrumPeriod / 2.0));
  for (int64_t bin : {int64_t{1792}, passBandTop})
  {
    Converter converter = Make({factor, true}, 4096);
    const std::vector<double> released =
      Stream(*converter.resampler, PeriodicSine(4 * kSpectrumPeriod, kSpectrumPeriod, bin), {4096});
    ASSERT_GE(released.size(), static_cast<size_t>(outPeriod));
    const double tone = ToneLevel(released, released.size(), outPeriod, bin);
    EXPECT_NEAR(tone, 1.0, kPassBandTolerance) << factor << "x, bin " << bin;
    // Images at every multiple of the host rate, either side, up to the new Nyquist.
    double largestImage = 0.0;
    for (int64_t k = 1; k < factor; ++k)
      for (int64_t image : {k * kSpectrumPeriod - bin, k * kSpectrumPeriod + bin})
        if (image < outPeriod / 2)
          largestImage = std::max(largestImage, ToneLevel(released, released.size(), outPeriod, image));
    EXPECT_LT(20.0 * std::log10(largestImage / tone), kStopBandFloorDb) << factor << "x, bin " << bin;
  }
}

TEST_P(EveryEngineFactor, DownSamplingKeepsThePassBandAndRemovesEverythingAboveTheHostBand)
{
  const int factor = GetParam();
  const int64_t inPeriod = kSpectrumPeriod * factor;
  const int64_t hostNyquist = kSpectrumPeriod / 2;
  // Just above the host band, in the middle of the oversampled band and near its top: none of
  // them has a place below the host's Nyquist.
  for (int64_t bin : {hostNyquist + hostNyquist / 50, inPeriod / 4 + 3, inPeriod / 2 - 7})
  {
    Converter converter = Make({factor, false}, 4096 * factor);
    const std::vector<double> released =
      Stream(*converter.resampler, PeriodicSine(static_cast<size_t>(4 * inPeriod), inPeriod, bin), {4096 * factor});
    ASSERT_GE(released.size(), static_cast<size_t>(kSpectrumPeriod));
    double largest = 0.0;
    for (size_t i = released.size() - kSpectrumPeriod; i < released.size(); ++i)
      largest = std::max(largest, std::fabs(released[i]));
    EXPECT_LT(20.0 * std::log10(largest), kStopBandFloorDb) << factor << "x, bin " << bin;
  }
  // A tone at the top of the pass band comes down at full level.
  const int64_t passBandTop = static_cast<int64_t>(std::floor(0.915 * kSpectrumPeriod / 2.0));
  Converter converter = Make({factor, false}, 4096 * factor);
  const std::vector<double> released =
    Stream(*converter.resampler, PeriodicSine(static_cast<size_t>(4 * inPeriod), inPeriod, passBandTop), {4096 * factor});
  EXPECT_NEAR(ToneLevel(released, released.size(), kSpectrumPeriod, passBandTop), 1.0, kPassBandTolerance)
    << factor << "x";
}

INSTANTIATE_TEST_SUITE_P(Factors, EveryEngineFactor, testing::Values(2, 4, 8, 16),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "x"; });

} // namespace
} // namespace velquin
