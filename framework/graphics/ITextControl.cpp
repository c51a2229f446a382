#include "framework/graphics/ITextControl.h"

#include "framework/graphics/IGraphics.h"

namespace velquin {

ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text, const IColor& bgColor,
                           bool setBoundsBasedOnStr)
  : IControl(bounds), mStr(str ? str : ""), mBGColor(bgColor), mSetBoundsBasedOnStr(setBoundsBasedOnStr)
{
  mText = text;
}

void ITextControl::SetStr(const char* str)
{
  mStr = str ? str : "";
  if (mSetBoundsBasedOnStr)
    SetBoundsBasedOnStr();
}

void ITextControl::OnInit()
{
  if (mSetBoundsBasedOnStr)
    SetBoundsBasedOnStr();
}

void ITextControl::SetBoundsBasedOnStr()
{
  if (!GetUI())
    return;
  IRECT bounds = mRECT;
  GetUI()->MeasureText(mText, mStr.c_str(), bounds);
  SetTargetAndDrawRECTs(bounds);
}

void ITextControl::Draw(IGraphics& g)
{
  if (mBGColor.A > 0)
    g.FillRect(mBGColor, mRECT, &mBlend);
  if (!mStr.empty())
    g.DrawText(mText, mStr.c_str(), mRECT, &mBlend);
}

} // namespace velquin
