#pragma once

namespace velquin {

class IGEditorDelegate;
class IGraphics;

// The graphics context of this platform for a plug-in's editor factory: width x height points,
// the frame rate of its redraw timer and the initial draw scale. An editor that is being opened
// into a host window gets a window of its own (X11, Win32); without a host window (tests, tools
// that render offline) the editor draws into memory only. The caller (the editor lifecycle) owns
// the result.
IGraphics* MakeGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale);

// The screen scale that an editor opened now on this thread would likely get (see
// IGraphics::GetScreenScale), before its window exists to tell: for sizes that a host asks for
// before it opens the editor.
float ScreenScaleForNewEditor();

// The host window of the editor that OpenEditor is opening on this thread, or nullptr: the
// factory runs inside OpenEditor and has no other way to learn it.
void* EditorParentWindowBeingOpened();

class ScopedEditorParentWindow
{
public:
  explicit ScopedEditorParentWindow(void* parentWindow);
  ~ScopedEditorParentWindow();
  ScopedEditorParentWindow(const ScopedEditorParentWindow&) = delete;
  ScopedEditorParentWindow& operator=(const ScopedEditorParentWindow&) = delete;

private:
  void* mPrevious;
};

} // namespace velquin
