#pragma once

// The operating-system layer: everything the plug-in needs from the system, in one place, so
// that the Windows build swaps the files named for their platform and nothing else.

#include <string>

namespace velquin::platform {

// The separator that the system's own paths use (both work on Windows).
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The current user's local application-data folder, in UTF-8, without a trailing separator.
// Linux: $XDG_DATA_HOME, else $HOME/.local/share. Windows: the shell's CSIDL_LOCAL_APPDATA.
// Empty when it cannot be found.
std::string LocalAppDataFolder();

// True when something (file or folder) exists at the path.
bool PathExists(const std::string& utf8Path);

// Creates one folder level; true when it was created.
bool CreateFolder(const std::string& utf8Path);

} // namespace velquin::platform
