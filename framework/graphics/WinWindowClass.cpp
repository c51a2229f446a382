#include "framework/graphics/WinWindowClass.h"

#include "framework/platform/ModuleHandle.h"

#include <cwchar>

namespace velquin {

namespace {

int gHolders = 0;
wchar_t gClassName[64] = {};

} // namespace

HINSTANCE WinWindowClass::Module()
{
  return static_cast<HINSTANCE>(platform::ThisModuleHandle());
}

LPCWSTR WinWindowClass::Acquire(WNDPROC proc)
{
  if (gHolders == 0)
  {
    // Two plug-in modules in one process each register their own class: the module's address
    // in the name keeps them apart for anyone who looks classes up by name alone.
    std::swprintf(gClassName, sizeof(gClassName) / sizeof(gClassName[0]), L"EditorWindow_%p",
                  static_cast<void*>(Module()));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS; // the system reports double clicks to the window
    wc.lpfnWndProc = proc;
    wc.hInstance = Module();
    wc.hCursor = nullptr;        // the shape is set at every WM_SETCURSOR
    wc.hbrBackground = nullptr;  // every pixel is painted from the canvas
    wc.lpszClassName = gClassName;
    if (!RegisterClassExW(&wc))
      return nullptr;
  }
  ++gHolders;
  return gClassName;
}

void WinWindowClass::Release()
{
  if (gHolders <= 0)
    return;
  if (--gHolders == 0)
    UnregisterClassW(gClassName, Module());
}

int WinWindowClass::Holders()
{
  return gHolders;
}

} // namespace velquin
