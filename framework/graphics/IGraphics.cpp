/*
 * Implements the graphics context's lifetime, control registry, size and scale handling, the
 * corner resize gesture and the flow of values between controls and the plug-in. Calls entering
 * from outside hold an EntryScope that counts nesting depth, so Dispose can let go of the plug-in
 * at once but leave deletion to the outermost scope. Controls live in mControls in attach order;
 * the grip and the text entry are kept apart and are reached only through ForEachControl. Resize
 * and ApplyScreenScale recompute pixel sizes from points times total scale, tell the platform and
 * the host, and check detachment again after each outward call. Values go from a control through
 * SendControlValueFromUI to the plug-in and its peer controls, and come back through
 * SetControlValuesFromDelegate.
 */
#include "framework/graphics/IGraphics.h"

#include "framework/core/IPlugAPIBase.h"
#include "framework/graphics/ICornerResizerControl.h"
#include "framework/graphics/ITextEntryControl.h"

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

float ClampScale(float scale, float lo, float hi)
{
  return std::clamp(scale, lo, hi);
}

} // namespace

// Width and height are floored at 1; a NaN scale becomes 1, and any other scale is clamped to
// 0.5..3.
IGraphics::IGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
  : mDelegate(&delegate), mWidth(std::max(width, 1)), mHeight(std::max(height, 1)), mFPS(fps),
    mDrawScale(std::isnan(scale) ? 1.f : ClampScale(scale, kMinDrawScale, kMaxDrawScale)), mBitmaps(nullptr),
    mDesktop(MakeSystemDesktopServices())
{
}

IGraphics::~IGraphics()
{
  // A context deleted while the plug-in still points at it must not be reached again.
  if (mDelegate && mDelegate->GetUI() == this)
    mDelegate->SetUI(nullptr, nullptr);
  // Raw pointers into the control list are cleared before the owning containers release their
  // controls.
  mCapturedControl = mMouseOverControl = mTooltipControl = mTextEntryTarget = nullptr;
  mControls.clear();
  mCornerResizer.reset();
  mTextEntry.reset();
}

// --- Lifetime ---

IGraphics::EntryScope::EntryScope(IGraphics& graphics)
  : mGraphics(graphics),
    mInstanceHold(graphics.mEntryDepth == 0 && graphics.mDelegate ? graphics.mDelegate->HoldInstanceForCall()
                                                                  : CallHold())
{
  // Only the outermost scope (depth 0 when constructed) asks the delegate to hold the instance;
  // nested scopes carry an empty CallHold.
  ++mGraphics.mEntryDepth;
}

IGraphics::EntryScope::~EntryScope()
{
  // The outermost scope deletes a context whose Dispose was deferred; mInstanceHold is released
  // only after this body, so the instance goes after the context.
  if (--mGraphics.mEntryDepth == 0 && mGraphics.mDisposePending)
    delete &mGraphics;
}

void IGraphics::Dispose()
{
  // A repeated Dispose during a deferred deletion returns here, so the teardown steps run once.
  if (mDisposePending)
    return;
  // The plug-in still exists here: a drag in progress ends for the host as it began.
  EndGesture();
  PlatformEndModalLoops();
  CloseWindow();
  Detach();
  // Calls are still on the stack, so deletion waits for the outermost EntryScope's destructor.
  if (mEntryDepth > 0)
  {
    mDisposePending = true;
    return;
  }
  delete this;
}

void IGraphics::Detach()
{
  // A context already detached has nothing to let go of.
  if (!mDelegate)
    return;
  if (mTextEntry && mTextEntry->IsEditing())
    mTextEntry->End(false);
  mGestureParamIdx = kNoParameter;
  mCapturedControl = mTextEntryTarget = nullptr;
  // The plug-in is unregistered only if it still points at this context.
  if (mDelegate->GetUI() == this)
    mDelegate->SetUI(nullptr, nullptr);
  mDelegate = nullptr;
  // Controls lose their delegate too, so their GetDelegate returns nullptr from now on.
  ForEachControl([](IControl& c) { c.mDelegate = nullptr; });
}

