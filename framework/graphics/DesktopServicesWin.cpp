#include "framework/graphics/DesktopServices.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "framework/platform/ModuleHandle.h"
#include "framework/platform/Network.h"
#include "framework/platform/WideText.h"

namespace velquin {

namespace {

std::wstring Wide(const std::string& utf8)
{
  wchar_t* wide = platform::Utf8ToWide(utf8);
  std::wstring copy = wide ? wide : L"";
  platform::FreeWideString(wide);
  return copy;
}

class WindowsDesktopServices final : public DesktopServices
{
public:
  std::string PromptForFile(EFileAction action, const std::string& folder, const std::string& extension) override
  {
    return PromptForFileOwnedBy(nullptr, action, folder, extension);
  }

  std::string PromptForFileOwnedBy(void* ownerWindow, EFileAction action, const std::string& folder,
                                   const std::string& extension) override
  {
    std::vector<wchar_t> path(32768, L'\0');
    const std::wstring initialFolder = Wide(folder);
    // The filter is a pattern language of its own: only plain extensions go into it.
    const bool plainExtension = !extension.empty() && std::all_of(extension.begin(), extension.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
    std::wstring filter;
    std::wstring wideExtension;
    if (plainExtension)
    {
      wideExtension = Wide(extension);
      const std::wstring pattern = L"*." + wideExtension;
      filter = pattern + L'\0' + pattern + L'\0' + L'\0';
    }

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = static_cast<HWND>(ownerWindow);
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
    dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    dialog.lpstrDefExt = wideExtension.empty() ? nullptr : wideExtension.c_str();
    dialog.Flags = OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    const BOOL chosen = action == EFileAction::Save
                          ? (dialog.Flags |= OFN_OVERWRITEPROMPT, GetSaveFileNameW(&dialog))
                          : (dialog.Flags |= OFN_FILEMUSTEXIST, GetOpenFileNameW(&dialog));
    return chosen ? platform::WideToUtf8(path.data()) : std::string();
  }

  bool HasNetworkConnection() override { return platform::HasNetworkConnection(); }

  bool OpenUrl(const std::string& url) override
  {
    const std::wstring wide = Wide(url);
    if (wide.empty())
      return false;
    // The shell may pump messages while it starts the opener, and a host may unload the module
    // from one of them.
    const platform::ScopedModuleHold hold;
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
  }
};

} // namespace

std::shared_ptr<DesktopServices> MakeSystemDesktopServices()
{
  return std::make_shared<WindowsDesktopServices>();
}

} // namespace velquin
