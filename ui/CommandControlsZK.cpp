#include "ui/CommandControlsZK.h"

#include "framework/core/IEditorDelegate.h"
#include "framework/core/IPlugConstants.h"
#include "framework/graphics/IGraphics.h"

namespace velquin {
namespace {

constexpr int kNoCommand = -1;

} // namespace

void SendEditorCommand(IControl& control, int command)
{
  if (IEditorDelegate* delegate = control.GetDelegate())
    delegate->OnParamChange(command, kUI, -1);
}

// --- IBCornerResizerControlZK ---

IBCornerResizerControlZK::IBCornerResizerControlZK(const IRECT& graphicsBounds, const IBitmap& bitmap,
                                                   int sizeRescaleCommand, int sizeDblClickCommand,
                                                   int scaleRescaleCommand, int scaleDblClickCommand, int gripMode,
                                                   float drawOffsetX, float drawOffsetY)
  : ICornerResizerControl(graphicsBounds, static_cast<float>(bitmap.W())),
    IBitmapBase(bitmap), // no control attached: the grip draws its frames itself
    mSizeRescaleCommand(sizeRescaleCommand),
    mSizeDblClickCommand(sizeDblClickCommand),
    mScaleRescaleCommand(scaleRescaleCommand),
    mScaleDblClickCommand(scaleDblClickCommand),
    mGripMode(gripMode),
    mDrawOffsetX(drawOffsetX),
    mDrawOffsetY(drawOffsetY)
{
}

void IBCornerResizerControlZK::ApplyGripMode(const IMouseMod& mod)
{
  IGraphics* g = GetUI();
  if (!g)
    return;
  switch (mGripMode)
  {
    case 0:
      g->SetResizerMode(mod.C ? EUIResizerMode::Scale : EUIResizerMode::Size);
      break;
    case 1:
      g->SetResizerMode(EUIResizerMode::Size);
      break;
    case 2:
      g->SetResizerMode(EUIResizerMode::Scale);
      break;
    default:
      break;
  }
}

void IBCornerResizerControlZK::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  ApplyGripMode(mod);
  if (IGraphics* g = GetUI())
    g->StartResizeGesture();
}

void IBCornerResizerControlZK::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  ApplyGripMode(mod);
  IGraphics* g = GetUI();
  if (mGripMode < 0 || !g)
    return;
  const bool scaling = g->GetResizerMode() == EUIResizerMode::Scale;
  // A -1 command reaches the plug-in as an index it does not know, which changes nothing.
  SendEditorCommand(*this, scaling ? mScaleDblClickCommand : mSizeDblClickCommand);
}

void IBCornerResizerControlZK::OnRescale()
{
  IGraphics* g = GetUI();
  if (mGripMode < 0 || !g)
    return;
  const bool scaling = g->GetResizerMode() == EUIResizerMode::Scale;
  SendEditorCommand(*this, scaling ? mScaleRescaleCommand : mSizeRescaleCommand);
}

void IBCornerResizerControlZK::OnResize()
{
  IGraphics* g = GetUI();
  if (!g)
    return;
  const float w = static_cast<float>(mBitmap.W());
  const float editorW = static_cast<float>(g->Width());
  const float editorH = static_cast<float>(g->Height());
  SetTargetAndDrawRECTs(IRECT(editorW - w, editorH - w, editorW, editorH));
}

void IBCornerResizerControlZK::Draw(IGraphics& g)
{
  const IRECT r = mRECT.GetTranslated(mDrawOffsetX, mDrawOffsetY);
  const bool highlighted = GetMouseIsOver() || g.GetResizingInProgress();
  const int frame = highlighted && mBitmap.N() >= 2 ? 2 : 1;
  g.DrawBitmap(mBitmap, IRECT::MakeXYWH(r.L, r.T, static_cast<float>(mBitmap.FrameWidth()),
                                        static_cast<float>(mBitmap.FrameHeight())),
               frame, &mBlend);
}

// --- IBUpdateControlZK ---

IBUpdateControlZK::IBUpdateControlZK(int x, int y, const IBitmap& bitmap, int command)
  : IControl(BitmapFrameRect(static_cast<float>(x), static_cast<float>(y), bitmap)), IBitmapBase(bitmap),
    mCommand(command)
{
  AttachIControl(this);
}

void IBUpdateControlZK::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (mCommand != kNoCommand)
    SendEditorCommand(*this, mCommand);
}

void IBUpdateControlZK::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  mHovered = true;
  SetDirty(false);
}

void IBUpdateControlZK::OnMouseOut()
{
  mHovered = false;
  SetDirty(false);
}

void IBUpdateControlZK::Draw(IGraphics& g)
{
  const int frame = mHovered && mBitmap.N() >= 2 ? 2 : 1;
  const IRECT r = mRECT.GetCentredInside(static_cast<float>(mBitmap.FrameWidth()),
                                         static_cast<float>(mBitmap.FrameHeight()));
  g.DrawBitmap(mBitmap, r, frame, &mBlend);
}

} // namespace velquin
