#include "framework/platform/Platform.h"

#include <windows.h>
#include <shlobj.h>

#include "framework/platform/WideText.h"

namespace velquin::platform {

std::string LocalAppDataFolder()
{
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
    return {};
  std::string utf8 = WideToUtf8(folder);
  while (utf8.size() > 3 && (utf8.back() == '\\' || utf8.back() == '/'))
    utf8.pop_back();
  return utf8;
}

bool PathExists(const std::string& utf8Path)
{
  wchar_t* wide = Utf8ToWide(utf8Path);
  const bool exists = wide && GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
  FreeWideString(wide);
  return exists;
}

bool CreateFolder(const std::string& utf8Path)
{
  wchar_t* wide = Utf8ToWide(utf8Path);
  const bool created = wide && CreateDirectoryW(wide, nullptr) != 0;
  FreeWideString(wide);
  return created;
}

} // namespace velquin::platform
