#include "framework/graphics/MakeGraphics.h"

#include "framework/graphics/IGraphicsHeadless.h"

namespace velquin {

// No window back end on Windows yet: the editor lives in memory, whatever the host's parent
// window, and the host sees no view it could embed.
IGraphics* MakeGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
{
  return new IGraphicsHeadless(delegate, width, height, fps, scale);
}

} // namespace velquin
