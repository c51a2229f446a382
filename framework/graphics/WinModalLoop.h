#pragma once

#include "framework/platform/ModuleHandle.h"

#include <windows.h>

#include <vector>

namespace velquin {

// One nested loop of the system's that the editor runs on the UI thread: a popup menu, a message
// box or a file dialog. The loop dispatches the host's messages too, so the host may close the
// editor, delete the instance and unload the module meanwhile. This notes the dialog windows
// that the loop shows (the menu is the thread's one active menu), so that the loop can be ended
// from outside, and keeps the module loaded until the loop has returned into it. Loops nest: the
// innermost one notes what is created.
class WinModalLoop
{
public:
  WinModalLoop();
  ~WinModalLoop();
  WinModalLoop(const WinModalLoop&) = delete;
  WinModalLoop& operator=(const WinModalLoop&) = delete;

  // Ends the loop as a user who dismisses the menu or cancels the box or dialog does. It returns
  // once the loop has seen that, when the caller has returned to it.
  void End();

private:
  static LRESULT CALLBACK WatchCreations(int code, WPARAM wParam, LPARAM lParam);

  platform::ScopedModuleHold mModuleHold;
  std::vector<HWND> mDialogs;
  HHOOK mHook = nullptr;
};

} // namespace velquin