void IGraphics::SetDrawingContextReady(bool ready)
{
  mDrawingContextReady = ready;
  if (ready)
  {
    // The canvas takes the pixel size, and the next pass redraws everything.
    mCanvas.Resize(WindowWidth(), WindowHeight());
    SetAllControlsDirty();
  }
}

// --- Resources ---

void IGraphics::SetResourceLookup(ResourceLookup lookup)
{
  // The lookup is copied for font loading and then moved into the bitmap store.
  mLookup = lookup;
  mBitmaps.SetLookup(std::move(lookup));
}

bool IGraphics::LoadFont(const char* family, const char* fileName)
{
  if (!family || !fileName)
    return false;
  return mFonts.Load(family, fileName, mLookup);
}

IBitmap IGraphics::LoadBitmap(const char* name, int nFrames, bool framesAreHorizontal)
{
  if (!name)
    return {};
  // Bitmaps are loaded for the total scale, so a screen scale of 2 at draw scale 1 asks for the 2x
  // image.
  return mBitmaps.Load(name, nFrames, framesAreHorizontal, GetTotalScale());
}

// --- Controls ---

void IGraphics::ForEachControl(const std::function<void(IControl&)>& f)
{
  // By index: a control's handler may attach further controls.
  for (std::size_t i = 0; i < mControls.size(); ++i)
    f(*mControls[i]);
  // The grip and the text entry are visited after the listed controls.
  if (mCornerResizer)
    f(static_cast<IControl&>(*mCornerResizer));
  if (mTextEntry)
    f(static_cast<IControl&>(*mTextEntry));
}

void IGraphics::SetupControl(IControl& control, int tag)
{
  control.mGraphics = this;
  control.mDelegate = mDelegate;
  control.mTag = tag;
  control.mDirty = true;
}

IControl* IGraphics::AttachControl(std::unique_ptr<IControl> control, int tag)
{
  if (!control)
    return nullptr;
  IControl* c = control.get();
  SetupControl(*c, tag);
  mControls.push_back(std::move(control));
  // OnInit runs once the control is listed and set up, so it can already reach GetUI and its
  // delegate.
  c->OnInit();
  // A control with a parameter starts out showing that parameter's normalised value.
  if (const IParam* param = c->GetParam())
    c->SetValue(param->GetNormalized());
  return c;
}

void IGraphics::AttachCornerResizer(std::unique_ptr<ICornerResizerControl> control, EUIResizerMode mode,
                                    bool layoutOnResize)
{
  if (!control || mCornerResizer)
    return; // one grip per editor; a second one is discarded here
  mCornerResizer = std::move(control);
  mResizerMode = mode;
  mLayoutOnResize = layoutOnResize;
  SetupControl(*mCornerResizer, kNoTag);
  mCornerResizer->OnInit();
  // Both calls place the grip at the editor's current corner.
  mCornerResizer->OnResize();
  mCornerResizer->OnRescale();
}

void IGraphics::AttachTextEntryControl(std::unique_ptr<ITextEntryControl> control)
{
  if (mTextEntry && mTextEntry->IsEditing())
    mTextEntry->End(false);
  // An entry that is being edited is ended without committing before it is replaced; the new one
  // stays hidden until a prompt.
  mTextEntry = control ? std::move(control) : std::make_unique<ITextEntryControl>();
  SetupControl(*mTextEntry, kNoTag);
  mTextEntry->Hide(true);
}

IControl* IGraphics::GetControl(int idx) const
{
  // Negative or too-large indices give nullptr.
  return idx >= 0 && idx < NControls() ? mControls[static_cast<std::size_t>(idx)].get() : nullptr;
}

IControl* IGraphics::GetControlWithTag(int tag) const
{
  // kNoTag never matches. With duplicate tags the first attached control wins.
  if (tag == kNoTag)
    return nullptr;
  for (const auto& c : mControls)
    if (c->GetTag() == tag)
      return c.get();
  return nullptr;
}

int IGraphics::GetControlIdx(const IControl* control) const
{
  for (int i = 0; i < NControls(); ++i)
    if (mControls[static_cast<std::size_t>(i)].get() == control)
      return i;
  return -1;
}

