#pragma once

#include "core/dsp/LookAheadLimiter.h"
#include "core/dsp/MeterBanks.h"

namespace velquin {

// Brings the engine's running state back to rest without rebuilding anything: both limiters'
// rings hold silence at unity gain again, and all twelve meter followers of both banks are at
// zero and idle. Settings, ring sizes and coefficients stay as they are. Carried by the AAX
// deliverable although nothing calls it. Audio thread or under the DSP lock; never allocates.
void ResetEngineRunningState(LookAheadLimiter& left, LookAheadLimiter& right, MeterBank& levelMeters,
                             MeterBank& peakHoldMeters) noexcept;

} // namespace velquin
