#include "core/dsp/SoxrTables.h"

#include <soxr.h>

#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>

namespace velquin {

namespace {

soxr* CreateModel(int32_t upFactor, int32_t downFactor, double transitionBandPercent)
{
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
  // libsoxr states attenuation as precision in bits, about 6.02 dB each.
  quality.precision = SoxrTables::kStopBandAttenuationDb / (20.0 * std::log10(2.0));
  quality.phase_response = 50.0; // linear phase
  // The transition band is the top of the band below Nyquist (Nyquist = 1).
  quality.passband_end = 1.0 - transitionBandPercent / 100.0;
  quality.stopband_begin = 1.0;
  soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  // The smallest transforms libsoxr allows: its output bursts, and so the fill length the
  // adapter must keep, shrink with them, at little cost. Larger ones (2^9 to 2^12) bought no
  // speed here, as most of the work is in the time-domain half-band stages, but they lengthen
  // the fill (2^11 doubles it at 2x and 4x) and put the up-sampling stages' worst line-up up
  // to hundreds of first fills in, beyond what the lag measurement watches.
  runtime.log2_min_dft_size = 8;
  runtime.log2_large_dft_size = 8;

  // libsoxr designs for the rates' quotient alone, so the factors stand for any pair of rates.
  soxr_error_t error = nullptr;
  soxr* model = soxr_create(downFactor, upFactor, 1, &error, &io, &quality, &runtime);
  if (error != nullptr || model == nullptr)
  {
    soxr_delete(model);
    throw std::runtime_error(std::string("libsoxr: ") + (error != nullptr ? error : "no converter"));
  }
  return model;
}

} // namespace

SoxrTables::SoxrTables(soxr* model) noexcept : mModel(model), mWorkAreaBytes(soxr_scratch_size(model)) {}

SoxrTables::~SoxrTables()
{
  soxr_delete(mModel);
}

std::shared_ptr<const SoxrTables> SoxrTables::For(int32_t upFactor, int32_t downFactor, double transitionBandPercent)
{
  static std::mutex mutex;
  static std::map<std::tuple<int32_t, int32_t, double>, std::weak_ptr<const SoxrTables>> made;
  const std::lock_guard<std::mutex> lock(mutex);
  std::weak_ptr<const SoxrTables>& entry = made[std::make_tuple(upFactor, downFactor, transitionBandPercent)];
  std::shared_ptr<const SoxrTables> tables = entry.lock();
  if (!tables)
  {
    tables.reset(new SoxrTables(CreateModel(upFactor, downFactor, transitionBandPercent)));
    entry = tables;
  }
  return tables;
}

soxr* SoxrTables::MakeConverter(void* workArea) const
{
  soxr_error_t error = nullptr;
  soxr* converter = soxr_create_alike(mModel, workArea, &error);
  if (error != nullptr || converter == nullptr)
  {
    soxr_delete(converter);
    throw std::runtime_error(std::string("libsoxr: ") + (error != nullptr ? error : "no converter"));
  }
  return converter;
}

} // namespace velquin
