#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace velquin {

// The system's tooltip window (common controls) over the whole client area of an editor window:
// it follows the pointer over the window by itself and shows the text it was last given after
// the system's delay; an empty text shows nothing. Made and destroyed on the window's thread.
class SystemTooltip
{
public:
  // Null Handle() when the common controls cannot make one.
  explicit SystemTooltip(HWND window);
  ~SystemTooltip();
  SystemTooltip(const SystemTooltip&) = delete;
  SystemTooltip& operator=(const SystemTooltip&) = delete;

  HWND Handle() const { return mTooltip; }

  // The text to show, UTF-8. A change hides the tip that is up, so that the new text shows once
  // the pointer rests again.
  void SetText(const std::string& utf8);
  // The window's client area changed size.
  void UpdateArea();
  // While a menu or dialog of ours is open: the tip that is up goes, and none shows until the
  // tooltip is resumed.
  void Suspend(bool suspend);

private:
  TOOLINFOW ToolInfo() const;

  HWND mWindow;
  HWND mTooltip = nullptr;
  std::wstring mText;
};

} // namespace velquin
