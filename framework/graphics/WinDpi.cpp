#include "framework/graphics/WinDpi.h"

namespace velquin {

namespace {

constexpr float kBaseDpi = 96.f;

template <typename Function>
Function User32(const char* name)
{
  static HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();
using GetWindowDpiAwarenessContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
using SetThreadDpiAwarenessContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

float SystemDpiScaleFromScreen()
{
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen)
    ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<float>(dpi) / kBaseDpi : 1.f;
}

} // namespace

float WindowDpiScale(HWND window)
{
  static const auto getDpiForWindow = User32<GetDpiForWindowFn>("GetDpiForWindow");
  if (getDpiForWindow && window)
    if (const UINT dpi = getDpiForWindow(window))
      return static_cast<float>(dpi) / kBaseDpi;
  return SystemDpiScaleFromScreen();
}

float ThreadDpiScale()
{
  static const auto getDpiForSystem = User32<GetDpiForSystemFn>("GetDpiForSystem");
  if (getDpiForSystem)
    if (const UINT dpi = getDpiForSystem())
      return static_cast<float>(dpi) / kBaseDpi;
  return SystemDpiScaleFromScreen();
}

ScopedDpiAwarenessOf::ScopedDpiAwarenessOf(HWND window)
{
  static const auto getContext = User32<GetWindowDpiAwarenessContextFn>("GetWindowDpiAwarenessContext");
  static const auto setContext = User32<SetThreadDpiAwarenessContextFn>("SetThreadDpiAwarenessContext");
  if (getContext && setContext && window)
    if (const DPI_AWARENESS_CONTEXT context = getContext(window))
      mPrevious = setContext(context);
}

ScopedDpiAwarenessOf::~ScopedDpiAwarenessOf()
{
  static const auto setContext = User32<SetThreadDpiAwarenessContextFn>("SetThreadDpiAwarenessContext");
  if (setContext && mPrevious)
    setContext(mPrevious);
}

} // namespace velquin
