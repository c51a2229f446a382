#include "framework/graphics/MakeGraphics.h"

#include "framework/graphics/IGraphicsHeadless.h"

namespace velquin {

// Until a windowed back end exists the editor draws into memory only.
IGraphics* MakeGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
{
  return new IGraphicsHeadless(delegate, width, height, fps, scale);
}

} // namespace velquin
