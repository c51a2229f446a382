// Pointer and keyboard routing, mouse-over tracking and tooltips.
#include "framework/graphics/IGraphics.h"

#include "framework/graphics/ICornerResizerControl.h"
#include "framework/graphics/ITextEntryControl.h"

#include <cmath>

namespace velquin {

namespace {

// How long the pointer rests on a control before its tooltip shows.
constexpr double kTooltipDelaySeconds = 0.6;
constexpr float kTooltipOffsetX = 10.f;
constexpr float kTooltipOffsetY = 18.f;
constexpr float kTooltipPadding = 3.f;
constexpr float kTooltipTextSize = 12.f;
const IColor kTooltipBackground{255, 255, 255, 225};
const IColor kTooltipBorder{255, 60, 60, 60};
const IColor kTooltipTextColor{255, 20, 20, 20};

bool Hittable(const IControl& c, float x, float y)
{
  return !c.IsHidden() && !c.GetIgnoreMouse() && c.GetTargetRECT().Contains(x, y);
}

} // namespace

IControl* IGraphics::HitTest(float x, float y) const
{
  if (mTextEntry && mTextEntry->IsEditing() && Hittable(*mTextEntry, x, y))
    return mTextEntry.get();
  if (mCornerResizer && Hittable(*mCornerResizer, x, y))
    return mCornerResizer.get();
  // Topmost first: later controls are drawn over earlier ones.
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
    if (Hittable(**it, x, y))
      return it->get();
  return nullptr;
}

void IGraphics::SetMouseOverControl(IControl* control, float x, float y, const IMouseMod& mod)
{
  if (control != mMouseOverControl)
  {
    IControl* previous = mMouseOverControl;
    mMouseOverControl = control;
    mMouseOverIdx = GetControlIdx(control);
    if (previous)
      previous->OnMouseOut();
  }
  if (control)
    control->OnMouseOver(x, y, mod);
}

void IGraphics::ClearMouseOver()
{
  IControl* previous = mMouseOverControl;
  mMouseOverControl = nullptr;
  mMouseOverIdx = -1;
  if (previous)
    previous->OnMouseOut();
}

void IGraphics::UpdateMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl* hit = HitTest(x, y);
  if (hit != mTooltipControl)
  {
    HideTooltip();
    mTooltipControl = hit;
    SyncPlatformTooltip();
  }
  if (mMouseOverEnabled)
    SetMouseOverControl(hit, x, y, mod);
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  const EntryScope entry(*this);
  mLastX = x;
  mLastY = y;
  HideTooltip();
  if (mTextEntry && mTextEntry->IsEditing() && !mTextEntry->GetRECT().Contains(x, y))
    mTextEntry->End(true); // a click elsewhere confirms the typed value

  IControl* c = HitTest(x, y);
  if (!c || c->IsDisabled() || IsDetached())
    return;
  mCapturedControl = c;
  BeginGesture(*c);
  if (!IsDetached())
    c->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  const EntryScope entry(*this);
  mLastX = x;
  mLastY = y;
  HideTooltip();
  if (mTextEntry && mTextEntry->IsEditing() && !mTextEntry->GetRECT().Contains(x, y))
    mTextEntry->End(true);

  IControl* c = HitTest(x, y);
  if (!c || c->IsDisabled() || IsDetached())
    return;
  mCapturedControl = c;
  BeginGesture(*c);
  if (IsDetached())
    return;
  if (c->GetDblAsSingleClick())
    c->OnMouseDown(x, y, mod);
  else
    c->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  const EntryScope entry(*this);
  mLastX = x;
  mLastY = y;
  IControl* c = mCapturedControl;
  mCapturedControl = nullptr;
  if (c)
    c->OnMouseUp(x, y, mod);
  if (IsDetached())
    return;
  EndGesture();
  if (mResizingInProgress)
    EndResizeGesture();
  UpdateMouseOver(x, y, mod);
}

