// Text as outlines: glyph shapes from a TrueType file, laid out along a baseline, so text is
// filled by the same rasteriser (and paints) as every other shape.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Path.h"

namespace velquin::art {

enum class Align
{
  kLeft,
  kCentre,
  kRight
};

class Font
{
public:
  // Throws std::runtime_error when the file cannot be read or parsed.
  explicit Font(const std::string& file);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Outline of UTF-8 `text` at `sizePt` (em size), its baseline starting at `origin`.
  // `trackingPt` is extra space between letters.
  Path Shape(std::string_view text, double sizePt, Point origin, double trackingPt = 0.0) const;
  double Width(std::string_view text, double sizePt, double trackingPt = 0.0) const;
  // Height of a capital letter above the baseline.
  double CapHeight(double sizePt) const;

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

struct TextStyle
{
  const Font* font;
  double sizePt;
  double trackingPt = 0.0;
};

// Text placed on a baseline at x, aligned there.
Path TextAt(const TextStyle& style, std::string_view text, double x, double baselineY,
            Align align = Align::kLeft);
// Text whose capitals are centred vertically on `middleY`.
Path TextCentredOn(const TextStyle& style, std::string_view text, double x, double middleY,
                   Align align = Align::kCentre);

} // namespace velquin::art
