#include "ui/IBKnobMultiControlZK.h"

#include <algorithm>
#include <cmath>

#include "framework/core/IParam.h"
#include "framework/graphics/IGraphics.h"

namespace velquin {
namespace {

constexpr double kWheelStep = 0.01;
constexpr double kWheelStepFine = 0.001;   // Shift
constexpr double kWheelStepCoarse = 0.1;   // Ctrl, also with Shift
constexpr double kFineGearingFactor = 10.0;

} // namespace

IBKnobMultiControlZK::IBKnobMultiControlZK(int x, int y, int paramIdx, const IBitmap& bitmap, const IText& valueText,
                                           const IColor& valueBoxColor, int textEntryLength, double gearing,
                                           float rightEdgeOffset)
  : IBKnobControl(static_cast<float>(x), static_cast<float>(y), bitmap, paramIdx, EDirection::Vertical, gearing),
    mValueBoxColor(valueBoxColor),
    mMeasuringString(static_cast<size_t>(std::max(textEntryLength, 0)), '0'),
    mRightEdgeOffset(rightEdgeOffset)
{
  SetText(valueText);
  SetTextEntryLength(textEntryLength);
  DisablePrompt(false); // double click opens the text entry
  mHideCursorOnDrag = true;
  mMouseDown = false;
}

IRECT IBKnobMultiControlZK::GetValueTextRect() const
{
  float w = 0.f;
  float h = 0.f;
  if (const IGraphics* g = GetUI())
  {
    IRECT box = mRECT;
    w = g->MeasureText(mText, mMeasuringString.c_str(), box);
    h = box.H();
  }
  return mRECT.GetCentredInside(w, h);
}

void IBKnobMultiControlZK::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mMouseDown = true;
  mMouseDragValue = GetValue();
  if (IGraphics* g = GetUI())
    g->HideMouseCursor(true, true);
  if (mod.C)
    SetValueToDefault(GetValIdxForPos(x, y));
}

void IBKnobMultiControlZK::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  mMouseDown = false;
  if (IGraphics* g = GetUI())
    g->HideMouseCursor(false, true);
}

void IBKnobMultiControlZK::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  if (mod.C)
    return; // Ctrl-click has set the default; dragging on leaves it there
  const double gearing = mod.S ? mGearing * kFineGearingFactor : mGearing;
  const IRECT dragBounds = GetKnobDragBounds();
  mMouseDragValue += static_cast<double>(dY) / static_cast<double>(dragBounds.T - dragBounds.B) / gearing;
  mMouseDragValue = std::clamp(mMouseDragValue, 0.0, 1.0);

  double value = mMouseDragValue;
  if (const IParam* param = GetParam())
  {
    const double step = param->GetStep();
    const double range = param->GetRange();
    if (param->GetStepped() && step > 0.0 && range > 0.0)
    {
      // Cut toward zero to a multiple of the step.
      const double real = value * range + param->GetMin();
      value = (real - std::fmod(real, step) - param->GetMin()) / range;
    }
  }
  SetValue(value);
  SetDirty(true);
}

void IBKnobMultiControlZK::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  const double stepSize = mod.C ? kWheelStepCoarse : (mod.S ? kWheelStepFine : kWheelStep);
  double value = GetValue() + static_cast<double>(d) * stepSize;

  if (const IParam* param = GetParam())
  {
    const double step = param->GetStep();
    const double range = param->GetRange();
    if (param->GetStepped() && step > 0.0 && range > 0.0 && d != 0.f)
    {
      // A stepped parameter moves by exactly one step per event.
      double real = GetValue() * range + param->GetMin();
      real += d > 0.f ? step : -step;
      real = std::clamp(real, param->GetMin(), param->GetMax());
      const double k = std::pow(10.0, std::log10(1.0 / step));
      real = std::round(real * k) / k;
      value = (real - param->GetMin()) / range;
    }
  }
  SetValue(value);
  SetDirty(true);
}

void IBKnobMultiControlZK::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  if (GetPromptDisabled())
    return;
  IGraphics* g = GetUI();
  if (!g)
    return;
  mSavedMouseOverIdx = g->GetMouseOver();
  IRECT box = GetValueTextRect();
  if (mText.mAlign == EAlign::Far)
    box.R += mRightEdgeOffset;
  g->PromptUserInput(*this, box, GetValIdxForPos(x, y));
}

void IBKnobMultiControlZK::SetValueFromUserInput(double value, int valIdx)
{
  IGraphics* g = GetUI();
  const int current = g ? g->GetMouseOver() : -1;
  if (g)
    g->SetMouseOverIdx(mSavedMouseOverIdx);
  if (value != GetValue(valIdx))
  {
    SetValue(value, valIdx);
    SetDirty(true, valIdx);
  }
  if (g)
    g->SetMouseOverIdx(current);
}

void IBKnobMultiControlZK::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  mHovered = true;
  SetDirty(false);
}

void IBKnobMultiControlZK::OnMouseOut()
{
  mHovered = false;
  SetDirty(false);
}

void IBKnobMultiControlZK::Draw(IGraphics& g)
{
  DrawBitmap(g);
  const bool showValue = mAlwaysShowValue || (mShowValueWhileHovered && mHovered);
  if (!showValue)
    return;
  const IParam* param = GetParam();
  if (!param)
    return;

  const std::string text = mShowUnitLabel ? param->GetDisplayWithLabel() : param->GetDisplay();
  IText style = mText;
  if (IsDisabled())
    style.mFGColor.A /= 2;

  IRECT box = GetValueTextRect();
  if (mFillValueBox)
    g.FillRect(mValueBoxColor, box);
  if (style.mAlign == EAlign::Far)
    box.R += mRightEdgeOffset;
  if (!text.empty())
    g.DrawText(style, text.c_str(), box);
}

} // namespace velquin
