#pragma once

#include <windows.h>

namespace velquin {

// The editor's window class, registered in the module this code is linked into (the plug-in's
// DLL, whose handle its DllMain keeps) while at least one editor holds it, and unregistered when
// the last one lets go: a DLL that the host unloads must leave no class behind that points into
// its code. UI thread only.
class WinWindowClass
{
public:
  // Registers on the first hold. Null when the class cannot be registered.
  static LPCWSTR Acquire(WNDPROC proc);
  static void Release();
  static HINSTANCE Module();
  // Editors that hold the class now.
  static int Holders();
};

} // namespace velquin