void IGraphics::RemoveAllControls()
{
  // The text entry ends uncommitted and any open host gesture is closed before the controls go.
  if (mTextEntry && mTextEntry->IsEditing())
    mTextEntry->End(false);
  EndGesture();
  mCapturedControl = mMouseOverControl = mTooltipControl = mTextEntryTarget = nullptr;
  mMouseOverIdx = -1;
  HideTooltip();
  // The platform tooltip is told the tooltip is gone while the controls still exist.
  SyncPlatformTooltip();
  mControls.clear();
  mCornerResizer.reset();
  mTextEntry.reset();
  mResizingInProgress = false;
  SetAllControlsDirty();
}

// --- Size and scale ---

int IGraphics::WindowWidth() const
{
  // Example: 400 points at draw scale 1.25 and screen scale 2 give lround(1000) = 1000 pixels; the
  // result is never below 1.
  return std::max(1, static_cast<int>(std::lround(mWidth * GetTotalScale())));
}

int IGraphics::WindowHeight() const
{
  return std::max(1, static_cast<int>(std::lround(mHeight * GetTotalScale())));
}

void IGraphics::SetScreenScaleFromHost(float scale)
{
  // Zero, negative, NaN (it fails the comparison) and infinite scales are ignored.
  if (!(scale > 0.f) || std::isinf(scale))
    return;
  // From here on SetScreenScaleFromSystem changes nothing.
  mScreenScaleFromHost = true;
  ApplyScreenScale(scale);
}

void IGraphics::SetScreenScaleFromSystem(float scale)
{
  // A NaN scale fails the comparison and is ignored.
  if (!mScreenScaleFromHost && scale > 0.f && !std::isinf(scale))
    ApplyScreenScale(scale);
}

void IGraphics::ApplyScreenScale(float scale)
{
  // Screens go from 96 DPI to some eight times that; a host may ask for less, not for nothing.
  scale = std::clamp(scale, kMinScreenScale, kMaxScreenScale);
  const EntryScope entry(*this);
  // The scope still ends on this early return and may delete a context that was disposed
  // meanwhile.
  if (scale == mScreenScale || IsDetached())
    return;
  HideTooltip();
  mScreenScale = scale;
  if (mDrawingContextReady)
    mCanvas.Resize(WindowWidth(), WindowHeight());
  // Only bitmaps for the new total scale stay cached.
  mBitmaps.KeepOnlyScale(GetTotalScale());
  if (!mDrawingContextReady)
    return; // no window yet: it is made at this size
  PlatformResize(WindowWidth(), WindowHeight());
  if (auto* plug = dynamic_cast<IPlugAPIBase*>(mDelegate))
    if (IHostCallbacks* host = plug->GetHostCallbacks())
      host->ResizeEditorWindow(WindowWidth(), WindowHeight());
  // The host may close the editor inside ResizeEditorWindow, so detachment is checked before
  // touching controls.
  if (!IsDetached())
    SetAllControlsDirty();
}

void IGraphics::SetScaleConstraints(float lo, float hi)
{
  if (std::isnan(lo) || std::isnan(hi))
    return;
  // Reversed limits are ordered, so (2, 0.25) gives min 0.5 and max 2.
  mMinScale = ClampScale(std::min(lo, hi), kMinDrawScale, kMaxDrawScale);
  mMaxScale = ClampScale(std::max(lo, hi), kMinDrawScale, kMaxDrawScale);
}

void IGraphics::SetSizeConstraints(int minW, int maxW, int minH, int maxH)
{
  // Negative limits become 0; a maximum of 0 means DragResize applies no limit on that axis.
  mMinWidth = std::max(minW, 0);
  mMaxWidth = std::max(maxW, 0);
  mMinHeight = std::max(minH, 0);
  mMaxHeight = std::max(maxH, 0);
}

