/*
 * Converts between UTF-8 and NUL-terminated wide strings for Windows calls, measuring and then
 * converting with the terminator counted, so the wide copy comes back terminated.
 */
#include "framework/platform/WideText.h"

#include <windows.h>

namespace velquin::platform {

wchar_t* Utf8ToWide(const std::string& utf8)
{
  // The size plus its terminator must still fit the API's int length.
  if (utf8.empty() || utf8.size() > 0x7FFFFFFE)
    return nullptr;
  // The +1 takes in the NUL from c_str, so the wide result ends in one too.
  const int length = static_cast<int>(utf8.size()) + 1;
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), length, nullptr, 0);
  if (units <= 0)
    return nullptr;
  // Owned by the caller until it is passed to FreeWideString.
  auto* wide = new wchar_t[static_cast<size_t>(units)];
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), length, wide, units) != units)
  {
    delete[] wide;
    return nullptr;
  }
  return wide;
}

void FreeWideString(wchar_t* wide)
{
  delete[] wide;
}

std::string WideToUtf8(const wchar_t* wide)
{
  if (!wide || !wide[0])
    return {};
  // A length of -1 makes the API read up to the NUL and count it, so 1 would mean an empty text.
  const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1)
    return {};
  std::string utf8(static_cast<size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, utf8.data(), bytes, nullptr, nullptr) != bytes)
    return {};
  utf8.pop_back(); // the terminator
  return utf8;
}

} // namespace velquin::platform
