#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace velquin {

// Finds a packed resource by type ("PNG", "TTF") and packed name; an empty span when there is
// none. The bytes must stay valid while the graphics context that asked for them exists (the
// deliverables' packed resources are static).
using ResourceLookup = std::function<std::span<const unsigned char>(std::string_view type, std::string_view packedName)>;

// "Knob_big.png" -> "KNOB_BIG@2X.PNG": bitmaps are packed at twice their size in points, named
// in upper case with "@2X" before the extension.
std::string PackedBitmapName(std::string_view requestedName);

// "Roboto-Regular.ttf" -> "ROBOTO-REGULAR.TTF".
std::string PackedFontName(std::string_view fileName);

} // namespace velquin