void IGraphics::Resize(int width, int height, float scale)
{
  // The grip tells the plug-in and the plug-in the host, which may close the editor from there.
  const EntryScope entry(*this);
  if (std::isnan(scale) || IsDetached())
    return;
  // The scale is clamped to the current constraints, not to the fixed 0.5..3 range.
  scale = ClampScale(scale, mMinScale, mMaxScale);
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Nothing changed, so nothing is redrawn or reported.
  if (width == mWidth && height == mHeight && scale == mDrawScale)
    return;

  HideTooltip();
  mWidth = width;
  mHeight = height;
  mDrawScale = scale;
  if (mDrawingContextReady)
    mCanvas.Resize(WindowWidth(), WindowHeight());
  // During a drag the caches keep earlier scales; EndResizeGesture prunes them.
  if (!mResizingInProgress)
    mBitmaps.KeepOnlyScale(GetTotalScale());

  if (mCornerResizer)
    mCornerResizer->OnRescale();
  // The grip's handler has run, so detachment is checked before the other controls are told.
  if (IsDetached())
    return;
  ForEachControl([](IControl& c) { c.OnResize(); });

  PlatformResize(WindowWidth(), WindowHeight());
  if (auto* plug = dynamic_cast<IPlugAPIBase*>(mDelegate))
    if (IHostCallbacks* host = plug->GetHostCallbacks())
      host->ResizeEditorWindow(WindowWidth(), WindowHeight());
  // The host may have closed the editor during ResizeEditorWindow.
  if (IsDetached())
    return;

  SetAllControlsDirty();
  // The layout function runs only when the grip was attached with layoutOnResize.
  if (mLayoutOnResize && mDelegate->mLayoutFunc)
    mDelegate->mLayoutFunc(this);
}

void IGraphics::StartResizeGesture()
{
  mResizingInProgress = true;
  // The start pointer position is stored in pixels from the last pointer position in points. Drags
  // measure from this origin and from the starting size and scale, not from the previous step.
  mResizeStartPxX = mLastX * GetTotalScale();
  mResizeStartPxY = mLastY * GetTotalScale();
  mResizeStartScale = mDrawScale;
  mResizeStartW = mWidth;
  mResizeStartH = mHeight;
  if (mCornerResizer)
    mCornerResizer->SetDirty(false);
}

void IGraphics::DragResize(float x, float y)
{
  // Pointer positions arrive in points of the current scale; the window corner follows the
  // pointer in pixels, of which the screen has mScreenScale per point at draw scale 1.
  const float dxPx = x * GetTotalScale() - mResizeStartPxX;
  const float dyPx = y * GetTotalScale() - mResizeStartPxY;
  if (mResizerMode == EUIResizerMode::Scale)
  {
    // Example: start width 400 at screen scale 1, pointer 100 px right and 20 px down with start
    // height 300. byWidth is 0.25 and byHeight about 0.067, so 0.25 wins and draw scale 1 becomes
    // 1.25; Resize then clamps it.
    const float byWidth = dxPx / (static_cast<float>(mResizeStartW) * mScreenScale);
    const float byHeight = dyPx / (static_cast<float>(mResizeStartH) * mScreenScale);
    const float delta = std::fabs(byWidth) > std::fabs(byHeight) ? byWidth : byHeight;
    // Hundredths: finer steps cannot be told apart and would only churn the bitmap caches.
    const float scale = std::round((mResizeStartScale + delta) * 100.f) / 100.f;
    Resize(mWidth, mHeight, scale);
  }
  else
  {
    // Pixels go back to points: at total scale 2, 100 px adds 50 points to the starting width.
    int w = static_cast<int>(std::lround(mResizeStartW + dxPx / GetTotalScale()));
    int h = static_cast<int>(std::lround(mResizeStartH + dyPx / GetTotalScale()));
    if (mMaxWidth > 0)
      w = std::clamp(w, std::min(mMinWidth, mMaxWidth), mMaxWidth);
    if (mMaxHeight > 0)
      h = std::clamp(h, std::min(mMinHeight, mMaxHeight), mMaxHeight);
    Resize(w, h, mDrawScale);
  }
}

void IGraphics::EndResizeGesture()
{
  mResizingInProgress = false;
  if (mResizerMode == EUIResizerMode::Scale)
  {
    // In Scale mode controls get OnRescale only when the drag ends, and stale bitmap scales are
    // pruned then.
    ForEachControl([](IControl& c) { c.OnRescale(); });
    mBitmaps.KeepOnlyScale(GetTotalScale());
  }
  SetAllControlsDirty();
}

// --- Editor settings ---

void IGraphics::EnableTooltips(bool enable)
{
  // An unchanged setting rebuilds nothing.
  if (enable == mTooltipsEnabled)
    return;
  HideTooltip();
  mTooltipsEnabled = enable;
  // The system's tooltip window is rebuilt for the new setting and then given the current text.
  PlatformRebuildTooltips();
  ResendPlatformTooltip();
}

