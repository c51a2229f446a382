// Compiled into each linked module or program on its own, not into the platform library: a
// deliverable compiles a fresh copy whenever it is linked again, so __DATE__ and __TIME__ are
// those of its own latest build.
#include "framework/platform/BuildInfo.h"

namespace velquin::platform {

const char* BuildDateText() { return __DATE__; }
const char* BuildTimeText() { return __TIME__; }

} // namespace velquin::platform
