#pragma once

// What differs between systems in loading a VST3 module: where the binary sits inside the
// bundle and which load and unload calls the host makes.

#include <string>

namespace velquin::vst3 {

// The module binary of a bundle folder (Velquin.vst3/Contents/<architecture>/...).
std::string Vst3BinaryInBundle(const std::string& bundlePath);

// Whether the module exports the system's load call.
bool HasVst3ModuleEntry(void* library);

// The system's module load call, when the module has one; false when it refused.
bool CallVst3ModuleEntry(void* library);

// The matching unload call, when the module has one.
void CallVst3ModuleExit(void* library);

} // namespace velquin::vst3
