// Our libsoxr patches change how the double-precision half-band decimators compute, and what
// converters share and hold, never what they compute: the patched library (the one in the
// deliverables) and a copy built from the same Debian source without the patches give the same
// output to the bit, for every oversampling factor in both directions, with the engine's
// converter settings, on every form of the library that the processor runs, also where
// converters are made alike from another's tables and share a work area.

#include "core/dsp/Oversampler.h"
#include "core/dsp/SoxrSettings.h"
#include "framework/platform/Module.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/third-party/soxr/SoxrFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

// GCC's record of the processor's features (in libgcc), which __builtin_cpu_supports reads. The
// patch chooses its AVX-512 path with that call inside the patched library, which is linked into
// this program, so clearing a feature here hides it from the patch. The bit numbers are part of
// GCC's ABI (compiled code tests them); the test checks that the bit it clears is the one asked.
struct GccProcessorModel
{
  unsigned int vendor;
  unsigned int type;
  unsigned int subtype;
  unsigned int features[1];
};
extern "C" GccProcessorModel __cpu_model;

namespace velquin::test {
namespace {

constexpr unsigned int kAvx512fFeature = 1u << 15;

// The forms of libsoxr's double-precision core. libsoxr takes its AVX core where the processor
// has AVX, unless SOXR_USE_SIMD64 says otherwise, and within that core the patch takes its
// AVX-512 path where the processor has AVX-512F.
enum class CoreForm
{
  Plain,
  Avx,
  Avx512,
};

const char* NameOf(CoreForm form)
{
  switch (form)
  {
  case CoreForm::Plain:
    return "Plain";
  case CoreForm::Avx:
    return "Avx";
  case CoreForm::Avx512:
    return "Avx512";
  }
  return "?";
}

void PrintTo(CoreForm form, std::ostream* out) { *out << NameOf(form); }

bool ProcessorRuns(CoreForm form)
{
  __builtin_cpu_init();
  switch (form)
  {
  case CoreForm::Plain:
    return true;
  case CoreForm::Avx:
    return __builtin_cpu_supports("avx");
  case CoreForm::Avx512:
    return __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx512f");
  }
  return false;
}

// Makes both copies build converters of the given form while it lives.
class ScopedCoreForm
{
public:
  explicit ScopedCoreForm(CoreForm form)
    : mSimd("SOXR_USE_SIMD64", form == CoreForm::Plain ? "0" : "1"), mFeatures(__cpu_model.features[0])
  {
    if (form == CoreForm::Avx)
      __cpu_model.features[0] &= ~kAvx512fFeature;
  }
  ~ScopedCoreForm() { __cpu_model.features[0] = mFeatures; }
  ScopedCoreForm(const ScopedCoreForm&) = delete;
  ScopedCoreForm& operator=(const ScopedCoreForm&) = delete;

private:
  ScopedEnvironmentVariable mSimd;
  unsigned int mFeatures;
};

struct Conversion
{
  double hostRate; // chooses the engine's transition band
  int factor;
  bool up;
};

std::string Describe(const Conversion& c, const char* feed)
{
  return std::to_string(c.factor) + "x " + (c.up ? "up" : "down") + " at " + std::to_string(int(c.hostRate)) +
         " Hz, fed " + feed;
}

// A loud mix of tones across the source band, some above the host band when going down (which
// the filters must remove), and noise from a fixed-seed generator.
std::vector<double> TestSignal(int64_t length, double sourceRate)
{
  std::vector<double> signal(static_cast<size_t>(length));
  const double tones[] = {997.0, 7919.0, 19000.0, 0.3 * sourceRate};
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int64_t n = 0; n < length; ++n)
  {
    double x = 0.0;
    for (double frequency : tones)
      x += 0.22 * std::sin(2.0 * std::numbers::pi * frequency * double(n) / sourceRate);
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    x += 0.05 * (double(state >> 11) / double(uint64_t{1} << 53) - 0.5);
    signal[static_cast<size_t>(n)] = x;
  }
  return signal;
}

// Feeds the input in calls of the given sizes, in turn, then ends the input and takes the rest.
std::vector<double> Convert(const SoxrFunctions& soxr, const Conversion& c, const std::vector<double>& input,
                            const std::vector<int64_t>& callSizes)
{
  const double source = c.up ? c.hostRate : c.hostRate * c.factor;
  const double destination = c.up ? c.hostRate * c.factor : c.hostRate;
  const SoxrSettings settings = EngineSoxrSettings(Oversampler::TransitionBandPercentFor(c.hostRate));
  soxr_error_t error = nullptr;
  soxr_t converter = soxr.create(source, destination, 1, &error, &settings.io, &settings.quality, &settings.runtime);
  EXPECT_TRUE(converter != nullptr && error == nullptr) << (error ? error : "no converter");
  if (!converter)
    return {};

  std::vector<double> output;
  std::vector<double> scratch(size_t{1} << 17);
  size_t position = 0;
  for (size_t call = 0; position < input.size(); ++call)
  {
    const size_t wanted = static_cast<size_t>(callSizes[call % callSizes.size()]);
    size_t used = 0;
    size_t made = 0;
    soxr.process(converter, input.data() + position, std::min(wanted, input.size() - position), &used,
                 scratch.data(), scratch.size(), &made);
    output.insert(output.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(made));
    position += used;
    if (used == 0 && made == 0)
    {
      ADD_FAILURE() << "the converter took no input and gave no output";
      break;
    }
  }
  for (size_t made = 1; made > 0;)
  {
    size_t used = 0;
    made = 0;
    soxr.process(converter, nullptr, 0, &used, scratch.data(), scratch.size(), &made);
    output.insert(output.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(made));
  }
  soxr.destroy(converter);
  return output;
}

// The same through the patch's own way of making converters: two made alike from one that
// designed the filter tables, sharing one work area, fed in turn, the second by writing its input
// where soxr_input_area points. Returns the first one's output and checks that the second's is
// the same.
std::vector<double> ConvertAlike(const Conversion& c, const std::vector<double>& input, const std::vector<int64_t>& callSizes)
{
  const double source = c.up ? c.hostRate : c.hostRate * c.factor;
  const double destination = c.up ? c.hostRate * c.factor : c.hostRate;
  const SoxrSettings settings = EngineSoxrSettings(Oversampler::TransitionBandPercentFor(c.hostRate));
  soxr_error_t error = nullptr;
  soxr_t model = soxr_create(source, destination, 1, &error, &settings.io, &settings.quality, &settings.runtime);
  EXPECT_TRUE(model != nullptr && error == nullptr) << (error ? error : "no model");
  if (!model)
    return {};
  std::vector<double> workAreaStorage(soxr_scratch_size(model) / sizeof(double) + 8);
  void* workArea = workAreaStorage.data();
  size_t space = workAreaStorage.size() * sizeof(double);
  std::align(64, soxr_scratch_size(model), workArea, space);
  soxr_t converters[] = {soxr_create_alike(model, workArea, &error), soxr_create_alike(model, workArea, &error)};
  EXPECT_TRUE(converters[0] && converters[1] && error == nullptr) << (error ? error : "no converter");

  std::vector<double> outputs[2];
  std::vector<double> scratch(size_t{1} << 17);
  for (size_t k = 0; k < 2 && converters[k]; ++k)
    outputs[k].reserve(input.size() * static_cast<size_t>(c.factor));
  size_t positions[2] = {0, 0};
  for (size_t call = 0; converters[1] && (positions[0] < input.size() || positions[1] < input.size()); ++call)
    for (size_t k = 0; k < 2; ++k)
    {
      if (positions[k] >= input.size())
        continue;
      const size_t wanted = static_cast<size_t>(callSizes[call % callSizes.size()]);
      const size_t count = std::min(wanted, input.size() - positions[k]);
      size_t used = 0;
      size_t made = 0;
      if (k == 1)
      {
        double* area = soxr_input_area(converters[k], count);
        if (area == nullptr)
        {
          ADD_FAILURE() << "no room for input in place";
          positions[k] = input.size();
          continue;
        }
        std::copy_n(input.data() + positions[k], count, area);
        soxr_process(converters[k], area, 0, nullptr, scratch.data(), scratch.size(), &made);
        used = count;
      }
      else
      {
        soxr_process(converters[k], input.data() + positions[k], count, &used, scratch.data(), scratch.size(), &made);
      }
      outputs[k].insert(outputs[k].end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(made));
      positions[k] += used;
    }
  for (size_t k = 0; k < 2 && converters[k]; ++k)
    for (size_t made = 1; made > 0;)
    {
      size_t used = 0;
      made = 0;
      soxr_process(converters[k], nullptr, 0, &used, scratch.data(), scratch.size(), &made);
      outputs[k].insert(outputs[k].end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(made));
    }
  for (soxr_t converter : converters)
    soxr_delete(converter);
  soxr_delete(model);
  EXPECT_TRUE(outputs[0] == outputs[1]) << "two converters sharing tables and a work area differ";
  return outputs[0];
}

void ExpectSameBits(const std::vector<double>& patched, const std::vector<double>& unpatched)
{
  ASSERT_EQ(patched.size(), unpatched.size());
  if (std::memcmp(patched.data(), unpatched.data(), patched.size() * sizeof(double)) == 0)
    return;
  for (size_t i = 0; i < patched.size(); ++i)
    if (std::memcmp(&patched[i], &unpatched[i], sizeof(double)) != 0)
    {
      ADD_FAILURE() << "first difference at output " << i << " of " << patched.size() << ": patched "
                    << std::hexfloat << patched[i] << ", unpatched " << unpatched[i];
      return;
    }
}

class SoxrPatchTest : public ::testing::TestWithParam<CoreForm>
{
protected:
  static void SetUpTestSuite()
  {
    const platform::LoadedModule module = platform::OpenModule(VELQUIN_UNPATCHED_SOXR_MODULE, true);
    if (!module.handle)
    {
      sLoadError = module.error;
      return;
    }
    auto entry = reinterpret_cast<UnpatchedSoxrEntry>(platform::ModuleSymbol(module.handle, kUnpatchedSoxrEntry));
    sUnpatched = entry ? entry() : nullptr;
  }

