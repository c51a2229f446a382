#include "framework/graphics/EditorLifecycle.h"

#include "framework/core/IEditorDelegate.h"
#include "framework/graphics/IGraphics.h"

#include <memory>

namespace velquin {

IGraphics* OpenEditor(IGEditorDelegate& delegate, void* parentWindow)
{
  if (IGraphics* open = delegate.GetUI())
    return open;
  if (!delegate.HasUI() || !delegate.mMakeGraphicsFunc)
    return nullptr;
  std::unique_ptr<IGraphics> graphics(delegate.mMakeGraphicsFunc());
  if (!graphics)
    return nullptr;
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
  graphics->CloseWindow();
  delete graphics;
  delegate.OnUIClose();
}

} // namespace velquin
