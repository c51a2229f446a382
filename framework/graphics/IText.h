#pragma once

#include "framework/graphics/IColor.h"

#include <string>

namespace velquin {

enum class EAlign
{
  Near,   // left
  Center,
  Far,    // right
};

enum class EVAlign
{
  Top,
  Middle,
  Bottom,
};

inline constexpr float kDefaultTextSize = 14.f;

// A text style: font family (as registered with IGraphics::LoadFont), size in points, colour,
// alignment inside the rectangle it is drawn in, angle, and the colours the in-place text entry
// uses for this style. The software renderer draws text level; the angle is kept for styles
// that carry one, and every style of this editor has 0.
struct IText
{
  std::string mFont;
  float mSize = kDefaultTextSize;
  IColor mFGColor = COLOR_BLACK;
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;
  float mAngle = 0.f;
  IColor mTextEntryBGColor = COLOR_WHITE;
  IColor mTextEntryFGColor = COLOR_BLACK;

  IText() = default;
  IText(float size, const IColor& color, const char* font = "", EAlign align = EAlign::Center,
        EVAlign valign = EVAlign::Middle, float angle = 0.f, const IColor& textEntryBG = COLOR_WHITE,
        const IColor& textEntryFG = COLOR_BLACK)
    : mFont(font ? font : ""), mSize(size), mFGColor(color), mAlign(align), mVAlign(valign), mAngle(angle),
      mTextEntryBGColor(textEntryBG), mTextEntryFGColor(textEntryFG)
  {
  }
};

} // namespace velquin