  void SetUp() override
  {
    ASSERT_NE(sUnpatched, nullptr) << "cannot load " << VELQUIN_UNPATCHED_SOXR_MODULE << ": " << sLoadError;
    if (!ProcessorRuns(GetParam()))
      GTEST_SKIP() << "this processor does not run the " << NameOf(GetParam()) << " form";
  }

  static inline const SoxrFunctions* sUnpatched = nullptr;
  static inline std::string sLoadError;
  const SoxrFunctions mPatched{&soxr_create, &soxr_process, &soxr_delete};
};

TEST_P(SoxrPatchTest, GivesTheUnpatchedOutputToTheBit)
{
  const ScopedCoreForm form(GetParam());
  // The patch's own choice sees what the form asks for.
  const bool patchSeesAvx512 = __builtin_cpu_supports("avx512f");
  ASSERT_EQ(patchSeesAvx512, GetParam() == CoreForm::Avx512 || (GetParam() == CoreForm::Plain && ProcessorRuns(CoreForm::Avx512)))
    << "the AVX-512F feature bit is not the one cleared";

  constexpr int64_t kHostFrames = 6000;
  for (double hostRate : {44100.0, 48000.0})
    for (int factor : {2, 4, 8, 16})
      for (bool up : {true, false})
      {
        const Conversion c{hostRate, factor, up};
        const double sourceRate = up ? hostRate : hostRate * factor;
        const std::vector<double> input = TestSignal(up ? kHostFrames : kHostFrames * factor, sourceRate);
        // As the engine feeds libsoxr (at most 2048 samples at the higher rate per call), and in
        // calls of every remainder against the decimators' runs of four, eight and 128 outputs.
        const int64_t engineCall = up ? 2048 / factor : 2048;
        const struct
        {
          const char* name;
          std::vector<int64_t> sizes;
        } feeds[] = {{"as the engine does", {engineCall}},
                     {"unevenly", {1, 3, 4, 5, 17, 127, 128, 129, 1000, 2048, 4099}}};
        for (const auto& feed : feeds)
        {
          SCOPED_TRACE(Describe(c, feed.name));
          const std::vector<double> patched = Convert(mPatched, c, input, feed.sizes);
          const std::vector<double> unpatched = Convert(*sUnpatched, c, input, feed.sizes);
          const int64_t expected = up ? kHostFrames * factor : kHostFrames;
          ASSERT_NEAR(double(patched.size()), double(expected), 2.0) << "the converter lost or made up samples";
          ASSERT_GT(*std::max_element(patched.begin(), patched.end()), 0.3) << "nothing came through";
          ExpectSameBits(patched, unpatched);
          // Converters on shared tables and a shared work area convert the same.
          ExpectSameBits(ConvertAlike(c, input, feed.sizes), unpatched);
        }
      }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, SoxrPatchTest, ::testing::Values(CoreForm::Plain, CoreForm::Avx, CoreForm::Avx512),
                         [](const ::testing::TestParamInfo<CoreForm>& info) { return NameOf(info.param); });

} // namespace
} // namespace velquin::test
