#include "framework/graphics/ISwitchControls.h"

#include "framework/core/IParam.h"
#include "framework/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>

namespace velquin {

ISwitchControlBase::ISwitchControlBase(const IRECT& bounds, int paramIdx, IActionFunction actionFunc, int numStates)
  : IControl(bounds, paramIdx, std::move(actionFunc)), mNumStates(std::max(numStates, 2))
{
  mDblAsSingleClick = true;
}

void ISwitchControlBase::OnInit()
{
  if (const IParam* param = GetParam())
  {
    const double step = param->GetStep() > 0.0 ? param->GetStep() : 1.0;
    const double states = std::floor(param->GetRange() / step + 0.5) + 1.0;
    mNumStates = static_cast<int>(std::clamp(states, 2.0, 1024.0));
  }
}

void ISwitchControlBase::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  double value = GetValue() + 1.0 / (mNumStates - 1);
  if (value > 1.001)
    value = 0.0;
  SetValue(value);
  SetDirty(true);
}

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
  : ISwitchControlBase(BitmapFrameRect(x, y, bitmap), paramIdx, nullptr, bitmap.N()), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

void IBSwitchControl::OnRescale()
{
  if (GetUI())
    ReloadBitmap(*GetUI());
}

void IBSwitchControl::Draw(IGraphics& g)
{
  DrawBitmap(g);
}

} // namespace velquin
