#pragma once

#include <string>
#include <string_view>

namespace velquin {

// Writes `bytes` to a new file in the target's folder and renames it over `path`, so that the
// old file stays whole until the new one is complete: a full disk or a failing write never
// leaves a user with half a preset. The folder is not created. False on any failure, in which
// case no file is left behind and an existing target is unchanged.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

} // namespace velquin
