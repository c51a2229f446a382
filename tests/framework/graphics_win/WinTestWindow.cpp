/*
 * Creates a shown top-level window on the calling thread that owns the system menus a test opens,
 * and drives that thread's message loop. The constructor passes `this` as the creation parameter,
 * and Proc stores it in the window's user data on WM_NCCREATE so later messages reach the
 * instance. Proc records each popup that opens (WM_INITMENUPOPUP). When a menu waits for input,
 * Proc runs the callback set by OnMenuIdle once and then clears it. PumpMessagesFor and PostKey
 * feed the menu loop from the test.
 */
#include "tests/framework/graphics_win/WinTestWindow.h"

namespace velquin::test {

namespace {

constexpr wchar_t kClass[] = L"VelquinTestOwnerWindow";

} // namespace

TestOwnerWindow::TestOwnerWindow()
{
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &TestOwnerWindow::Proc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kClass;
  RegisterClassExW(&windowClass);
  mWindow = CreateWindowExW(0, kClass, L"test owner", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
  if (mWindow)
  {
    ShowWindow(mWindow, SW_SHOW);
    // Dispatching for 50 ms lets the show and activation messages be handled before a test opens
    // menus on the window.
    PumpMessagesFor(std::chrono::milliseconds(50));
  }
}

TestOwnerWindow::~TestOwnerWindow()
{
  if (mWindow)
    DestroyWindow(mWindow);
}

void TestOwnerWindow::OnMenuIdle(std::function<void(HWND, HMENU)> action)
{
  mMenuIdle = std::move(action);
}

LRESULT CALLBACK TestOwnerWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_NCCREATE)
  {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    // Messages that come before WM_NCCREATE find no pointer in the user data, which is why every
    // later branch checks `self`.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TestOwnerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && message == WM_INITMENUPOPUP)
    self->mOpened.push_back(reinterpret_cast<HMENU>(wParam));
  if (self && message == WM_ENTERIDLE && wParam == MSGF_MENU && self->mMenuIdle && !self->mOpened.empty())
  {
    // The action is moved out and cleared before it runs, so a WM_ENTERIDLE arriving inside it
    // cannot run it a second time.
    auto action = std::move(self->mMenuIdle);
    self->mMenuIdle = nullptr;
    action(reinterpret_cast<HWND>(lParam), self->mOpened.front());
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void PumpMessagesFor(std::chrono::milliseconds duration)
{
  // The predicate never returns true, so this always pumps for the whole duration.
  PumpMessagesUntil([] { return false; }, duration);
}

void PostKey(HWND window, WPARAM key)
{
  PostMessageW(window, WM_KEYDOWN, key, 1);
  // Both messages carry a repeat count of 1; the key-up value also sets the previous-state and
  // transition bits that WM_KEYUP carries.
  PostMessageW(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

} // namespace velquin::test
