#include "framework/graphics/PngFile.h"

#include <stb_image_write.h>

namespace velquin {

bool WritePngFile(const PixelImage& image, const std::string& path)
{
  if (image.Empty() || path.empty())
    return false;
  return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}

} // namespace velquin
