#include "framework/graphics/MakeGraphics.h"

#include "framework/graphics/IGraphicsHeadless.h"
#include "framework/graphics/IGraphicsX11.h"

namespace velquin {

namespace {

thread_local void* tParentWindowBeingOpened = nullptr;

} // namespace

IGraphics* MakeGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
{
  if (EditorParentWindowBeingOpened())
    return new IGraphicsX11(delegate, width, height, fps, scale);
  return new IGraphicsHeadless(delegate, width, height, fps, scale);
}

void* EditorParentWindowBeingOpened()
{
  return tParentWindowBeingOpened;
}

ScopedEditorParentWindow::ScopedEditorParentWindow(void* parentWindow) : mPrevious(tParentWindowBeingOpened)
{
  tParentWindowBeingOpened = parentWindow;
}

ScopedEditorParentWindow::~ScopedEditorParentWindow()
{
  tParentWindowBeingOpened = mPrevious;
}

} // namespace velquin
