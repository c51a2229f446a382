#include "presets/IMPlugPaths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/core/IPlugInstance.h"
#include "framework/platform/Files.h"
#include "framework/platform/Platform.h"
#include "presets/AboutText.h"

namespace velquin {

void CreateFolderIfMissing(const std::string& path)
{
  if (!platform::PathExists(path))
    platform::CreateFolder(path);
}

void IMPlugPaths::InitPaths()
{
  DataFolder.clear();
  FormatFolder.clear();
  const std::string appData = platform::LocalAppDataFolder();
  // Without an application-data folder the paths would start at the root of the file system.
  if (appData.empty())
    return;
  DataFolder = appData + platform::kPathSeparator + "Velquin";
  CreateFolderIfMissing(DataFolder);
  FormatFolder = DataFolder + platform::kPathSeparator + (mPlug ? mPlug->GetAPIStr() : "");
  CreateFolderIfMissing(FormatFolder);
}

namespace {

// The part of a "%s=%%d" scan after the key: white space, an optionally signed decimal integer.
// Parsed by hand, as sscanf's %d has no defined result for a number out of range; such a number
// is clamped instead.
bool ScanIniInteger(const char* text, int& value)
{
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text)
    return false;
  if (parsed > INT_MAX)
    value = INT_MAX;
  else if (parsed < INT_MIN)
    value = INT_MIN;
  else
    value = static_cast<int>(parsed);
  return true;
}

bool MatchIniLine(const char* line, const char* key, int& value)
{
  const size_t keyLength = std::strlen(key);
  if (std::strncmp(line, key, keyLength) != 0 || line[keyLength] != '=')
    return false;
  return ScanIniInteger(line + keyLength + 1, value);
}

} // namespace

int IMPlugPaths::ReadIniValue(const char* key, int defaultValue) const
{
  if (DataFolder.empty() || !key)
    return defaultValue;
  const std::string path = DataFolder + platform::kPathSeparator + "plugin.ini";
  FILE* file = platform::OpenFile(path, "rb");
  if (!file)
    return defaultValue;

  int value = defaultValue;
  // A line longer than the buffer arrives in parts; each part is tested like a line.
  char line[2048];
  while (std::fgets(line, sizeof(line), file))
  {
    int lineValue = 0;
    if (MatchIniLine(line, key, lineValue))
      value = lineValue;
  }
  std::fclose(file);
  return value;
}

std::string IMPlugPaths::BuildAboutText() const
{
  return mPlug ? velquin::BuildAboutText(*mPlug) : std::string();
}

} // namespace velquin
