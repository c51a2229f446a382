#pragma once

namespace velquin::platform {

// The module (DLL or program) that this code was linked into, as the system's handle: where its
// own resources are found. Windows only; kept by the module's DllMain.
void* ThisModuleHandle();

// Keeps this module loaded while it exists: for what the module leaves running beyond a host's
// call (a window) and for its code that stays on the stack across a nested message loop, in
// which a host may delete its last instance and unload the module. Made and destroyed on the
// thread whose loop it covers. The module's code cannot drop what may be the last reference and
// then return into it: on Windows a thread of its own drops it once that thread is back in a
// message loop (it has answered a message sent to a window of the system's), by then out of the
// module's code. Linux offers no such moment to wait for: there the module stays loaded for the
// rest of the process.
class ScopedModuleHold
{
public:
  ScopedModuleHold();
  ~ScopedModuleHold();
  ScopedModuleHold(const ScopedModuleHold&) = delete;
  ScopedModuleHold& operator=(const ScopedModuleHold&) = delete;

private:
  void* mModule = nullptr;
  void* mSentinel = nullptr; // a window of the system's class on the holding thread
};

} // namespace velquin::platform
