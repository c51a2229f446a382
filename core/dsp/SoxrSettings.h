#pragma once

#include <soxr.h>

namespace velquin {

// What the engine asks of libsoxr for every converter it builds: double-precision samples,
// the stop-band attenuation of SoxrResampler, linear phase, the given transition band (in
// percent of the band) and the smallest transforms libsoxr allows. Kept apart so that tests
// can build the library's converters exactly as the engine does.
struct SoxrSettings
{
  soxr_io_spec_t io;
  soxr_quality_spec_t quality;
  soxr_runtime_spec_t runtime;
};

SoxrSettings EngineSoxrSettings(double transitionBandPercent);

} // namespace velquin
