#pragma once

#include "framework/graphics/IColor.h"
#include "framework/graphics/IControl.h"

#include <string>

namespace velquin {

// A line of text on an optional background colour.
class ITextControl : public IControl
{
public:
  ITextControl(const IRECT& bounds, const char* str = "", const IText& text = IText(),
               const IColor& bgColor = COLOR_TRANSPARENT, bool setBoundsBasedOnStr = false);

  // Replaces the text; with the size-to-text flag the bounds follow it. Does not redraw:
  // derived controls that need that call SetDirty.
  virtual void SetStr(const char* str);
  const std::string& GetStr() const { return mStr; }

  void Draw(IGraphics& g) override;
  void OnInit() override;

  // Fits the rectangle to the text, keeping it where the alignment puts the text.
  void SetBoundsBasedOnStr();

protected:
  std::string mStr;
  IColor mBGColor;
  bool mSetBoundsBasedOnStr;
};

} // namespace velquin
