#include "framework/graphics/TooltipWin.h"

#include "framework/platform/WideText.h"


namespace velquin {

namespace {

constexpr UINT_PTR kToolId = 1;
// Long enough for any tooltip of a control; the system wraps at this width.
constexpr int kMaxTipWidth = 480;

bool CommonControlsReady()
{
  static const bool ready = [] {
    INITCOMMONCONTROLSEX init{};
    init.dwSize = sizeof(init);
    init.dwICC = ICC_WIN95_CLASSES;
    return InitCommonControlsEx(&init) != FALSE;
  }();
  return ready;
}

std::wstring Wide(const std::string& utf8)
{
  wchar_t* wide = platform::Utf8ToWide(utf8);
  std::wstring copy = wide ? wide : L"";
  platform::FreeWideString(wide);
  return copy;
}

} // namespace

SystemTooltip::SystemTooltip(HWND window) : mWindow(window)
{
  if (!window || !CommonControlsReady())
    return;
  mTooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                             reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)), nullptr);
  if (!mTooltip)
    return;
  TOOLINFOW info = ToolInfo();
  if (!SendMessageW(mTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)))
  {
    DestroyWindow(mTooltip);
    mTooltip = nullptr;
    return;
  }
  SendMessageW(mTooltip, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
}

SystemTooltip::~SystemTooltip()
{
  if (mTooltip)
    DestroyWindow(mTooltip);
}

TOOLINFOW SystemTooltip::ToolInfo() const
{
  TOOLINFOW info{};
  // The size the older common controls know: the newer one's extra field is not used here.
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  // The tooltip watches the window's pointer messages itself.
  info.uFlags = TTF_SUBCLASS;
  info.hwnd = mWindow;
  info.uId = kToolId;
  GetClientRect(mWindow, &info.rect);
  info.lpszText = const_cast<wchar_t*>(mText.c_str());
  return info;
}

void SystemTooltip::SetText(const std::string& utf8)
{
  std::wstring text = Wide(utf8);
  if (!mTooltip || text == mText)
    return;
  mText = std::move(text);
  SendMessageW(mTooltip, TTM_POP, 0, 0);
  TOOLINFOW info = ToolInfo();
  SendMessageW(mTooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void SystemTooltip::UpdateArea()
{
  if (!mTooltip)
    return;
  TOOLINFOW info = ToolInfo();
  SendMessageW(mTooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

void SystemTooltip::Suspend(bool suspend)
{
  if (!mTooltip)
    return;
  if (suspend)
    SendMessageW(mTooltip, TTM_POP, 0, 0);
  SendMessageW(mTooltip, TTM_ACTIVATE, suspend ? FALSE : TRUE, 0);
}

} // namespace velquin
