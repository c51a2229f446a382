// The single translation unit that compiles the stb libraries this renderer uses (decoding the
// packed PNGs, resampling, rasterising TrueType fonts, writing PNG snapshots). The deliverables
// are built with hidden visibility, so a host that loads another copy of stb sees no clash.
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
