#include "framework/graphics/WinModalLoop.h"

#include <algorithm>

namespace velquin {

namespace {

// The loops of this thread that are running, innermost last.
thread_local std::vector<WinModalLoop*> tLoops;

bool IsDialogClass(HWND window)
{
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  return lstrcmpW(name, L"#32770") == 0;
}

} // namespace

WinModalLoop::WinModalLoop()
{
  tLoops.push_back(this);
  mHook = SetWindowsHookExW(WH_CBT, &WinModalLoop::WatchCreations, nullptr, GetCurrentThreadId());
}

WinModalLoop::~WinModalLoop()
{
  if (mHook)
    UnhookWindowsHookEx(mHook);
  tLoops.erase(std::remove(tLoops.begin(), tLoops.end(), this), tLoops.end());
}

LRESULT CALLBACK WinModalLoop::WatchCreations(int code, WPARAM wParam, LPARAM lParam)
{
  // Every loop's hook sees every creation: the innermost loop notes it, once.
  if (code == HCBT_CREATEWND && !tLoops.empty())
  {
    const auto window = reinterpret_cast<HWND>(wParam);
    const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs;
    WinModalLoop& innermost = *tLoops.back();
    if (!(create->style & WS_CHILD) &&
        std::find(innermost.mDialogs.begin(), innermost.mDialogs.end(), window) == innermost.mDialogs.end())
      innermost.mDialogs.push_back(window);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void WinModalLoop::End()
{
  // The menu is the thread's one active menu, and only a loop of ours runs while ours is open.
  EndMenu();
  for (HWND window : mDialogs)
    if (IsWindow(window) && IsDialogClass(window))
      PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
}

} // namespace velquin
