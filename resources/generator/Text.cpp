/*
 * Loads a font file whole into memory and uses stb_truetype on the file's first font to turn
 * strings into Path outlines and widths. Shape and Width walk the same decoded codepoints and add
 * the same advance, kerning and tracking. TextAt can therefore take a string's width from Width
 * and shift the origin before calling Shape. TextCentredOn works out a baseline from CapHeight and
 * then calls TextAt.
 */
#include "Text.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <stb_truetype.h>

namespace velquin::art {

namespace {

// Decodes UTF-8; malformed bytes come out as U+FFFD so a typo shows instead of vanishing.
std::vector<int> Codepoints(std::string_view text)
{
  std::vector<int> out;
  for (size_t i = 0; i < text.size();)
  {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length. Continuation bytes and invalid lead bytes give 0.
    int length = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xe  ? 3
                 : (c >> 3) == 0x1e ? 4
                                    : 0;
    // An invalid or truncated sequence produces one U+FFFD and moves past a single byte.
    if (length == 0 || i + length > text.size())
    {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    // `0x7f >> length` keeps the lead byte's payload bits. For a 2-byte lead this is 0x1f, which
    // keeps 5 bits.
    int cp = length == 1 ? c : c & (0x7f >> length);
    for (int k = 1; k < length; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    out.push_back(cp);
    i += length;
  }
  return out;
}

} // namespace

struct Font::Impl
{
  // stb_truetype reads the font from this buffer rather than copying it, so `data` has to live as
  // long as `info`.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
};

Font::Font(const std::string& file) : mImpl(std::make_unique<Impl>())
{
  std::ifstream in(file, std::ios::binary);
  // Failing to open or to parse the file throws, so a constructed Font always has a usable `info`.
  if (!in) throw std::runtime_error("cannot open font " + file);
  mImpl->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (mImpl->data.empty() || !stbtt_InitFont(&mImpl->info, mImpl->data.data(),
                                             stbtt_GetFontOffsetForIndex(mImpl->data.data(), 0)))
    throw std::runtime_error("cannot parse font " + file);
}

// Defined here, where Impl is complete, because the unique_ptr must see Impl's full type to
// destroy it.
Font::~Font() = default;

Path Font::Shape(std::string_view text, double sizePt, Point origin, double trackingPt) const
{
  // `sizePt` is taken as the em size, so one font unit is scale points.
  const double scale = stbtt_ScaleForMappingEmToPixels(&mImpl->info, static_cast<float>(sizePt));
  Path path;
  double penX = origin.x;
  const std::vector<int> cps = Codepoints(text);
  for (size_t i = 0; i < cps.size(); ++i)
  {
    const int glyph = stbtt_FindGlyphIndex(&mImpl->info, cps[i]);
    stbtt_vertex* vertices = nullptr;
    const int count = stbtt_GetGlyphShape(&mImpl->info, glyph, &vertices);
    // Font units have y pointing up; the canvas has it pointing down.
    auto at = [&](double fx, double fy) { return Point{penX + fx * scale, origin.y - fy * scale}; };
    for (int v = 0; v < count; ++v)
    {
      const stbtt_vertex& s = vertices[v];
      switch (s.type)
      {
        case STBTT_vmove: path.MoveTo(at(s.x, s.y)); break;
        case STBTT_vline: path.LineTo(at(s.x, s.y)); break;
        case STBTT_vcurve: path.QuadTo(at(s.cx, s.cy), at(s.x, s.y)); break;
        case STBTT_vcubic: path.CubicTo(at(s.cx, s.cy), at(s.cx1, s.cy1), at(s.x, s.y)); break;
        default: break;
      }
    }
    // Closing after each glyph keeps anything added later from extending the glyph's last contour.
    path.Close();
    stbtt_FreeShape(&mImpl->info, vertices);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&mImpl->info, glyph, &advance, &bearing);
    penX += advance * scale;
    if (i + 1 < cps.size())
    {
      penX += stbtt_GetGlyphKernAdvance(&mImpl->info, glyph,
                                        stbtt_FindGlyphIndex(&mImpl->info, cps[i + 1])) *
              scale;
      // Tracking and kerning are added only between glyphs, never after the last one. This matches
      // Width, so alignment lines up with the drawn outline.
      penX += trackingPt;
    }
  }
  return path;
}

double Font::Width(std::string_view text, double sizePt, double trackingPt) const
{
  const double scale = stbtt_ScaleForMappingEmToPixels(&mImpl->info, static_cast<float>(sizePt));
  double width = 0.0;
  const std::vector<int> cps = Codepoints(text);
  for (size_t i = 0; i < cps.size(); ++i)
  {
    const int glyph = stbtt_FindGlyphIndex(&mImpl->info, cps[i]);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&mImpl->info, glyph, &advance, &bearing);
    width += advance * scale;
    if (i + 1 < cps.size())
    {
      width += stbtt_GetGlyphKernAdvance(&mImpl->info, glyph,
                                         stbtt_FindGlyphIndex(&mImpl->info, cps[i + 1])) *
               scale;
      width += trackingPt;
    }
  }
  return width;
}

double Font::CapHeight(double sizePt) const
{
  const double scale = stbtt_ScaleForMappingEmToPixels(&mImpl->info, static_cast<float>(sizePt));
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetCodepointBox(&mImpl->info, 'H', &x0, &y0, &x1, &y1);
  // The top of the 'H' bounding box is used as the cap height.
  return y1 * scale;
}

Path TextAt(const TextStyle& style, std::string_view text, double x, double baselineY, Align align)
{
  const double width = style.font->Width(text, style.sizePt, style.trackingPt);
  // For example, width 40 at x 100 gives left edges of 100, 80 and 60 for left, centre and right
  // alignment.
  const double left = align == Align::kLeft     ? x
                      : align == Align::kCentre ? x - width * 0.5
                                                : x - width;
  return style.font->Shape(text, style.sizePt, {left, baselineY}, style.trackingPt);
}

Path TextCentredOn(const TextStyle& style, std::string_view text, double x, double middleY,
                   Align align)
{
  // Putting the baseline half a cap height below middleY centres capital letters on it.
  return TextAt(style, text, x, middleY + style.font->CapHeight(style.sizePt) * 0.5, align);
}

} // namespace velquin::art
