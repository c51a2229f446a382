#pragma once

#include "framework/graphics/PixelImage.h"

#include <string>

namespace velquin {

// Writes straight-alpha RGBA pixels as a PNG file; false when it could not be written.
bool WritePngFile(const PixelImage& straightRGBA, const std::string& path);

} // namespace velquin
