#include "core/dsp/SoxrSettings.h"

#include <cmath>

#include "core/dsp/SoxrResampler.h"

namespace velquin {

SoxrSettings EngineSoxrSettings(double transitionBandPercent)
{
  SoxrSettings settings{soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I), soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE),
                        soxr_runtime_spec(1)};
  // libsoxr states attenuation as precision in bits, about 6.02 dB each.
  settings.quality.precision = SoxrResampler::kStopBandAttenuationDb / (20.0 * std::log10(2.0));
  settings.quality.phase_response = 50.0; // linear phase
  // The transition band is the top of the band below Nyquist (Nyquist = 1).
  settings.quality.passband_end = 1.0 - transitionBandPercent / 100.0;
  settings.quality.stopband_begin = 1.0;
  // The smallest transforms libsoxr allows: its output bursts, and so the fill length the
  // adapter must keep, shrink with them, at little cost. Larger ones (2^9 to 2^12) bought no
  // speed here, as most of the work is in the time-domain half-band stages, but they lengthen
  // the fill (2^11 doubles it at 2x and 4x) and put the up-sampling stages' worst line-up up
  // to hundreds of first fills in, beyond what SoxrResampler::MeasureLibraryLag watches.
  settings.runtime.log2_min_dft_size = 8;
  settings.runtime.log2_large_dft_size = 8;
  return settings;
}

} // namespace velquin
