// A picture of the whole editor assembled from the generated bitmaps as the editor lays
// them out, with sample values, for judging the artwork together.
#pragma once

#include <map>
#include <string>

#include "Canvas.h"
#include "Text.h"

namespace velquin::art {

// `images` by requested file name ("Knob_big.png", ...). `readoutFont` and `captionFont`
// stand in for the editor's bold readout and preset caption fonts.
Canvas ComposePreview(const std::map<std::string, Canvas>& images, const Font& readoutFont,
                      const Font& captionFont);

// Box-filtered reduction by an integer factor, to see the editor at its normal size.
Canvas Reduce(const Canvas& source, int factor);

} // namespace velquin::art
