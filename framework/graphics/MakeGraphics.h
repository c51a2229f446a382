#pragma once

namespace velquin {

class IGEditorDelegate;
class IGraphics;

// The graphics context of this platform for a plug-in's editor factory: width x height points,
// the frame rate of its redraw timer and the initial draw scale. The caller (the editor
// lifecycle) owns the result.
IGraphics* MakeGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale);

} // namespace velquin
