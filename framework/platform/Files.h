#pragma once

// Files by UTF-8 path, whatever the system's own file names are.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace velquin::platform {

// std::fopen for a UTF-8 path; null on failure.
FILE* OpenFile(const std::string& utf8Path, const char* mode);

// The names (UTF-8) of the regular files in a folder, sorted by name. False when the folder
// cannot be listed.
bool ListFiles(const std::string& utf8Folder, std::vector<std::string>& names);

// Writes `bytes` to a new file in the target's folder and renames it over `path`, so that the
// old file stays whole until the new one is complete: a full disk or a failing write never
// leaves a user with half a preset. The folder is not created. False on any failure, in which
// case no file is left behind and an existing target is unchanged. First removes, as
// RemoveStaleSaveTemporaryFiles does, what cut-off saves left in that folder.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

// Removes the temporary files that saves killed half-way left in the folder: regular files named
// as ReplaceFileContents names its own (SaveTemporaryFiles.h) that nobody has written to for
// kStaleSaveTemporaryFileSeconds. Every other file stays, whatever its name or age.
void RemoveStaleSaveTemporaryFiles(const std::string& utf8Folder);

} // namespace velquin::platform
