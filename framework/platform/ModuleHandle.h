#pragma once

namespace velquin::platform {

// The module (DLL or program) that this code was linked into, as the system's handle: where its
// own resources are found. Windows only; kept by the module's DllMain.
void* ThisModuleHandle();

} // namespace velquin::platform
