#pragma once

#include "framework/core/Relaxed.h"

namespace velquin {

// The latency that is to be handed to the host: computed where the engine changes, handed
// over where the host accepts it (parameter change, idle tick or next audio block).
struct IExtPDCHandler
{
  Relaxed<int> mRequestedLatency{0};
};

} // namespace velquin