void IGraphics::OnMouseMove(float x, float y, const IMouseMod& mod)
{
  const EntryScope entry(*this);
  const float dX = x - mLastX;
  const float dY = y - mLastY;
  mLastX = x;
  mLastY = y;
  mLastPointerMoveTime = mNow;

  if (mResizingInProgress)
  {
    DragResize(x, y);
    return;
  }
  if (mCapturedControl)
  {
    if (dX != 0.f || dY != 0.f)
      mCapturedControl->OnMouseDrag(x, y, dX, dY, mod);
    return;
  }
  if (mod.L || mod.R)
    return; // pressed outside every control: nothing follows the pointer
  UpdateMouseOver(x, y, mod);
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, int wheelDelta)
{
  const EntryScope entry(*this);
  HideTooltip();
  // Whole notches only: a smaller movement arrives as 0.
  const auto notches = static_cast<float>(wheelDelta / 120);
  IControl* c = HitTest(x, y);
  if (!c || c->IsDisabled() || c == mTextEntry.get() || IsDetached())
    return;
  if (mCapturedControl)
  {
    c->OnMouseWheel(x, y, mod, notches);
    return;
  }
  BeginGesture(*c);
  if (!IsDetached())
    c->OnMouseWheel(x, y, mod, notches);
  EndGesture();
}

void IGraphics::OnMouseOut()
{
  const EntryScope entry(*this);
  HideTooltip();
  mTooltipControl = nullptr;
  SyncPlatformTooltip();
  ClearMouseOver();
}

bool IGraphics::OnKeyDown(const IKeyPress& key)
{
  const EntryScope entry(*this);
  if (mTextEntry && mTextEntry->IsEditing())
    return mTextEntry->OnKeyDown(key);
  return false;
}

// --- Tooltips ---

IRECT IGraphics::TooltipRect() const
{
  if (!mTooltipControl)
    return {};
  IText style(kTooltipTextSize, kTooltipTextColor, mFonts.FamilyOrFallback(kDefaultFontFamily).c_str(), EAlign::Near,
              EVAlign::Top);
  const TextExtent extent = mFonts.Measure(style, mTooltipControl->GetTooltip());
  const float w = extent.width + 2.f * kTooltipPadding;
  const float h = extent.height + 2.f * kTooltipPadding;
  float l = mLastX + kTooltipOffsetX;
  float t = mLastY + kTooltipOffsetY;
  // Keep it inside the editor, above the pointer when there is no room below.
  if (l + w > mWidth)
    l = std::max(0.f, mWidth - w);
  if (t + h > mHeight)
    t = std::max(0.f, mLastY - h - 4.f);
  return {l, t, l + w, t + h};
}

void IGraphics::HideTooltip()
{
  mLastPointerMoveTime = mNow;
  if (!mTooltipShown)
    return;
  mTooltipShown = false;
  Invalidate(mTooltipBounds);
}

void IGraphics::DrawTooltip()
{
  if (!mTooltipShown || !mTooltipControl)
    return;
  IText style(kTooltipTextSize, kTooltipTextColor, mFonts.FamilyOrFallback(kDefaultFontFamily).c_str(), EAlign::Near,
              EVAlign::Top);
  FillRect(kTooltipBorder, mTooltipBounds);
  FillRect(kTooltipBackground, mTooltipBounds.GetPadded(-1.f));
  DrawText(style, mTooltipControl->GetTooltip().c_str(), mTooltipBounds.GetPadded(-kTooltipPadding));
}

void IGraphics::SyncPlatformTooltip()
{
  if (!PlatformShowsTooltips())
    return;
  const std::string text =
    mTooltipsEnabled && mTooltipControl ? mTooltipControl->GetTooltip() : std::string();
  if (text == mPlatformTooltipText)
    return;
  mPlatformTooltipText = text;
  PlatformUpdateTooltip(text);
}

void IGraphics::ResendPlatformTooltip()
{
  mPlatformTooltipText.clear();
  if (!PlatformShowsTooltips())
    return;
  if (mTooltipsEnabled && mTooltipControl && !mTooltipControl->GetTooltip().empty())
  {
    mPlatformTooltipText = mTooltipControl->GetTooltip();
    PlatformUpdateTooltip(mPlatformTooltipText);
  }
}

std::vector<PixelRect> IGraphics::OnTimer(double nowSeconds)
{
  const EntryScope entry(*this);
  if (IsDetached())
    return {};
  mNow = nowSeconds;
  // A control may change its tooltip while the pointer rests on it.
  SyncPlatformTooltip();
  if (!PlatformShowsTooltips() && mTooltipsEnabled && !mTooltipShown && mTooltipControl && !mCapturedControl && !mResizingInProgress &&
      !mTooltipControl->GetTooltip().empty() && mNow - mLastPointerMoveTime >= kTooltipDelaySeconds)
  {
    mTooltipShown = true;
    mTooltipBounds = TooltipRect();
    Invalidate(mTooltipBounds);
  }
  return DrawDirty();
}

} // namespace velquin
