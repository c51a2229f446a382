#include "framework/graphics/FontStore.h"

#include "framework/graphics/Utf8.h"

#include <stb_truetype.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace velquin {

namespace {

// A quarter pixel of horizontal glyph placement is finer than the eye can tell.
constexpr int kSubpixelSteps = 4;
// Bounds the glyph cache; text in this editor uses a few dozen glyphs at a few sizes.
constexpr std::size_t kMaxCachedGlyphs = 4096;

struct GlyphImage
{
  int x0 = 0; // offset of the mask from the pen position and baseline, pixels
  int y0 = 0;
  int w = 0;
  int h = 0;
  std::vector<std::uint8_t> mask;
};

std::vector<std::u32string> SplitLines(std::string_view utf8)
{
  std::vector<std::u32string> lines(1);
  for (char32_t c : DecodeUtf8(utf8))
  {
    if (c == U'\n')
      lines.emplace_back();
    else if (c != U'\r')
      lines.back().push_back(c);
  }
  return lines;
}

} // namespace

class FontFace
{
public:
  static std::unique_ptr<FontFace> Create(std::span<const unsigned char> ttf)
  {
    if (ttf.empty() || ttf.size() > static_cast<std::size_t>(INT_MAX))
      return nullptr;
    auto face = std::unique_ptr<FontFace>(new FontFace);
    // Own a copy: the glyph outlines are read from these bytes for as long as the face lives.
    face->mData.assign(ttf.begin(), ttf.end());
    const int offset = stbtt_GetFontOffsetForIndex(face->mData.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&face->mInfo, face->mData.data(), offset))
      return nullptr;
    stbtt_GetFontVMetrics(&face->mInfo, &face->mAscent, &face->mDescent, &face->mLineGap);
    if (face->mAscent - face->mDescent <= 0)
      return nullptr;
    return face;
  }

  // Font units to points (or pixels) for a text size: the size is the em square.
  float UnitScale(float size) const { return stbtt_ScaleForMappingEmToPixels(&mInfo, size); }
  int Ascent() const { return mAscent; }
  int Descent() const { return mDescent; }
  int LineGap() const { return mLineGap; }

  int GlyphIndex(char32_t cp) const
  {
    auto it = mGlyphIndex.find(cp);
    if (it != mGlyphIndex.end())
      return it->second;
    const int g = stbtt_FindGlyphIndex(&mInfo, static_cast<int>(cp));
    mGlyphIndex.emplace(cp, g);
    return g;
  }

  int Advance(int glyph) const
  {
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&mInfo, glyph, &advance, &lsb);
    return advance;
  }

  int Kern(int g1, int g2) const { return stbtt_GetGlyphKernAdvance(&mInfo, g1, g2); }

  // Advances of a line in font units: entry i is where character i starts.
  std::vector<int> PenPositions(std::u32string_view line) const
  {
    std::vector<int> pos(line.size() + 1, 0);
    int pen = 0;
    int prev = -1;
    for (std::size_t i = 0; i < line.size(); ++i)
    {
      const int g = GlyphIndex(line[i]);
      if (prev >= 0)
        pen += Kern(prev, g);
      pos[i] = pen;
      pen += Advance(g);
      prev = g;
    }
    pos[line.size()] = pen;
    return pos;
  }

  const GlyphImage& Glyph(int glyph, float sizePx, int subpixel) const
  {
    std::uint32_t sizeBits = 0;
    std::memcpy(&sizeBits, &sizePx, sizeof sizeBits);
    const std::uint64_t key = (static_cast<std::uint64_t>(sizeBits) << 32) |
                              (static_cast<std::uint64_t>(glyph & 0xFFFFFF) << 8) |
                              static_cast<std::uint64_t>(subpixel);
    if (auto it = mGlyphs.find(key); it != mGlyphs.end())
      return it->second;
    if (mGlyphs.size() >= kMaxCachedGlyphs)
      mGlyphs.clear();

    GlyphImage img;
    const float k = UnitScale(sizePx);
    const float shift = static_cast<float>(subpixel) / kSubpixelSteps;
    int x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&mInfo, glyph, k, k, shift, 0.f, &img.x0, &img.y0, &x1, &y1);
    img.w = std::max(0, x1 - img.x0);
    img.h = std::max(0, y1 - img.y0);
    if (img.w > 0 && img.h > 0)
    {
      img.mask.assign(static_cast<std::size_t>(img.w) * img.h, 0);
      stbtt_MakeGlyphBitmapSubpixel(&mInfo, img.mask.data(), img.w, img.h, img.w, k, k, shift, 0.f, glyph);
    }
    return mGlyphs.emplace(key, std::move(img)).first->second;
  }

