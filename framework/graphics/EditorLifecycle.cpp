#include "framework/graphics/EditorLifecycle.h"

#include "framework/core/IEditorDelegate.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/MakeGraphics.h"

#include <memory>

namespace velquin {

IGraphics* OpenEditor(IGEditorDelegate& delegate, void* parentWindow, float hostScreenScale)
{
  if (IGraphics* open = delegate.GetUI())
  {
    if (open->ShowsIn(parentWindow))
      return open;
    // A host that opens again without closing, after it destroyed the window it gave us or into
    // another one: the old editor shows nowhere the user can see, so a fresh one replaces it.
    CloseEditor(delegate);
  }
  if (!delegate.HasUI() || !delegate.mMakeGraphicsFunc)
    return nullptr;
  std::unique_ptr<IGraphics> graphics;
  {
    const ScopedEditorParentWindow opening(parentWindow);
    graphics.reset(delegate.mMakeGraphicsFunc());
  }
  if (!graphics)
    return nullptr;
  if (hostScreenScale > 0.f)
    graphics->SetScreenScaleFromHost(hostScreenScale);
  // Values the plug-in sends from here on (also during the layout) reach the new controls.
  delegate.SetUI(graphics.get(), graphics.get());
  // A failed drawing context is the layout's to handle: it checks and attaches nothing.
  graphics->OpenWindow(parentWindow);
  if (delegate.mLayoutFunc)
    delegate.mLayoutFunc(graphics.get());
  IGraphics* open = graphics.release();
  delegate.OnUIOpen();
  return open;
}

void CloseEditor(IGEditorDelegate& delegate)
{
  IGraphics* graphics = delegate.GetUI();
  if (!graphics)
    return;
  delegate.SetUI(nullptr, nullptr);
  graphics->Dispose();
  delegate.OnUIClose();
}

void ProcessEditorEvents(IGEditorDelegate& delegate)
{
  if (IGraphics* graphics = delegate.GetUI())
    graphics->ProcessPlatformEvents();
}

int EditorEventFd(const IGEditorDelegate& delegate)
{
  const IGraphics* graphics = delegate.GetUI();
  return graphics ? graphics->PlatformEventFd() : -1;
}

bool GetEditorWindowSize(IGEditorDelegate& delegate, int& width, int& height, float hostScreenScale)
{
  if (const IGraphics* open = delegate.GetUI())
  {
    width = open->WindowWidth();
    height = open->WindowHeight();
    return true;
  }
  if (!delegate.HasUI() || !delegate.mMakeGraphicsFunc)
    return false;
  // Making a context opens no window: it is the cheapest way to learn the factory's scale.
  const std::unique_ptr<IGraphics> probe(delegate.mMakeGraphicsFunc());
  if (!probe)
    return false;
  probe->SetScreenScaleFromHost(hostScreenScale > 0.f ? hostScreenScale : ScreenScaleForNewEditor());
  width = probe->WindowWidth();
  height = probe->WindowHeight();
  return true;
}

} // namespace velquin
