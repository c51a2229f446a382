#include "framework/platform/BuildInfo.h"

namespace velquin::platform {

const char* BuildDateText() { return __DATE__; }
const char* BuildTimeText() { return __TIME__; }

} // namespace velquin::platform
