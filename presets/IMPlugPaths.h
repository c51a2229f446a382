#pragma once

#include <string>

namespace velquin {

class IPlugInstance;

// Creates one folder level when nothing exists at `path`; an existing file of that name counts
// as present. Failures are not reported: file operations in the folder fail on their own.
void CreateFolderIfMissing(const std::string& path);

// The plug-in's folders and settings file, a mix-in of the plug-in class. Paths are UTF-8 and,
// on this platform, handed to the file system unchanged.
class IMPlugPaths
{
public:
  // Sets up and creates DataFolder and FormatFolder. The plug-in pointer must be set first.
  void InitPaths();

  // The value of the last line of "plugin.ini" that reads key, "=", optional white space and a
  // decimal integer (anything may follow); `defaultValue` without the file or such a line.
  int ReadIniValue(const char* key, int defaultValue) const;

  // The About text: product, build, format, host and the current audio set-up, one fact a line.
  std::string BuildAboutText() const;

  IPlugInstance* mPlug = nullptr;
  // "<local application data>/Velquin": "plugin.ini", user presets, the manual. Empty when the
  // system names no application-data folder; nothing is then created or read.
  std::string DataFolder;
  // DataFolder + "/" + "VST2", "VST3" or "AAX": the default preset of this format.
  std::string FormatFolder;
};

} // namespace velquin
