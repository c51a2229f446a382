#pragma once

// The operating-system layer: everything the plug-in needs from the system, in one place, so
// that a Windows build replaces this folder and nothing else.

#include <string>

namespace velquin::platform {

inline constexpr char kPathSeparator = '/';

// The current user's local application-data folder, without a trailing separator:
// $XDG_DATA_HOME, else $HOME/.local/share. Empty when neither can be found.
std::string LocalAppDataFolder();

// True when something (file or folder) exists at the path.
bool PathExists(const std::string& utf8Path);

// Creates one folder level; true when it was created.
bool CreateFolder(const std::string& utf8Path);

} // namespace velquin::platform
