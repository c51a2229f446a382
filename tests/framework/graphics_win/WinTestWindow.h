#pragma once

// A top-level window of the test's own on the test's thread, to own the system menus and
// dialogs under test, and a message pump. Creating windows needs a display: without one the
// window is not made and the test skips.

#include "tests/support/WinMessages.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <vector>

namespace velquin::test {

class TestOwnerWindow
{
public:
  TestOwnerWindow();
  ~TestOwnerWindow();
  TestOwnerWindow(const TestOwnerWindow&) = delete;
  TestOwnerWindow& operator=(const TestOwnerWindow&) = delete;

  HWND Handle() const { return mWindow; }
  bool Exists() const { return mWindow != nullptr; }

  // Runs once, the first time a menu shown by this window waits for the user (WM_ENTERIDLE),
  // with the menu's own window (may be null) and the top menu's handle.
  void OnMenuIdle(std::function<void(HWND menuWindow, HMENU topMenu)> action);
  // The menus that opened (WM_INITMENUPOPUP), in order.
  const std::vector<HMENU>& OpenedMenus() const { return mOpened; }

private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND mWindow = nullptr;
  std::function<void(HWND, HMENU)> mMenuIdle;
  std::vector<HMENU> mOpened;
};

// Dispatches the thread's messages for the given time.
void PumpMessagesFor(std::chrono::milliseconds duration);

// Keys as the menu loop reads them: posted to the menu's window (or the thread's focus).
void PostKey(HWND window, WPARAM key);

} // namespace velquin::test
