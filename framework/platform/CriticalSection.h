#pragma once

// The plug-in's DSP lock: the audio thread holds it for one block, other threads only while
// they rebuild the engine. Like an operating-system critical section it may be taken again by
// the thread that holds it: a host that is told of a new latency from inside the lock may
// restart processing (and so reset the engine) before that call returns.

#include <mutex>

#if defined(_WIN32)
#include "framework/platform/CriticalSectionWin.h"
#else
#include "framework/platform/CriticalSectionPosix.h"
#endif

namespace velquin::platform {

using ScopedLock = std::lock_guard<CriticalSection>;

} // namespace velquin::platform
