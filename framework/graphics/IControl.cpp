#include "framework/graphics/IControl.h"

#include "framework/core/IEditorDelegate.h"
#include "framework/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>

namespace velquin {

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
  : mRECT(bounds), mTargetRECT(bounds), mParamIdx(paramIdx), mActionFunc(std::move(actionFunc))
{
}

IControl::~IControl() = default;

void IControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  OnMouseDown(x, y, mod);
}

void IControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  if (!mMouseIsOver)
  {
    mMouseIsOver = true;
    SetDirty(false);
  }
}

void IControl::OnMouseOut()
{
  if (mMouseIsOver)
  {
    mMouseIsOver = false;
    SetDirty(false);
  }
}

const IParam* IControl::GetParam(int valIdx) const
{
  return mDelegate ? mDelegate->GetParam(mParamIdx) : nullptr;
}

void IControl::SetValueFromUserInput(double value, int valIdx)
{
  SetValue(value, valIdx);
  SetDirty(true, valIdx);
}

void IControl::SetValueToDefault(int valIdx)
{
  if (const IParam* param = GetParam())
  {
    SetValue(param->GetDefault(true), 0);
    SetDirty(true, valIdx);
  }
}

void IControl::SetValue(double value, int valIdx)
{
  // A value that is not a number would make every later comparison and frame choice undefined.
  if (!std::isnan(value))
    mValue = value;
}

void IControl::SetDirty(bool triggerAction, int valIdx)
{
  mDirty = true;
  if (!triggerAction)
    return;
  mValue = std::clamp(mValue, 0.0, 1.0);
  if (mGraphics)
    mGraphics->SendControlValueFromUI(*this);
  if (mActionFunc)
    mActionFunc(this);
}

void IControl::Hide(bool hide)
{
  if (mHide != hide)
  {
    mHide = hide;
    mDirty = true;
  }
}

void IControl::SetDisabled(bool disable)
{
  if (mDisabled != disable)
  {
    mDisabled = disable;
    mDirty = true;
  }
}

} // namespace velquin
