#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct soxr; // libsoxr's converter, kept out of this header

namespace velquin {

// libsoxr's filter tables for one ratio and transition band (with the engine's settings,
// EngineSoxrSettings), made once and shared by every converter of that setting in the process:
// no conversion writes them. They live in a converter
// of their own that never converts, made on first use and kept while any converter made from
// it exists. Converters made from them convert exactly as ones made on their own would.
class SoxrTables
{
public:
  // The tables for converting by `upFactor` / `downFactor` (one of them 1) with the transition
  // band in percent of the band. Thread-safe. Throws std::runtime_error when libsoxr refuses the
  // settings. Allocates.
  static std::shared_ptr<const SoxrTables> For(int32_t upFactor, int32_t downFactor, double transitionBandPercent);

  SoxrTables(const SoxrTables&) = delete;
  SoxrTables& operator=(const SoxrTables&) = delete;
  ~SoxrTables();

  // A new single-channel converter on these tables, owned by the caller (soxr_delete). It does
  // its transforms in `workArea` (WorkAreaBytes(), 64-byte aligned, outliving it, used by no
  // other converter at the same moment) or, when that is null, in buffers of its own. Throws
  // std::runtime_error when libsoxr fails. Allocates.
  soxr* MakeConverter(void* workArea) const;

  // Bytes of work area a converter of this setting may be given.
  size_t WorkAreaBytes() const noexcept { return mWorkAreaBytes; }

private:
  explicit SoxrTables(soxr* model) noexcept;

  soxr* mModel;
  size_t mWorkAreaBytes;
};

} // namespace velquin
