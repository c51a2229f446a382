#pragma once

#include "framework/graphics/Canvas.h"
#include "framework/graphics/IBlend.h"
#include "framework/graphics/IRECT.h"
#include "framework/graphics/IText.h"
#include "framework/graphics/ResourceLookup.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velquin {

class FontFace;

// Size of a block of text in points. Lines are separated by '\n'.
struct TextExtent
{
  float width = 0.f;      // widest line
  float height = 0.f;     // all lines, ascent of the first to descent of the last
  float lineHeight = 0.f; // ascent to descent of one line
  float lineAdvance = 0.f;
  float ascent = 0.f;
};

// TrueType fonts registered by family name, measured in points and drawn at a draw scale with
// cached antialiased glyphs. One store per graphics context; UI thread only.
class FontStore
{
public:
  FontStore();
  ~FontStore();
  FontStore(const FontStore&) = delete;
  FontStore& operator=(const FontStore&) = delete;

  // Registers a family from the packed TTF resource named after fileName. Registering a family
  // again keeps the first face. False when the resource is missing or is no usable font.
  bool Load(const std::string& family, const std::string& fileName, const ResourceLookup& lookup);
  bool Has(const std::string& family) const { return mFaces.count(family) != 0; }
  // The preferred family when it is registered, else any registered one, else empty.
  std::string FamilyOrFallback(const std::string& preferred) const;

  // An unknown family measures as zero.
  TextExtent Measure(const IText& style, std::string_view utf8) const;

  // Left edge of each character boundary of one line (size + 1 entries), in points from the
  // line's start. Used for caret placement and selections.
  std::vector<float> CaretOffsets(const IText& style, std::u32string_view line) const;

  // Draws the text aligned inside bounds (points) on a canvas at the given draw scale.
  void Draw(Canvas& canvas, const IText& style, std::string_view utf8, const IRECT& bounds, float drawScale,
            const IBlend& blend);

private:
  const FontFace* Find(const std::string& family) const;

  std::map<std::string, std::unique_ptr<FontFace>> mFaces;
};

// Where the text box of a measured text lies inside bounds for the style's alignment.
IRECT AlignTextBox(const IText& style, const TextExtent& extent, const IRECT& bounds);

} // namespace velquin
