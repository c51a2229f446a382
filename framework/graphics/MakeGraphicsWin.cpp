#include "framework/graphics/MakeGraphics.h"

#include "framework/graphics/IGraphicsHeadless.h"
#include "framework/graphics/IGraphicsWin.h"
#include "framework/graphics/WinDpi.h"

namespace velquin {

IGraphics* MakeGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
{
  if (EditorParentWindowBeingOpened())
    return new IGraphicsWin(delegate, width, height, fps, scale);
  return new IGraphicsHeadless(delegate, width, height, fps, scale);
}

float ScreenScaleForNewEditor()
{
  // The host's UI thread makes its windows in the DPI awareness it runs with.
  return ThreadDpiScale();
}

} // namespace velquin
