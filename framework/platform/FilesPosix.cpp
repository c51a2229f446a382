#include "framework/platform/Files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/platform/SaveTemporaryFiles.h"

namespace velquin::platform {
namespace {

std::string FolderOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int CreateTemporaryFile(const std::string& folder, std::string& tempPath)
{
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt)
  {
    tempPath = folder + "/" + SaveTemporaryFileName(static_cast<unsigned long>(::getpid()), counter++);
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  return -1;
}

bool WriteAll(int fd, std::string_view bytes)
{
  size_t written = 0;
  while (written < bytes.size())
  {
    const ssize_t result = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (result < 0 && errno == EINTR)
      continue;
    if (result <= 0)
      return false;
    written += static_cast<size_t>(result);
  }
  return true;
}

bool IsRegularFile(const std::string& folder, const dirent& entry)
{
  if (entry.d_type == DT_REG)
    return true;
  if (entry.d_type != DT_UNKNOWN)
    return false;
  struct stat info {};
  const std::string path = folder + "/" + entry.d_name;
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// File names on this platform are already UTF-8: no conversion step.
FILE* OpenFile(const std::string& utf8Path, const char* mode)
{
  return std::fopen(utf8Path.c_str(), mode);
}

bool ListFiles(const std::string& utf8Folder, std::vector<std::string>& names)
{
  names.clear();
  dirent** entries = nullptr;
  const int count = ::scandir(utf8Folder.c_str(), &entries, nullptr, alphasort);
  if (count < 0)
    return false;
  // "." and ".." are always there: fewer than two entries means the listing is unusable.
  const bool ok = count >= 2;
  for (int i = 0; i < count; ++i)
  {
    if (ok && IsRegularFile(utf8Folder, *entries[i]))
      names.emplace_back(entries[i]->d_name);
    std::free(entries[i]);
  }
  std::free(entries);
  return ok;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes)
{
  if (path.empty())
    return false;
  const std::string folder = FolderOf(path);
  RemoveStaleSaveTemporaryFiles(folder);
  std::string tempPath;
  const int fd = CreateTemporaryFile(folder, tempPath);
  if (fd < 0)
    return false;

  // An existing file keeps its permissions, as it did when it was overwritten in place.
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    ::fchmod(fd, existing.st_mode & 07777);

  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tempPath.c_str(), path.c_str()) == 0;
  if (!ok)
    ::unlink(tempPath.c_str());
  return ok;
}

void RemoveStaleSaveTemporaryFiles(const std::string& utf8Folder)
{
  DIR* folder = ::opendir(utf8Folder.c_str());
  if (!folder)
    return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(folder))
  {
    if (!IsSaveTemporaryFileName(entry->d_name))
      continue;
    const std::string path = utf8Folder + "/" + entry->d_name;
    struct stat info {};
    // lstat: a link of that name is not a file we wrote.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        now - info.st_mtime >= kStaleSaveTemporaryFileSeconds)
      ::unlink(path.c_str());
  }
  ::closedir(folder);
}

} // namespace velquin::platform