private:
  FontFace() = default;

  std::vector<unsigned char> mData;
  stbtt_fontinfo mInfo{};
  int mAscent = 0;
  int mDescent = 0;
  int mLineGap = 0;
  mutable std::unordered_map<char32_t, int> mGlyphIndex;
  mutable std::unordered_map<std::uint64_t, GlyphImage> mGlyphs;
};

FontStore::FontStore() = default;
FontStore::~FontStore() = default;

bool FontStore::Load(const std::string& family, const std::string& fileName, const ResourceLookup& lookup)
{
  if (Has(family))
    return true;
  if (!lookup)
    return false;
  std::unique_ptr<FontFace> face = FontFace::Create(lookup("TTF", PackedFontName(fileName)));
  if (!face)
    return false;
  mFaces.emplace(family, std::move(face));
  return true;
}

std::string FontStore::FamilyOrFallback(const std::string& preferred) const
{
  if (Has(preferred) || mFaces.empty())
    return Has(preferred) ? preferred : std::string();
  return mFaces.begin()->first;
}

const FontFace* FontStore::Find(const std::string& family) const
{
  auto it = mFaces.find(family);
  return it == mFaces.end() ? nullptr : it->second.get();
}

TextExtent FontStore::Measure(const IText& style, std::string_view utf8) const
{
  TextExtent e;
  const FontFace* face = Find(style.mFont);
  if (!face || !(style.mSize > 0.f))
    return e;
  const float k = face->UnitScale(style.mSize);
  const std::vector<std::u32string> lines = SplitLines(utf8);
  for (const std::u32string& line : lines)
    e.width = std::max(e.width, face->PenPositions(line).back() * k);
  e.ascent = face->Ascent() * k;
  e.lineHeight = (face->Ascent() - face->Descent()) * k;
  e.lineAdvance = e.lineHeight + face->LineGap() * k;
  e.height = e.lineHeight + e.lineAdvance * static_cast<float>(lines.size() - 1);
  return e;
}

std::vector<float> FontStore::CaretOffsets(const IText& style, std::u32string_view line) const
{
  const FontFace* face = Find(style.mFont);
  if (!face)
    return std::vector<float>(line.size() + 1, 0.f);
  const float k = face->UnitScale(style.mSize);
  const std::vector<int> pen = face->PenPositions(line);
  std::vector<float> out(pen.size());
  for (std::size_t i = 0; i < pen.size(); ++i)
    out[i] = pen[i] * k;
  return out;
}

IRECT AlignTextBox(const IText& style, const TextExtent& e, const IRECT& bounds)
{
  float l = bounds.L;
  if (style.mAlign == EAlign::Center)
    l = bounds.MW() - 0.5f * e.width;
  else if (style.mAlign == EAlign::Far)
    l = bounds.R - e.width;
  float t = bounds.T;
  if (style.mVAlign == EVAlign::Middle)
    t = bounds.MH() - 0.5f * e.height;
  else if (style.mVAlign == EVAlign::Bottom)
    t = bounds.B - e.height;
  return {l, t, l + e.width, t + e.height};
}

void FontStore::Draw(Canvas& canvas, const IText& style, std::string_view utf8, const IRECT& bounds,
                     float drawScale, const IBlend& blend)
{
  const FontFace* face = Find(style.mFont);
  if (!face || !(style.mSize > 0.f) || !(drawScale > 0.f))
    return;
  const TextExtent extent = Measure(style, utf8);
  const IRECT box = AlignTextBox(style, extent, bounds);
  const float sizePx = style.mSize * drawScale;
  const float kPx = face->UnitScale(sizePx);

  const std::vector<std::u32string> lines = SplitLines(utf8);
  for (std::size_t n = 0; n < lines.size(); ++n)
  {
    const std::u32string& line = lines[n];
    const std::vector<int> pen = face->PenPositions(line);
    const float lineW = pen.back() * face->UnitScale(style.mSize);
    float left = box.L;
    if (style.mAlign == EAlign::Center)
      left = box.MW() - 0.5f * lineW;
    else if (style.mAlign == EAlign::Far)
      left = box.R - lineW;

    const float baselinePt = box.T + extent.ascent + extent.lineAdvance * static_cast<float>(n);
    const int baselinePx = static_cast<int>(std::lround(baselinePt * drawScale));
    const float originPx = left * drawScale;
    for (std::size_t i = 0; i < line.size(); ++i)
    {
      const float x = originPx + pen[i] * kPx;
      const float ix = std::floor(x);
      const int sub = std::min(kSubpixelSteps - 1, static_cast<int>((x - ix) * kSubpixelSteps));
      const GlyphImage& g = face->Glyph(face->GlyphIndex(line[i]), sizePx, sub);
      if (g.mask.empty())
        continue;
      canvas.BlendMask(g.mask.data(), g.w, g.h, g.w, static_cast<int>(ix) + g.x0, baselinePx + g.y0,
                       style.mFGColor, blend);
    }
  }
}

} // namespace velquin
