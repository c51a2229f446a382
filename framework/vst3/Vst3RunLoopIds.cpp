// Storage for the interface IDs of the host's run loop (see Vst3RunLoopWin.h for Windows).

#include "pluginterfaces/gui/iplugview.h"

namespace Steinberg {
namespace Linux {
DEF_CLASS_IID(IRunLoop)
DEF_CLASS_IID(ITimerHandler)
DEF_CLASS_IID(IEventHandler)
} // namespace Linux
} // namespace Steinberg