void IGraphics::EnableMouseOver(bool enable)
{
  // Disabling clears the current mouse-over before events stop.
  if (!enable)
    ClearMouseOver();
  mMouseOverEnabled = enable;
}

// --- Pointer ---

void IGraphics::HideMouseCursor(bool hide, bool lock)
{
  mCursorHidden = hide;
  // The pointer is locked only while it is hidden.
  mCursorLocked = hide && lock;
  PlatformHideCursor(hide, lock);
}

ECursor IGraphics::SetMouseCursor(ECursor cursor)
{
  const ECursor previous = mCursor;
  mCursor = cursor;
  PlatformSetCursor(cursor);
  // The caller receives the previous shape, as the grip stores it to restore on mouse-out.
  return previous;
}

void IGraphics::ReleaseMouseCapture()
{
  mCapturedControl = nullptr;
  // Releasing capture also closes the host's gesture pair, shows a hidden pointer and ends a
  // resize drag.
  EndGesture();
  if (mCursorHidden)
    HideMouseCursor(false, false);
  if (mResizingInProgress)
    EndResizeGesture();
}

// --- Values between controls and the plug-in ---

void IGraphics::BeginGesture(const IControl& control)
{
  // An open gesture is closed first, so host begin/end pairs never overlap; a new one starts only
  // for a parameter the delegate knows.
  EndGesture();
  const int paramIdx = control.GetParamIdx();
  if (mDelegate && mDelegate->GetParam(paramIdx))
  {
    mGestureParamIdx = paramIdx;
    mDelegate->BeginInformHostOfParamChangeFromUI(paramIdx);
  }
}

void IGraphics::EndGesture()
{
  if (mGestureParamIdx == kNoParameter || !mDelegate)
    return;
  const int paramIdx = mGestureParamIdx;
  // The index is cleared before calling out, so a reentrant EndGesture does not send a second end.
  mGestureParamIdx = kNoParameter;
  mDelegate->EndInformHostOfParamChangeFromUI(paramIdx);
}

void IGraphics::SendControlValueFromUI(IControl& control)
{
  IGEditorDelegate* plug = mDelegate;
  const int paramIdx = control.GetParamIdx();
  if (!plug || !plug->GetParam(paramIdx))
    return;
  const double value = control.GetValue();
  // Hosts expect every edit inside a begin/end pair; a change outside a mouse gesture (a menu,
  // a typed value) gets its own. The host may close the editor from inside any of these calls:
  // the plug-in stays, and the pair it began is completed.
  const bool ownGesture = mGestureParamIdx != paramIdx;
  const LifetimeWatch plugAlive = plug->WatchLifetime();
  if (ownGesture)
    plug->BeginInformHostOfParamChangeFromUI(paramIdx);
  if (plugAlive.Alive())
    plug->SendParameterValueFromUI(paramIdx, value);
  if (ownGesture && plugAlive.Alive())
    plug->EndInformHostOfParamChangeFromUI(paramIdx);
  // Peers are updated even when the plug-in went away during the calls.
  UpdatePeers(control, paramIdx, value);
}

void IGraphics::UpdatePeers(const IControl& sender, int paramIdx, double value)
{
  for (std::size_t i = 0; i < mControls.size(); ++i)
  {
    IControl& c = *mControls[i];
    if (&c != &sender && c.GetParamIdx() == paramIdx)
    {
      c.SetValue(value);
      // A redraw without the trigger flag, so peers do not send the value back and loop.
      c.SetDirty(false);
    }
  }
}

void IGraphics::SetControlValuesFromDelegate(int paramIdx, double normalizedValue)
{
  for (std::size_t i = 0; i < mControls.size(); ++i)
  {
    IControl& c = *mControls[i];
    // Controls already showing the value are skipped and not redrawn; the grip and the text entry
    // are never visited here.
    if (c.GetParamIdx() == paramIdx && c.GetValue() != normalizedValue)
    {
      c.SetValue(normalizedValue);
      c.SetDirty(false);
    }
  }
}

} // namespace velquin
