#include "tools/host/EditorWindow.h"

#include <windows.h>

#include <chrono>
#include <string>

namespace velquin::host {

namespace {

constexpr UINT kIdlePeriodMs = 10;
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
const wchar_t kWindowClassName[] = L"VelquinHostEditorWindow";

std::wstring Wide(const std::string& text)
{
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// The outer size of a window whose client area is width x height.
SIZE OuterSize(int width, int height)
{
  RECT rect{0, 0, width, height};
  AdjustWindowRectEx(&rect, kWindowStyle, FALSE, 0);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Closing the window only ends the loop: the editor must be closed before its parent goes.
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_CLOSE)
  {
    auto* open = reinterpret_cast<bool*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (open)
      *open = false;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class HostWindowClass
{
public:
  HostWindowClass()
  {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kWindowClassName;
    mRegistered = RegisterClassExW(&windowClass) != 0;
  }
  ~HostWindowClass()
  {
    if (mRegistered)
      UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
  }
  HostWindowClass(const HostWindowClass&) = delete;
  HostWindowClass& operator=(const HostWindowClass&) = delete;
  bool Registered() const { return mRegistered; }

private:
  bool mRegistered = false;
};

// Follows the editor's size requests with the window's client area.
class ResizeFollower final : public HostListener
{
public:
  explicit ResizeFollower(HWND window) : mWindow(window) {}

  void OnResizeRequest(int width, int height) override
  {
    if (width <= 0 || height <= 0)
      return;
    const SIZE outer = OuterSize(width, height);
    SetWindowPos(mWindow, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

private:
  HWND mWindow;
};

} // namespace

void RunEditorWindow(HostedPlugin& plugin, const std::string& title, double seconds)
{
  int width = 0, height = 0;
  if (!plugin.EditorSize(width, height))
    throw HostError("the plug-in has no editor");
  const HostWindowClass windowClass;
  if (!windowClass.Registered())
    throw HostError("the editor window's class could not be registered");

  const SIZE outer = OuterSize(width, height);
  HWND window = CreateWindowExW(0, kWindowClassName, Wide(title).c_str(), kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                outer.cx, outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window)
    throw HostError("no window to show the editor in (is there a display?)");
  bool open = true;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&open));
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);

  ResizeFollower follower(window);
  plugin.SetListener(&follower);
  if (!plugin.OpenEditor(window))
  {
    plugin.SetListener(nullptr);
    DestroyWindow(window);
    throw HostError("the plug-in did not open its editor");
  }

  const auto start = std::chrono::steady_clock::now();
  while (open)
  {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
      if (message.message == WM_QUIT)
        open = false;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    plugin.EditorIdle();
    if (seconds > 0.0 && std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(seconds))
      open = false;
    // Wakes for the next message or the next idle period, whichever comes first.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kIdlePeriodMs, QS_ALLINPUT);
  }
  plugin.CloseEditor();
  plugin.SetListener(nullptr);
  DestroyWindow(window);
}

const char* Vst3EditorPlatformType()
{
  return "HWND";
}

} // namespace velquin::host
