#include "framework/platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <windows.h>

#include "framework/platform/SaveTemporaryFiles.h"
#include "framework/platform/WideText.h"

namespace velquin::platform {
namespace {

std::string FolderOf(const std::string& path)
{
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos)
    return ".";
  return path.substr(0, slash);
}

HANDLE CreateTemporaryFile(const std::string& folder, std::string& tempPath)
{
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt)
  {
    tempPath = folder + "\\" + SaveTemporaryFileName(GetCurrentProcessId(), counter++);
    wchar_t* wide = Utf8ToWide(tempPath);
    if (!wide)
      return INVALID_HANDLE_VALUE;
    const HANDLE file = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    FreeWideString(wide);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
      return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, std::string_view bytes)
{
  size_t written = 0;
  while (written < bytes.size())
  {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
    DWORD done = 0;
    if (!WriteFile(file, bytes.data() + written, chunk, &done, nullptr) || done == 0)
      return false;
    written += done;
  }
  return true;
}

bool DeleteByUtf8Path(const std::string& path)
{
  wchar_t* wide = Utf8ToWide(path);
  const bool ok = wide && DeleteFileW(wide);
  FreeWideString(wide);
  return ok;
}

} // namespace

FILE* OpenFile(const std::string& utf8Path, const char* mode)
{
  if (!mode)
    return nullptr;
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  wchar_t* wide = Utf8ToWide(utf8Path);
  FILE* file = wide ? _wfopen(wide, wideMode.c_str()) : nullptr;
  FreeWideString(wide);
  return file;
}

bool ListFiles(const std::string& utf8Folder, std::vector<std::string>& names)
{
  names.clear();
  wchar_t* pattern = Utf8ToWide(utf8Folder + "\\*");
  if (!pattern)
    return false;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(pattern, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  FreeWideString(pattern);
  if (search == INVALID_HANDLE_VALUE)
    return false;
  do
  {
    // Regular files only: no folders, and no links that could lead anywhere.
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
      continue;
    std::string name = WideToUtf8(found.cFileName);
    if (!name.empty())
      names.push_back(std::move(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // The system's listing order is the file system's; the caller is promised name order.
  std::sort(names.begin(), names.end());
  return true;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes)
{
  if (path.empty())
    return false;
  const std::string folder = FolderOf(path);
  RemoveStaleSaveTemporaryFiles(folder);
  std::string tempPath;
  const HANDLE file = CreateTemporaryFile(folder, tempPath);
  if (file == INVALID_HANDLE_VALUE)
    return false;

  bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  if (ok)
  {
    wchar_t* from = Utf8ToWide(tempPath);
    wchar_t* to = Utf8ToWide(path);
    ok = from && to && MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    FreeWideString(from);
    FreeWideString(to);
  }
  if (!ok)
    DeleteByUtf8Path(tempPath);
  return ok;
}

void RemoveStaleSaveTemporaryFiles(const std::string& utf8Folder)
{
  wchar_t* pattern = Utf8ToWide(utf8Folder + "\\.velquin-save-*.tmp");
  if (!pattern)
    return;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(pattern, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  FreeWideString(pattern);
  if (search == INVALID_HANDLE_VALUE)
    return;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& time) {
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  };
  constexpr int64_t kTicksPerSecond = 10000000; // FILETIME counts 100 ns
  do
  {
    // A folder or a link of that name is not a file we wrote.
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
      continue;
    const std::string name = WideToUtf8(found.cFileName);
    if (!IsSaveTemporaryFileName(name) ||
        ticks(now) - ticks(found.ftLastWriteTime) < kStaleSaveTemporaryFileSeconds * kTicksPerSecond)
      continue;
    // A save still writing holds its file open without sharing: that one cannot be deleted.
    DeleteByUtf8Path(utf8Folder + "\\" + name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

} // namespace velquin::platform
