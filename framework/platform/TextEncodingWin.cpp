/*
 * Converts text with the Windows API by passing it through a std::wstring: UTF-8 or code-page
 * bytes are first widened by ToWide, then narrowed by FromWide. Each helper asks the API for the
 * output length, sizes the string to it, converts again and checks that the two counts agree. On
 * any failure the public functions leave the result empty.
 */
#include "framework/platform/TextEncoding.h"

#include <climits>
#include <windows.h>

namespace velquin::platform {
namespace {

bool ToWide(UINT codePage, DWORD flags, std::string_view in, std::wstring& out)
{
  out.clear();
  if (in.empty())
    return true;
  // The API takes lengths as int, so longer input cannot be passed at all.
  if (in.size() > INT_MAX)
    return false;
  const int length = static_cast<int>(in.size());
  // The first call, with no buffer, only measures; with MB_ERR_INVALID_CHARS, invalid input gives
  // 0 here.
  const int units = MultiByteToWideChar(codePage, flags, in.data(), length, nullptr, 0);
  if (units <= 0)
    return false;
  out.resize(static_cast<size_t>(units));
  return MultiByteToWideChar(codePage, flags, in.data(), length, out.data(), units) == units;
}

bool FromWide(UINT codePage, DWORD flags, std::wstring_view in, std::string& out, BOOL* usedDefault)
{
  out.clear();
  if (in.empty())
    return true;
  if (in.size() > INT_MAX)
    return false;
  const int length = static_cast<int>(in.size());
  const int bytes = WideCharToMultiByte(codePage, flags, in.data(), length, nullptr, 0, nullptr, usedDefault);
  if (bytes <= 0)
    return false;
  out.resize(static_cast<size_t>(bytes));
  return WideCharToMultiByte(codePage, flags, in.data(), length, out.data(), bytes, nullptr, usedDefault) == bytes;
}

} // namespace

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out)
{
  out.clear();
  std::wstring wide;
  if (!ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, wide))
    return false;
  // Element-wise copy; wchar_t is 16 bits on Windows, so each UTF-16 unit is kept unchanged.
  out.assign(wide.begin(), wide.end());
  return true;
}

bool Utf16ToUtf8(std::u16string_view utf16, std::string& out)
{
  const std::wstring wide(utf16.begin(), utf16.end());
  if (FromWide(CP_UTF8, WC_ERR_INVALID_CHARS, wide, out, nullptr))
    return true;
  out.clear();
  return false;
}

// The system's ANSI code page, as preset files on Windows have always stored names: characters
// it lacks become its default character ("?"), never a look-alike ("O" for an omega).
bool Utf8ToAnsi(std::string_view utf8, std::string& out)
{
  out.clear();
  std::wstring wide;
  if (!ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, wide))
    return false;
  // usedDefault is null, so replacing an unmappable character with the default one does not count
  // as a failure.
  if (FromWide(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, out, nullptr))
    return true;
  out.clear();
  return false;
}

bool AnsiToUtf8(std::string_view ansi, std::string& out)
{
  out.clear();
  std::wstring wide;
  // MB_ERR_INVALID_CHARS makes bytes that the code page leaves undefined fail the first step.
  if (ToWide(CP_ACP, MB_ERR_INVALID_CHARS, ansi, wide) && FromWide(CP_UTF8, 0, wide, out, nullptr))
    return true;
  out.clear();
  return false;
}

} // namespace velquin::platform
