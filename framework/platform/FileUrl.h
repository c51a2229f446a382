#pragma once

#include <string>

namespace velquin::platform {

// The file:// address of an absolute UTF-8 path, for the desktop's opener: unreserved characters
// and separators stay, everything else (spaces, "%", "#", "?", bytes of non-ASCII names) is
// escaped so that the opener reads exactly this path. On Windows the separators become "/" and
// the drive keeps its colon: "C:\a b" gives "file:///C:/a%20b".
std::string FileUrl(const std::string& utf8Path);

// The same escaping for the path part of an address (no separator is turned).
std::string EscapeUrlPath(const std::string& path);

} // namespace velquin::platform
