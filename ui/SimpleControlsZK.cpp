#include "ui/SimpleControlsZK.h"

#include <cmath>

#include "core/Parameters.h"
#include "framework/core/IParam.h"
#include "framework/graphics/IGraphics.h"

namespace velquin {
namespace {

// Summed steps that land a little above 1 by rounding still count as the last state.
constexpr double kSwitchWrapAbove = 1.001;

} // namespace

// --- IBSwitchControlZK ---

IBSwitchControlZK::IBSwitchControlZK(int x, int y, int paramIdx, const IBitmap& bitmap)
  : IBSwitchControl(static_cast<float>(x), static_cast<float>(y), bitmap, paramIdx)
{
}

void IBSwitchControlZK::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  // The bitmap's frames, not the parameter's states, set the step.
  const int nFrames = mBitmap.N();
  const double step = nFrames >= 2 ? 1.0 / (nFrames - 1) : 1.0;
  SetValue(GetValue() + step);
  if (GetValue() > kSwitchWrapAbove)
    SetValue(0.0);
  SetDirty(true);
}

void IBSwitchControlZK::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  SetDirty(false);
}

void IBSwitchControlZK::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  mHovered = true;
  SetDirty(false);
}

void IBSwitchControlZK::OnMouseOut()
{
  mHovered = false;
  SetDirty(false);
}

void IBSwitchControlZK::Draw(IGraphics& g)
{
  if (!mVisible)
    return;
  DrawBitmap(g);
  if (mHoverHighlight && mHovered)
    g.FillRect(mHighlightColor, mRECT, &mBlend);
}

// --- IBBitmapControlZK ---

IBBitmapControlZK::IBBitmapControlZK(int x, int y, const IBitmap& bitmap)
  : IControl(BitmapFrameRect(static_cast<float>(x), static_cast<float>(y), bitmap)), IBitmapBase(bitmap)
{
  AttachIControl(this);
}

void IBBitmapControlZK::Draw(IGraphics& g)
{
  DrawBitmap(g);
}

// --- Radio buttons ---

IBRadioButtonsControl::IBRadioButtonsControl(const IRECT& bounds, int paramIdx, std::vector<Button> buttons)
  : IControl(bounds, paramIdx), mButtons(std::move(buttons))
{
  SetDblAsSingleClick(true);
}

void IBRadioButtonsControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  const IParam* param = GetParam();
  for (size_t i = 0; i < mButtons.size(); ++i)
  {
    const IRECT& r = mButtons[i].bounds;
    if (r.L == 0.f && r.T == 0.f && r.R == 0.f && r.B == 0.f)
      continue;
    if (x >= r.L && x < r.R && y >= r.T && y < r.B && param)
    {
      SetValue(param->ToNormalized(static_cast<double>(i)));
      SetDirty(true);
    }
  }
}

void IBRadioButtonsControl::Draw(IGraphics& g)
{
  const IParam* param = GetParam();
  if (!param)
    return;
  const int selected = static_cast<int>(param->Value()) + (mSelectionOffset ? 1 : 0);
  if (selected < 0 || selected >= NButtons())
    return;

  const Button& on = mButtons[static_cast<size_t>(selected)];
  g.DrawBitmap(on.bitmap, on.bounds, on.bitmap.N() >= 2 ? 2 : 1, &mBlend);
  for (int i = 0; i < NButtons(); ++i)
    if (i != selected)
      g.DrawBitmap(mButtons[static_cast<size_t>(i)].bitmap, mButtons[static_cast<size_t>(i)].bounds, 1, &mBlend);
}

IBRadioButtonsControl3::IBRadioButtonsControl3(const IRECT& bounds, const std::array<Button, 3>& buttons)
  : IBRadioButtonsControl(bounds, kMeterMode, {buttons.begin(), buttons.end()})
{
}

IBRadioButtonsControl5::IBRadioButtonsControl5(const IRECT& bounds, const std::array<Button, 5>& buttons)
  : IBRadioButtonsControl(bounds, kOsMode, {buttons.begin(), buttons.end()})
{
}

// --- IVTextControlZK ---

void IVTextControlZK::SetStr(const char* str)
{
  const char* text = str ? str : "";
  if (mStr == text)
    return;
  ITextControl::SetStr(text);
  // The readouts carry no parameter: the trigger only redraws.
  SetDirty(true);
}

} // namespace velquin
