#include "framework/platform/ModuleHandle.h"

namespace velquin::platform {

// No message loop of the host's to wait for before a reference could be dropped from outside
// the module's code: nothing is held.
ScopedModuleHold::ScopedModuleHold() = default;
ScopedModuleHold::~ScopedModuleHold() = default;

} // namespace velquin::platform
