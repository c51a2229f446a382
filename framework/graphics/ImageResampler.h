#pragma once

#include "framework/graphics/PixelImage.h"

namespace velquin {

// Resamples a block of straight-alpha RGBA pixels to dstW x dstH and returns it premultiplied.
// Shrinking averages the covered source area and enlarging interpolates linearly, both on
// premultiplied values, so edges stay smooth at fractional scales and transparent pixels never
// bleed their colour into visible ones. Allocates the result; UI thread.
PixelImage ResampleToPremultiplied(const std::uint8_t* straightRGBA, int srcW, int srcH, int srcStrideBytes,
                                   int dstW, int dstH);

} // namespace velquin
