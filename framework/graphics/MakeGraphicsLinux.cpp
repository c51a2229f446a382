#include "framework/graphics/MakeGraphics.h"

#include "framework/graphics/IGraphicsHeadless.h"
#include "framework/graphics/IGraphicsX11.h"

namespace velquin {

IGraphics* MakeGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
{
  if (EditorParentWindowBeingOpened())
    return new IGraphicsX11(delegate, width, height, fps, scale);
  return new IGraphicsHeadless(delegate, width, height, fps, scale);
}

float ScreenScaleForNewEditor()
{
  // The X11 editor draws at the user's scale alone.
  return 1.f;
}

} // namespace velquin
