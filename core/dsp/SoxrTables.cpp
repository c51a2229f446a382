#include "core/dsp/SoxrTables.h"

#include <soxr.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>

#include "core/dsp/SoxrSettings.h"

namespace velquin {

namespace {

soxr* CreateModel(int32_t upFactor, int32_t downFactor, double transitionBandPercent)
{
  // libsoxr designs for the rates' quotient alone, so the factors stand for any pair of rates.
  const SoxrSettings settings = EngineSoxrSettings(transitionBandPercent);
  soxr_error_t error = nullptr;
  soxr* model = soxr_create(downFactor, upFactor, 1, &error, &settings.io, &settings.quality, &settings.runtime);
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
