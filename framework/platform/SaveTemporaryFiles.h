#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velquin::platform {

// The temporary files that ReplaceFileContents writes before it renames them over the target:
// ".velquin-save-<process id>-<counter>.tmp", a name that no listing of preset files picks up and
// that no other writer, in this process or another, uses at the same time.
std::string SaveTemporaryFileName(unsigned long processId, unsigned counter);

// Whether `name` (without folder) has exactly that shape.
bool IsSaveTemporaryFileName(std::string_view name);

// A save writes its temporary file in well under a second; one untouched for an hour belongs to a
// save that was cut off (its process killed) and has no writer left.
inline constexpr int64_t kStaleSaveTemporaryFileSeconds = 3600;

} // namespace velquin::platform
